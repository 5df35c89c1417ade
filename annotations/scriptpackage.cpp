// The script package (see annotations/scriptpackage.h).
#include "annotations/scriptpackage.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "annotations/script.h"
#include "core/base/bytes.h"
#include "core/base/wholefile.h"

namespace {

Tstatus failure(int code, const std::string& path, const char* reason) {
  return Tstatus::failure(code, path.empty() ? std::string(reason) : path + ": " + reason);
}

// A NUL-terminated text at the reader's place, at most `limit` bytes. false when no NUL is left (the text
// then runs to the end) or the text is longer.
enum class Ttext { ok, end, toolong };
Ttext readtext(Tbytereader& reader, std::string& out, std::size_t limit) {
  if (reader.remaining() == 0) return Ttext::end;
  const void* nul = std::memchr(reader.data + reader.at, 0, reader.remaining());
  if (!nul) return Ttext::end;
  const std::size_t n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (reader.data + reader.at));
  if (n > limit) return Ttext::toolong;
  out.assign(reinterpret_cast<const char*>(reader.data + reader.at), n);
  reader.at += n + 1;
  return Ttext::ok;
}

}  // namespace

Tstatus decodescriptpackage(const std::uint8_t* bytes, std::size_t size, Tscriptpackage& out) {
  out = Tscriptpackage{};
  if (size > scriptpackagemaxbytes) return failure(scriptpackage_damaged, "", "package too large");
  Tbytereader reader(bytes, size);
  // The line section, up to its empty line.
  for (;;) {
    std::string line;
    const Ttext t = readtext(reader, line, scriptlinemaxbytes);
    if (t == Ttext::toolong) return failure(scriptpackage_damaged, "", "line too long");
    if (t == Ttext::end) {
      // Cut short: the lines end where the bytes do, but a last line without its NUL is not a line.
      if (reader.remaining() != 0) return failure(scriptpackage_damaged, "", "line without its end");
      return Tstatus::success();
    }
    if (line.empty()) break;
    if (out.lines.size() >= scriptmaxlines) return failure(scriptpackage_damaged, "", "too many lines");
    out.lines.push_back(std::move(line));
  }
  // The file section, up to an empty name or the end of the bytes.
  for (;;) {
    std::string name;
    const Ttext t = readtext(reader, name, 255);
    if (t == Ttext::end && reader.remaining() == 0) break;
    if (t != Ttext::ok) return failure(scriptpackage_damaged, "", "file name without its end");
    if (name.empty()) break;
    if (!safescriptfilename(name)) return failure(scriptpackage_unsafename, "", "file name with a folder in it");
    if (reader.remaining() < 4) return failure(scriptpackage_damaged, "", "file without its length");
    const std::uint32_t length = reader.u32();
    if (length > reader.remaining()) return failure(scriptpackage_damaged, "", "file longer than the package");
    const std::uint8_t* p = reader.take(length);
    Tscriptmember member;
    member.name = std::move(name);
    member.bytes.assign(p, p + length);
    out.members.push_back(std::move(member));
  }
  return Tstatus::success();
}

std::vector<std::uint8_t> encodescriptpackage(const Tscriptpackage& package) {
  std::vector<std::uint8_t> out;
  for (const std::string& line : package.lines) {
    appendbytes(out, line.data(), line.size());
    appendu8(out, 0);
  }
  appendu8(out, 0);
  for (const Tscriptmember& m : package.members) {
    appendbytes(out, m.name.data(), m.name.size());
    appendu8(out, 0);
    appendu32le(out, static_cast<std::uint32_t>(m.bytes.size()));
    appendbytes(out, m.bytes.data(), m.bytes.size());
  }
  appendu32le(out, 0);
  return out;
}

Tstatus writescriptpackage(const std::string& path) {
  Tscriptpackage package;
  for (const TSingleAction& a : scriptactions) package.lines.push_back(a.text);
  std::size_t total = 0;
  for (const TSingleAction& a : scriptactions) {
    const Tscriptkeyword k = scriptkeyword(a.text);
    if (k != Tscriptkeyword::newdia && k != Tscriptkeyword::startsound && k != Tscriptkeyword::showjpg &&
        k != Tscriptkeyword::startavi)
      continue;
    const std::string name = scriptlinefile(a.text);
    if (!safescriptfilename(name)) return failure(scriptpackage_unsafename, name, "not a bare file name");
    Tscriptmember member;
    member.name = name;
    const std::string file = scriptfilepath(name);
    std::string error;
    if (!readwholefile(file, member.bytes, error, scriptpackagemaxbytes))
      return failure(scriptpackage_missingfile, file, "cannot be read");
    total += member.bytes.size();
    if (total > scriptpackagemaxbytes) return failure(scriptpackage_cannotwrite, path, "package too large");
    // A read-only medium of the working folder becomes writable again.
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0) ::chmod(file.c_str(), info.st_mode | S_IWUSR);
    package.members.push_back(std::move(member));
  }
  const std::vector<std::uint8_t> bytes = encodescriptpackage(package);
  if (writefileatomically(path, [&bytes](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }) != 0)
    return failure(scriptpackage_cannotopen, path, "cannot be written");
  scriptstate.path = path;
  scriptstate.untitled = false;
  return Tstatus::success();
}

Tstatus readscriptpackage(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!readwholefile(path, bytes, error, scriptpackagemaxbytes)) return failure(scriptpackage_cannotopen, path, "cannot be read");
  Tscriptpackage package;
  Tstatus status = decodescriptpackage(bytes.data(), bytes.size(), package);
  if (!status.ok()) return failure(status.code, path, status.message.c_str());
  bytes.clear();
  bytes.shrink_to_fit();
  // The package is sound: the old script goes, the new one comes.
  newscript();
  for (const Tscriptmember& m : package.members) {
    const std::string file = scriptfilepath(m.name);
    const auto write = [&m](std::FILE* f) { return std::fwrite(m.bytes.data(), 1, m.bytes.size(), f) == m.bytes.size(); };
    if (writefileatomically(file, write) != 0) {
      scriptactions.clear();
      return failure(scriptpackage_cannotwrite, file, "cannot be written");
    }
  }
  for (std::string& line : package.lines) scriptactions.push_back(TSingleAction{std::move(line)});
  scriptstate.path = path;
  scriptstate.untitled = false;
  scriptstate.nextaction = 0;
  scriptstate.currentslide = -1;
  return Tstatus::success();
}
