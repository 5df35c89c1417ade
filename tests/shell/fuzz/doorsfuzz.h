// Fuzz bodies of what reaches the program from outside through the shell: a situation file given by its path,
// the preferences file, the hand-over stream of a second start and the star name list. The file bodies put the
// input where the program reads it, as a regular file or as something else (fuzzfolder::place), so that the
// opening is tried as well as the decoding. Shared by the libFuzzer targets and the replay test of the ordinary
// suite; a broken invariant stops the body (FUZZCHECK).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/view/camera.h"
#include "shell/preferences.h"
#include "widgets/windowservices.h"
#include "shell/search.h"
#include "shell/singleinstance.h"
#include "shell/situation.h"
#include "tests/fuzzcheck.h"
#include "tests/fuzzfolder.h"

namespace doorsfuzz {

inline std::string bytesof(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Answers every notice and question as OK and counts them.
class Tcountingprompter : public Tanswerer {
 public:
  int asked = 0;
  Tanswer ask(const Tquestion&, QWidget*) override {
    ++asked;
    return Tanswer::ok;
  }
};

// A situation file given by its path (the command line, a hand-over, the open dialog): whatever stands there, the
// load ends (no wait on a FIFO, no endless read), with 0 (applied), -1 (not a regular file that could be read:
// nothing changes, nothing is said) or -2 (refused: nothing changes, one notice says so), and the zoom stays
// inside the table.
inline void situationfile(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::point();
  const std::string path = fuzzfolder::place("s.vsit", bytesof(data, size));
  setzoomstep(33);
  Tcountingprompter prompter;
  windowservices.setanswerer(&prompter);
  const int result = loadsituationfile(path);
  windowservices.setanswerer(nullptr);
  FUZZCHECK(result == 0 || result == -1 || result == -2);
  FUZZCHECK(prompter.asked == (result == -2 ? 1 : 0));
  FUZZCHECK(zoomstep >= 0 && zoomstep <= zoommaxstep);
  if (result != 0) FUZZCHECK(zoomstep == 33);
}

// The numbers of the preferences in their documented ranges.
inline void checkpreferences(const Tpreferences& p) {
  FUZZCHECK(p.maxstars >= 1 && p.maxstars <= 100000000);
  FUZZCHECK(p.textlabelcolour <= 0xFFFFFFu && p.callouttextcolour <= 0xFFFFFFu);
  FUZZCHECK(std::isfinite(p.starbrightnessa) && std::isfinite(p.starbrightnessb));
  FUZZCHECK(p.reformmonth >= 1 && p.reformmonth <= 12 && p.reformday >= 1 && p.reformday <= 31);
  FUZZCHECK(p.fontsize >= -1 && p.fontsize <= 4 && p.linethickness >= 1 && p.linethickness <= 4);
  FUZZCHECK(p.avixsize >= 32 && p.avixsize <= 4096 && p.avixsize % 4 == 0);
  FUZZCHECK(p.aviframerate >= 1 && p.aviframerate <= 200);
  FUZZCHECK(p.imagexsize >= 16 && p.imagexsize <= 8192 && p.imageysize >= 16 && p.imageysize <= 8192);
  FUZZCHECK(std::isfinite(p.redspotlongitude) && p.redspotlongitude >= 0 && p.redspotlongitude <= 360);
  FUZZCHECK(std::isfinite(p.lasttelescopefocal) && p.lasttelescopefocal > 0);
  FUZZCHECK(p.tavrolinethickness >= 1 && p.tavrolinethickness <= 100);
}

// The preferences file: read as the start-up reads it (the defaults when it cannot be used), every value in its
// range; what is written back reads back the same; parsecolourtriple takes any text.
inline void preferencesfile(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::point();
  setenv("XDG_CONFIG_HOME", (fuzzfolder::root() + "/config").c_str(), 1);
  fuzzfolder::place("config/quilmar/quilmar.conf", bytesof(data, size));
  std::unique_ptr<QSettings> settings = openpreferences();
  if (settings)
    loadregistrysettings(*settings, "/opt/dati");
  else
    loaddefaultregistrysettings("/opt/dati");
  checkpreferences(preferences);
  parsecolourtriple(bytesof(data, size));
  if (settings && preferencesusable(preferencespath())) {
    const Tpreferences read = preferences;
    settings->setAtomicSyncRequired(false);  // a plain write: the body checks what is written, not the disc's flush
    saveregistrysettings(*settings);
    settings.reset();
    std::unique_ptr<QSettings> again = openpreferences();
    FUZZCHECK(again != nullptr);
    loadregistrysettings(*again, "/opt/dati");
    const Tpreferences& back = preferences;
    FUZZCHECK(back.maxstars == read.maxstars && back.avixsize == read.avixsize && back.fontsize == read.fontsize);
    FUZZCHECK(back.textlabelcolour == read.textlabelcolour && back.redspotlongitude == read.redspotlongitude);
    FUZZCHECK(back.fontcontrol == read.fontcontrol && back.aviopts == read.aviopts);
  }
  preferences.reset();
}

// The hand-over stream of one connection (after a first byte that sets the size of the pieces it arrives in):
// fed whole or in pieces, the decoder says the same and hands over the same strings; strings it hands over are
// within their bounds and are what the stream held; a refused or unfinished stream hands over nothing.
inline void handoverstream(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::size_t piece = data[0] == 0 ? 256 : data[0];
  const char* stream = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;
  Thandoverdecoder whole, pieces;
  const Thandoverdecoder::Tfed all = whole.feed(stream, length);
  int acknowledged = 0;
  Thandoverdecoder::Tstatus status = Thandoverdecoder::more;
  for (std::size_t at = 0; at < length; at += piece) {
    const Thandoverdecoder::Tfed fed = pieces.feed(stream + at, std::min(piece, length - at));
    acknowledged += fed.strings;
    status = fed.status;
  }
  if (length == 0) status = Thandoverdecoder::more;
  FUZZCHECK(status == all.status && acknowledged == all.strings);
  const std::vector<std::string> strings = whole.take();
  FUZZCHECK(pieces.take() == strings);
  if (all.status != Thandoverdecoder::ended) {
    FUZZCHECK(strings.empty());
    return;
  }
  FUZZCHECK(!strings.empty() && strings.size() <= static_cast<std::size_t>(maxhandoverstrings));
  std::string again;
  for (const std::string& s : strings) {
    FUZZCHECK(!s.empty() && s.size() <= maxhandoverbytes && s.find('\0') == std::string::npos);
    again += encodehandoverframe(s);
  }
  again += handoverendframe();
  FUZZCHECK(again.size() <= length && again == std::string(stream, again.size()));
  // Ended for good: more bytes change nothing.
  FUZZCHECK(whole.feed(stream, length).status == Thandoverdecoder::ended && whole.take().empty());
}

// The star name list: whatever stands under its name, every name is a non-empty line of at most 255 bytes
// without line ends or NULs, and no more is read than the limit allows.
inline void nameslist(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::point();
  fuzzfolder::place(fuzzfolder::userdata("NAMES.LST"), bytesof(data, size));
  const std::vector<std::string> names = starnamelist();
  std::size_t total = 0;
  for (const std::string& n : names) {
    FUZZCHECK(!n.empty() && n.size() <= 255);
    FUZZCHECK(n.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    total += n.size();
  }
  FUZZCHECK(total <= size);
}

}  // namespace doorsfuzz
