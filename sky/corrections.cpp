/*
 * Turns the correction files of the star and deep-sky sectors, and the file of user names, into
 * the shared correctionstate, and writes the names back. Both overlays go through makecorrections,
 * which checks the three images against each other and builds a flat pair list with one terminated
 * run per sector; sectorpairs then hands out a pointer into that list. Results are built in local
 * objects and moved out only once everything has been checked, so a refused image never leaves
 * half an overlay or half a name table.
 */
#include "sky/corrections.h"

#include <cstdio>
#include <new>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "sky/records.h"
#include "sky/sectors.h"

const char* const starcorrectionfiles[3] = {"dati\\STARCORR.HDR", "dati\\STARCORR.CRR", "dati\\STARCORR.TAB"};
const char* const deepskycorrectionfiles[3] = {"dati\\DSKYCORR.HDR", "dati\\DSKYCORR.CRR", "dati\\DSKYCORR.TAB"};
const char* const usernamefile = "dati\\USERNAME.DAT";

// starcorrections, deepskycorrections and usernames are references to members of this object.
// Assigning a new value to it, as reset does, keeps them valid.
Tcorrectionstate correctionstate;

namespace {

constexpr std::size_t headerentry = 8;

// Every sector with its terminator only.
void emptylists(Tcorrections& out) {
  // The assignment also drops the record bytes of an earlier overlay. With only terminators,
  // sector s starts at index 2 * s, so sector 3 starts at 6.
  out = Tcorrections{};
  out.first.resize(sectorcount);
  out.pairs.reserve(static_cast<std::size_t>(sectorcount) * 2);
  for (int s = 0; s < sectorcount; ++s) {
    out.first[static_cast<std::size_t>(s)] = out.pairs.size();
    out.pairs.push_back(-1);
    out.pairs.push_back(-1);
  }
}

Tstatus loadoverlay(bool star, const char* const files[3], Tcorrections& out) {
  std::vector<std::uint8_t> images[3];
  // One unreadable file of the three is enough to do without the whole overlay.
  for (int i = 0; i < 3; ++i)
    if (!readdatafilebytes(files[i], images[i])) {
      emptylists(out);  // a missing file: no corrections
      return Tstatus::success();
    }
  Tstatus status = makecorrections(star, images[0], images[1], images[2], out);
  if (!status.ok()) status.message = std::string(files[1]) + ": " + status.message;
  return status;
}

}  // namespace

const std::int32_t* Tcorrections::sectorpairs(int s) const {
  // The returned pointer leads into pairs, so it holds only until the overlay is rebuilt or reset.
  if (s < 0 || static_cast<std::size_t>(s) >= first.size()) return nullptr;
  return pairs.data() + first[static_cast<std::size_t>(s)];
}

Tstatus makecorrections(bool star, std::span<const std::uint8_t> header, std::span<const std::uint8_t> pairs,
                        std::span<const std::uint8_t> records, Tcorrections& out) {
  emptylists(out);
  if (header.empty() || pairs.empty()) return Tstatus::success();
  const auto refuse = [&](const std::string& why) {
    emptylists(out);
    return Tstatus::failure(-1, why);
  };
  if (header.size() < static_cast<std::size_t>(sectorcount) * headerentry) return refuse("header cut short");
  // The counts first: together they must fit the pair file.
  std::uint64_t total = 0;
  for (int s = 0; s < sectorcount; ++s) {
    const std::int32_t n = loadi32le(header.data() + static_cast<std::size_t>(s) * headerentry + 4);
    if (n < 0) return refuse("negative count in sector " + std::to_string(s));
    total += static_cast<std::uint64_t>(n);
  }
  // Each pair takes 8 bytes: counts adding up to 3 need 24. This check lets the loop below advance
  // p without testing for the end. Bytes left over after the last pair are accepted.
  if (total * 8 > pairs.size()) return refuse("counts past the pair file");
  Tcorrections built;
  built.records.assign(records.begin(), records.end());
  built.first.resize(sectorcount);
  built.pairs.reserve(static_cast<std::size_t>(total * 2) + static_cast<std::size_t>(sectorcount) * 2);
  const std::uint8_t* p = pairs.data();
  const std::uint8_t* recordend = built.records.data() + built.records.size();
  for (int s = 0; s < sectorcount; ++s) {
    const std::int32_t n = loadi32le(header.data() + static_cast<std::size_t>(s) * headerentry + 4);
    // With counts 2 and 0 in the first two sectors, sector 0 starts at 0 and fills 6 integers with
    // its terminator, sector 1 starts at 6 and sector 2 at 8.
    built.first[static_cast<std::size_t>(s)] = built.pairs.size();
    std::int64_t previous = -1;
    for (std::int32_t i = 0; i < n; ++i, p += 8) {
      const std::int32_t offset = loadi32le(p), replacement = loadi32le(p + 4);
      // Starting from -1 lets offset 0 pass, while a repeated offset is refused. As no stored
      // offset is negative, -1 in first place can only be the terminator.
      if (offset < 0 || offset <= previous) return refuse("pairs out of order in sector " + std::to_string(s));
      previous = offset;
      if (replacement != -1) {
        // The range is tested before the pointer is formed, and the record walk then needs a whole
        // record before recordend.
        if (replacement < 0 || static_cast<std::size_t>(replacement) >= built.records.size())
          return refuse("replacement outside the record file in sector " + std::to_string(s));
        const std::uint8_t* r = built.records.data() + replacement;
        const std::ptrdiff_t length = star ? starrecordlength(r, recordend) : deepskyrecordlength(r, recordend);
        if (length < 0) return refuse("replacement cut short in sector " + std::to_string(s));
      }
      built.pairs.push_back(offset);
      built.pairs.push_back(replacement);
    }
    built.pairs.push_back(-1);
    built.pairs.push_back(-1);
  }
  out = std::move(built);
  return Tstatus::success();
}

Tstatus loadcorrections() {
  const Tstatus a = loadoverlay(true, starcorrectionfiles, starcorrections);
  const Tstatus b = loadoverlay(false, deepskycorrectionfiles, deepskycorrections);
  // Both overlays are loaded before either status is looked at, so a refused star overlay does not
  // keep the deep-sky one out. If both are refused, the star status is returned.
  return a.ok() ? b : a;
}

bool decodeusernames(std::span<const std::uint8_t> bytes, std::vector<Tusername>& out) {
  out.clear();
  Tbytereader r(bytes.data(), bytes.size());
  const std::int32_t n = r.i32();
  // Each entry takes at least its key and length.
  if (r.bad || n < 0 || static_cast<std::uint64_t>(n) * 8 > r.remaining()) return false;
  std::vector<Tusername> names;
  for (std::int32_t i = 0; i < n; ++i) {
    Tusername u;
    u.key = r.i32();
    const std::int32_t length = r.i32();
    if (r.bad || length < 0) return false;
    const std::uint8_t* text = r.take(static_cast<std::size_t>(length));
    if (text == nullptr) return false;
    // Entries past the limit are still read through, so a cut in one of them also refuses the
    // file.
    if (names.size() < static_cast<std::size_t>(usernamemax)) {
      u.text.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
      names.push_back(std::move(u));
    }
  }
  out = std::move(names);
  return true;
}

void encodeusernames(const std::vector<Tusername>& names, std::vector<std::uint8_t>& out) {
  out.clear();
  // The count written is the capped one, so it matches the entries that follow.
  const std::size_t n = names.size() < static_cast<std::size_t>(usernamemax) ? names.size() : usernamemax;
  appendi32le(out, static_cast<std::int32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    appendi32le(out, names[i].key);
    appendi32le(out, static_cast<std::int32_t>(names[i].text.size()));
    appendbytes(out, names[i].text.data(), names[i].text.size());
  }
}

Tstatus loadusernames() {
  usernames.clear();
  std::vector<std::uint8_t> bytes;
  if (!readdatafilebytes(usernamefile, bytes)) return Tstatus::success();  // no file: no names
  if (!decodeusernames(bytes, usernames)) return Tstatus::failure(-1, std::string(usernamefile) + ": cut short");
  return Tstatus::success();
}

Tstatus saveusernames() {
  std::vector<std::uint8_t> bytes;
  encodeusernames(usernames, bytes);
  const std::string target = makepath(platform::userdatafolder(), usernamefile);
  platform::makefolders(target.substr(0, target.rfind('/')));
  const std::vector<std::uint8_t>* content = &bytes;
  // A short write returns false, so it is not taken for a complete file.
  const auto write = [content](std::FILE* f) { return std::fwrite(content->data(), 1, content->size(), f) == content->size(); };
  if (replacefile(target, write) != 0) return Tstatus::failure(-1, target);
  return Tstatus::success();
}
