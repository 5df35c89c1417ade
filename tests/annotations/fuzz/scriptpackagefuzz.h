// The script package reader's fuzz body, shared by the libFuzzer target and the replay test: decoding never
// reads outside the input and names no file outside the working folder; an accepted package is written back to
// bytes that read back to the same package; reading a package through the file replaces the script only when
// it is accepted, and then puts exactly its members into the working folder; a refused package leaves the
// script and the folder as they were.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "annotations/script.h"
#include "annotations/scriptpackage.h"
#include "platform/platform.h"
#include "tests/fuzzcheck.h"
#include "tests/fuzzfolder.h"

namespace scriptpackagefuzz {

inline std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(folder, error)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

inline void package(const std::uint8_t* data, std::size_t size) {
  Tscriptpackage p;
  const Tstatus status = decodescriptpackage(data, size, p);
  if (status.ok()) {
    for (const Tscriptmember& m : p.members) FUZZCHECK(safescriptfilename(m.name));
    const std::vector<std::uint8_t> again = encodescriptpackage(p);
    Tscriptpackage back;
    FUZZCHECK(decodescriptpackage(again.data(), again.size(), back).ok());
    FUZZCHECK(back.lines == p.lines);
    FUZZCHECK(encodescriptpackage(back) == again);
  } else {
    FUZZCHECK(status.code < 0 && !status.message.empty());
  }

  // Through the file, into a working folder of its own holding the files of the script in memory.
  fuzzfolder::point();
  const std::string folder = fuzzfolder::path("SCRIPT/");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  scriptstate.folder = folder;
  fuzzfolder::write("SCRIPT/SS000000.SIT", reinterpret_cast<const std::uint8_t*>("old"), 3);
  scriptactions = {TSingleAction{"NEWDIA \"SS000000.SIT\",Y,802"}};
  const std::string path = fuzzfolder::write("input.vscr", data, size);
  const Tstatus read = readscriptpackage(path);
  FUZZCHECK(read.code == status.code);
  if (read.ok()) {
    FUZZCHECK(static_cast<std::size_t>(scriptactioncount()) == p.lines.size());
    std::vector<std::string> members;
    for (const Tscriptmember& m : p.members) members.push_back(platform::cp1252toutf8(m.name));  // as stored
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    // Only the members (the old slide was the old script's and went), nothing else.
    FUZZCHECK(names(folder) == members);
  } else {
    FUZZCHECK(scriptactioncount() == 1 && scriptactions[0].text == "NEWDIA \"SS000000.SIT\",Y,802");
    FUZZCHECK(names(folder) == std::vector<std::string>{"SS000000.SIT"});
  }
  // Nothing written beside the working folder.
  for (const std::string& name : names(fuzzfolder::root()))
    FUZZCHECK(name == "SCRIPT" || name == "input.vscr" || name == "user" || name == "cache" || name == "prog");
}

}  // namespace scriptpackagefuzz
