// The slide-show script (see annotations/script.h).
#include "annotations/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "annotations/callouts.h"
#include "annotations/scripthost.h"
#include "annotations/scriptplayer.h"
#include "core/base/angletext.h"
#include "core/base/filenotices.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"

// Holds the slide show as a list of text lines and parses, times and edits them. A slide is a
// NEWDIA line with the lines up to the next NEWDIA, and slides are numbered from 1 by counting
// those lines. The add functions build a line and insertscriptaction puts it at
// scriptstate.nextaction, which then moves on; the queries parse the text afresh at each call.
// JUMP lines store slide numbers as text, so adding or removing a NEWDIA must be followed by
// renumberjumps. Every builder except addslide needs a current slide.
std::vector<TSingleAction> scriptactions;
// Two of its members are positions in scriptactions: nextaction is where the next line goes in (0
// to the line count), currentslide the index of the current NEWDIA line, or -1 for none.
// currentslide is a line index and not a slide number; currentslidenumber converts it.
Tscriptstate scriptstate;

namespace {

// Slide files are "SS" and six digits; the range of numbers the free-file search tries.
constexpr int slidefilenumbers = 1000000;
// The names "1_x", "2_x" ... a media copy tries before it gives up.
constexpr int medianametries = 1000000;
constexpr const char* interpolationscratch = "temp.sit";

// Compares only as many characters as the word has, from position at, so text may follow it. Only
// the characters of a are raised to upper case: word must be given in capitals.
bool upperequal(const std::string& a, std::size_t at, const char* word) {
  const std::size_t n = std::strlen(word);
  if (a.size() < at + n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[at + i])) != word[i]) return false;
  return true;
}

// The end of the keyword: the first space or comma, or the end of the line.
std::size_t keywordend(const std::string& line) {
  const std::size_t p = line.find_first_of(" ,");
  return p == std::string::npos ? line.size() : p;
}

// A UI text with one "%s" (or "%d" given as text) filled in.
std::string uiformat(Tuitext text, const std::string& argument) {
  const char* format = uistring(text);
  // The 16 spare bytes leave room for the terminator that snprintf writes.
  std::string out(std::strlen(format) + argument.size() + 16, '\0');
  const int n = std::snprintf(out.data(), out.size(), format, argument.c_str());
  // snprintf returns the length the whole text would need, which can exceed the buffer, so the
  // size is held to what was really written; a negative result gives an empty text.
  out.resize(n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), out.size() - 1) : 0);
  return out;
}

// A time-span text as the builders store it: ',' turned into '.', "0" for an empty text.
std::string commaseparatorfix(const std::string& text) {
  // The zero keeps the field's place: scriptfields takes a run of commas as one separator, so an
  // empty field would vanish and shift those after it. A decimal comma has to go for the same
  // reason: "1,5" would read as two fields, "1.5" is one.
  if (text.empty()) return "0";
  std::string out = text;
  std::replace(out.begin(), out.end(), ',', '.');
  return out;
}

// Seconds of a time-span field.
long double seconds(const std::string& text) { return parsetimespan(text.c_str()); }

// An integer count clamped to what an int holds.
int clampint(long double v) {
  // A NaN fails both comparisons below and would reach the cast, which is undefined for it and for
  // values outside the range of int.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<long double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<long double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// The slide file numbers: "SS%06d.SIT" (any case).
bool isslidefilename(const std::string& name) {
  // Twelve characters: SS at 0, the digits at 2 to 7 and .SIT at 8. The length test comes first,
  // so the digit loop stays inside the name.
  if (name.size() != 12 || !upperequal(name, 0, "SS") || !upperequal(name, 8, ".SIT")) return false;
  for (std::size_t i = 2; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool fileexists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Copies a regular file to a new file: 0 copied, 1 the target exists, -1 any other failure (a partial
// target is removed).
int copyfilenew(const std::string& source, const std::string& target) {
  // Only a regular file: the open does not wait on a FIFO or act on a device.
  std::string error;
  const int in = wholefile::openregular(source, error);
  if (in < 0) return -1;
  // The copy appears whole under its name or not at all, and only where nothing has that name yet.
  const int result = platform::savefile(
      target,
      [&](std::FILE* out) {
        // Copies in blocks of 64 KB. A read broken off by a signal is repeated, a read of 0 bytes
        // is the end of the file, and returning false makes savefile report a failure.
        char buffer[65536];
        for (;;) {
          const ssize_t got = ::read(in, buffer, sizeof buffer);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return false;
          if (got == 0) return true;
          if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), out) != static_cast<std::size_t>(got)) return false;
        }
      },
      platform::Tsavemode::createonly);
  ::close(in);
  // The caller needs "already there" apart from the other failures: copyscriptmedia tries another
  // name on 1 and gives up on -1.
  return result == platform::savedone ? 0 : result == platform::savealreadythere ? 1 : -1;
}

// The first slide file that does not exist yet; empty when every number is taken.
std::string freeslidefile() {
  // Returns the bare name, not the path, and does not reserve it: the number counts as taken only
  // once the situation has been saved there. Gaps are filled first, so with 000000 and 000002
  // present the result is SS000001.SIT.
  for (int i = 0; i < slidefilenumbers; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SS%06d.SIT", i);
    if (!fileexists(scriptfilepath(name))) return name;
  }
  return {};
}

// Whether a NEWDIA line has a title (its second field in quotes) rather than Y.
bool hastitle(const std::string& line) {
  const std::size_t open = line.find('"');
  const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  // The second quoted text must follow the first directly after one comma. This tells an empty
  // title ("") from the Y of an untitled slide, which slidetitle cannot do as it returns an empty
  // text for both.
  return close != std::string::npos && close + 2 < line.size() && line[close + 1] == ',' && line[close + 2] == '"';
}

std::string newdialine(const std::string& file, int width) {
  // The Y fills the title's field, so the width is the third field either way. setslidetitle later
  // replaces it with a quoted title.
  return "NEWDIA \"" + file + "\",Y," + std::to_string(width);
}

// The target of a "JUMP " line (five characters, any case); false for another line.
bool jumptarget(const std::string& line, long& target) {
  if (!upperequal(line, 0, "JUMP ")) return false;
  // strtol gives 0 when no number follows. Slide numbers start at 1, so renumberjumps, called with
  // a first of 1 or more, leaves such a line alone.
  target = std::strtol(line.c_str() + 5, nullptr, 10);
  return true;
}

// A builder's insertion with its message on failure.
int insertwithmessage(const std::string& line, Tuitext failure) {
  // Insertion fails only when scriptstate.nextaction lies outside the list; the script is then
  // unchanged and the user sees the given text.
  if (insertscriptaction(line) == 0) return 0;
  scripthost().notice(uistring(failure));
  return -1;
}

std::string hexword(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%x", v);
  return b;
}

std::string enumber(double v) {
  char b[64];
  // Six decimals and an exponent: 1.5 becomes 1.500000e+00. The text has no comma and so stays one
  // field.
  std::snprintf(b, sizeof b, "%10e", v);
  return b;
}

}  // namespace

// Adds delta to the target of each JUMP line aimed at slide first or later. With first 3 and delta
// 1, JUMP 3 becomes JUMP 4 and JUMP 2 stays. The count of lines does not change, so positions in
// the list remain valid.
void renumberjumps(long first, long delta) {
  for (TSingleAction& a : scriptactions) {
    long target = 0;
    if (!jumptarget(a.text, target) || target < first) continue;
    a.text = "JUMP " + std::to_string(target + delta);
  }
}

// ---- Lines ----------------------------------------------------------------------------------------------------

Tscriptkeyword scriptkeyword(const std::string& line) {
  static const std::pair<const char*, Tscriptkeyword> words[] = {
      {"NEWDIA", Tscriptkeyword::newdia},         {"MOVIE", Tscriptkeyword::movie},
      {"WAITKEY", Tscriptkeyword::waitkey},       {"PAUSE", Tscriptkeyword::pause},
      {"CALLOUT", Tscriptkeyword::callout},       {"DELCALLOUT", Tscriptkeyword::delcallout},
      {"TIMEJUMP", Tscriptkeyword::timejump},     {"JUMP", Tscriptkeyword::jump},
      {"INTERPOLATE", Tscriptkeyword::interpolate}, {"STARTSOUND", Tscriptkeyword::startsound},
      {"SHOWJPG", Tscriptkeyword::showjpg},       {"STARTAVI", Tscriptkeyword::startavi}};
  // The length must match as well as the letters, since upperequal alone accepts a longer word:
  // MOVIES would pass as MOVIE.
  const std::size_t end = keywordend(line);
  for (const auto& [word, keyword] : words)
    if (std::strlen(word) == end && upperequal(line, 0, word)) return keyword;
  return Tscriptkeyword::other;
}

// Splits what follows the keyword at commas, a run of commas counting as one separator. With last
// above 0, field number last takes the rest of the line, commas included: "DELCALLOUT a,b" gives
// "a" and "b" with last 0, but the single field "a,b" with last 1. Callers use this where a free
// text or file name ends the line. Fewer fields than last may come back, so check the size before
// indexing.
std::vector<std::string> scriptfields(const std::string& line, int last) {
  std::vector<std::string> fields;
  std::size_t i = keywordend(line);
  if (i >= line.size()) return fields;
  ++i;  // the space or comma after the keyword
  while (i < line.size() && line[i] == ',') ++i;
  while (i < line.size()) {
    if (last > 0 && static_cast<int>(fields.size()) + 1 == last) {
      fields.push_back(line.substr(i));
      break;
    }
    const std::size_t comma = line.find(',', i);
    fields.push_back(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
    if (comma == std::string::npos) break;
    i = comma;
    while (i < line.size() && line[i] == ',') ++i;
  }
  return fields;
}

// Keeps a text of several lines within one script line, since scriptactionstext ends each action
// with a newline. The two byte values stand in for the line breaks until decodescripttext puts
// them back.
std::string encodescripttext(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '\n') c = static_cast<char>(0xFF);
    else if (c == '\r') c = static_cast<char>(0xFE);
  }
  return out;
}

std::string decodescripttext(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) == 0xFF) c = '\n';
    else if (static_cast<unsigned char>(c) == 0xFE) c = '\r';
  }
  return out;
}

std::string slidefilename(const std::string& line) {
  const std::size_t open = line.find('"');
  if (open == std::string::npos) return {};
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return {};
  return line.substr(open + 1, close - open - 1);
}

// Looks for the second pair of quotes, so an untitled line (Y) gives an empty text. Inside a title
// the byte 0xFF stands for a double quote, unlike in callout texts, where it is a newline;
// decodescripttext must not be used here.
std::string slidetitle(const std::string& line) {
  const std::size_t open = line.find('"');
  if (open == std::string::npos) return {};
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return {};
  const std::size_t topen = line.find('"', close + 1);
  if (topen == std::string::npos) return {};
  const std::size_t tclose = line.find('"', topen + 1);
  if (tclose == std::string::npos) return {};
  std::string title = line.substr(topen + 1, tclose - topen - 1);
  std::replace(title.begin(), title.end(), static_cast<char>(0xFF), '"');
  return title;
}

// Steps over a quoted title before looking for the comma, because the title may hold commas
// itself: NEWDIA "SS000000.SIT","A, B",1024 gives 1024. Returns -1 for another keyword or a line
// without a width field, and 0 when that field does not begin with a number.
int scriptreferencewidth(const std::string& line) {
  if (scriptkeyword(line) != Tscriptkeyword::newdia) return -1;
  const std::size_t open = line.find('"');
  if (open == std::string::npos) return -1;
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ',') return -1;
  std::size_t i = close + 2;
  if (i < line.size() && line[i] == '"') {
    const std::size_t tclose = line.find('"', i + 1);
    if (tclose == std::string::npos) return -1;
    i = tclose + 1;
  }
  const std::size_t comma = line.find(',', i);
  if (comma == std::string::npos) return -1;
  const long width = std::strtol(line.c_str() + comma + 1, nullptr, 10);
  return static_cast<int>(std::clamp<long>(width, INT_MIN, INT_MAX));
}

std::string scriptlinefile(const std::string& line) {
  switch (scriptkeyword(line)) {
    case Tscriptkeyword::newdia: return slidefilename(line);
    case Tscriptkeyword::startsound: {
      const std::vector<std::string> f = scriptfields(line, 1);
      return f.empty() ? std::string() : f[0];
    }
    case Tscriptkeyword::showjpg:
    case Tscriptkeyword::startavi: {
      // The file name is the sixth field in both kinds of line and runs to the end, so it may
      // contain commas. addpicturecalloutaction and addaviaction write five fields before it to
      // match.
      const std::vector<std::string> f = scriptfields(line, 6);
      return f.size() < 6 ? std::string() : f[5];
    }
    default: return {};
  }
}

// Accepts a bare file name only: no separators, no control characters and no ".." anywhere, so
// "a..b.wav" is refused too. The argument is in code page 1252, as in the script lines.
bool safescriptfilename(const std::string& name) {
  if (name.empty() || name == "." || name.size() > 255 || name.find("..") != std::string::npos) return false;
  for (const char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127) return false;
  // The file on the disc has the name in UTF-8, where a letter above 127 takes two or three bytes: it must
  // still fit in one name of the file system (255 bytes), also with the suffix of the temporary file an
  // atomic save writes first ("name.XXXXXX").
  return platform::cp1252toutf8(name).size() <= 240;
}

// ---- State ------------------------------------------------------------------------------------------------------

namespace {
// Unlike upperequal this needs equal lengths, so a field that merely starts with the word does not
// match.
bool sameword(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

// Reads the fields in the order addmovieaction writes them. Absent or unknown words fall back to
// continuous, real time, callouts kept and a single run, as each test looks for just one of the
// two words; absent numbers stay empty texts.
Tmovieline readmovieline(const std::string& line) {
  const std::vector<std::string> f = scriptfields(line);
  Tmovieline m;
  const auto at = [&f](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
  m.continuous = !sameword(at(0), "STEP");
  m.step = at(1);
  m.wait = at(2);
  m.duration = at(3);
  m.realtime = !sameword(at(4), "SIMTIME");
  m.deletecallouts = sameword(at(5), "DELETECALLOUTS");
  m.cycle = sameword(at(6), "CYCLE");
  return m;
}

void resetscriptclipboards() {
  scriptstate.clipboard.clear();
  // The kinds kept hold nothing tied to the old script. NEWDIA, STARTSOUND, SHOWJPG and STARTAVI
  // name files, which newscript deletes just before calling this, and a JUMP carries a slide
  // number of the old list.
  switch (scriptkeyword(scriptstate.actionclipboard)) {
    case Tscriptkeyword::movie:
    case Tscriptkeyword::pause:
    case Tscriptkeyword::waitkey:
    case Tscriptkeyword::callout:
    case Tscriptkeyword::delcallout:
    case Tscriptkeyword::timejump:
    case Tscriptkeyword::interpolate: break;
    default: scriptstate.actionclipboard.clear();
  }
}

void resetscript() {
  // Copied out first because the folder has to outlive the reset; scriptfilepath builds its paths
  // from it.
  const std::string folder = scriptstate.folder;
  scriptactions.clear();
  scriptstate.reset();
  scriptstate.folder = folder;
}

// The folder is joined without a separator, so it must already end in one. Script lines keep names
// in code page 1252, while the disc has them in UTF-8.
std::string scriptfilepath(const std::string& name) { return scriptstate.folder + platform::cp1252toutf8(name); }

// ---- Queries ----------------------------------------------------------------------------------------------------

bool isnewdia(const TSingleAction& action) { return scriptkeyword(action.text) == Tscriptkeyword::newdia; }

bool isblockingaction(const TSingleAction& action) {
  switch (scriptkeyword(action.text)) {
    case Tscriptkeyword::movie:
    case Tscriptkeyword::waitkey:
    case Tscriptkeyword::pause:
    case Tscriptkeyword::interpolate: return true;
    default: return false;
  }
}

int scriptactioncount() { return static_cast<int>(scriptactions.size()); }

int slidecount() {
  return static_cast<int>(std::count_if(scriptactions.begin(), scriptactions.end(), isnewdia));
}

// Turns a slide number, counted from 1, into the index of its NEWDIA line. Numbers below 1 or past
// the last slide give -1.
int slideindex(int n) {
  if (n < 1) return -1;
  int k = 0;
  for (int i = 0; i < scriptactioncount(); ++i)
    if (isnewdia(scriptactions[static_cast<std::size_t>(i)]) && ++k == n) return i;
  return -1;
}

// Counts the NEWDIA lines up to and including the current one. With NEWDIA lines at 0 and 3 and
// currentslide 3 the result is 2.
int currentslidenumber() {
  const int current = scriptstate.currentslide;
  if (scriptactions.empty() || current < 0) return -1;
  int k = 0;
  for (int i = 0; i <= current && i < scriptactioncount(); ++i)
    if (isnewdia(scriptactions[static_cast<std::size_t>(i)])) ++k;
  return k;
}

std::string describescriptaction(const TSingleAction& action) {
  const std::string& line = action.text;
  // The list text of a callout text: its first 15 characters and "..." from 16 on; 0xFF and 0xFE as blanks.
  const auto shorttext = [](std::string text, Tuitext full, Tuitext cut) {
    for (char& c : text)
      if (static_cast<unsigned char>(c) >= 0xFE) c = ' ';
    if (text.size() >= 16) return uiformat(cut, text.substr(0, 15));
    return uiformat(full, text);
  };
  switch (scriptkeyword(line)) {
    case Tscriptkeyword::newdia: return slidetitle(line);
    case Tscriptkeyword::movie: {
      // The fourth field is the duration, after the mode, the step and the wait; the same field
      // gives the line's length in actionduration.
      const std::vector<std::string> f = scriptfields(line);
      return uiformat(ui::actionmovie, f.size() >= 4 ? f[3] : std::string());
    }
    case Tscriptkeyword::pause: {
      const std::vector<std::string> f = scriptfields(line, 1);
      return uiformat(ui::actionpause, f.empty() ? std::string() : f[0]);
    }
    case Tscriptkeyword::waitkey: return uistring(ui::actionwaitkey);
    case Tscriptkeyword::callout: {
      // The text is field 23, after four coordinates, three colours and the font words.
      // addcalloutaction writes the font as one field per word, so the line reads back correctly
      // only with 15 of them.
      const std::vector<std::string> f = scriptfields(line, 23);
      return shorttext(f.size() >= 23 ? f[22] : std::string(), ui::actioncallout, ui::actioncalloutlong);
    }
    case Tscriptkeyword::delcallout: {
      const std::vector<std::string> f = scriptfields(line, 1);
      return shorttext(f.empty() ? std::string() : f[0], ui::actiondelcallout, ui::actiondelcalloutlong);
    }
    case Tscriptkeyword::jump: {
      const std::vector<std::string> f = scriptfields(line, 1);
      return uiformat(ui::actionjump, f.empty() ? std::string() : f[0]);
    }
    case Tscriptkeyword::interpolate: {
      const std::vector<std::string> f = scriptfields(line);
      return uiformat(ui::actioninterpolate, f.empty() ? std::string() : f[0]);
    }
    case Tscriptkeyword::startsound: return uiformat(ui::actionsound, scriptlinefile(line));
    case Tscriptkeyword::showjpg: return uiformat(ui::actionpicture, scriptlinefile(line));
    case Tscriptkeyword::startavi: return uiformat(ui::actionclip, scriptlinefile(line));
    // A TIMEJUMP (no builder writes one) shows as its keyword.
    case Tscriptkeyword::timejump: return "TIMEJUMP";
    case Tscriptkeyword::other: break;
  }
  return uistring(ui::actionunknown);
}

// The length of one action in units of 1/x second, rounded up: 2.5 seconds are 3 with x = 1 and
// 2500 with x = 1000. Slides, key waits, callouts, pictures and clips count one unit whatever x
// is; jumps, sounds, TIMEJUMP and unknown lines count 0.
int actionduration(const TSingleAction& action, int x) {
  const auto units = [x](const std::string& text) { return clampint(std::ceil(seconds(text) * x)); };
  switch (scriptkeyword(action.text)) {
    case Tscriptkeyword::movie: {
      const std::vector<std::string> f = scriptfields(action.text);
      return f.size() >= 4 ? units(f[3]) : 0;
    }
    case Tscriptkeyword::pause:
    case Tscriptkeyword::interpolate: {
      const std::vector<std::string> f = scriptfields(action.text);
      return f.empty() ? 0 : units(f[0]);
    }
    case Tscriptkeyword::newdia:
    case Tscriptkeyword::waitkey:
    case Tscriptkeyword::callout:
    case Tscriptkeyword::delcallout:
    case Tscriptkeyword::showjpg:
    case Tscriptkeyword::startavi: return 1;
    default: return 0;
  }
}

// Sums in long double and clamps once at the end, so a long script cannot overflow an int on the
// way. Jumps are not followed: each line from from on counts once.
int scriptduration(int from, int x) {
  long double sum = 0;
  for (int i = std::max(from, 0); i < scriptactioncount(); ++i)
    sum += actionduration(scriptactions[static_cast<std::size_t>(i)], x);
  return clampint(sum);
}

int scriptclockms() {
  // The whole length less what lies from nextaction on, which is the time of the lines before it,
  // in milliseconds. For PAUSE 2 and PAUSE 3 with nextaction 1 this is 5000 - 3000 = 2000.
  return clampint(static_cast<long double>(scriptduration(0, 1000)) - scriptduration(scriptstate.nextaction, 1000));
}

bool scripthasbackjumps(int from) {
  for (int i = std::max(from, 0); i < scriptactioncount(); ++i) {
    const std::string& line = scriptactions[static_cast<std::size_t>(i)].text;
    if (scriptkeyword(line) != Tscriptkeyword::jump) continue;
    const std::vector<std::string> f = scriptfields(line, 1);
    const long target = f.empty() ? 0 : std::strtol(f[0].c_str(), nullptr, 10);
    // The range is tested before the cast to int, so a huge number cannot wrap round to a valid
    // slide.
    const int index = target < 1 || target > INT_MAX ? -1 : slideindex(static_cast<int>(target));
    // A target that does not exist counts as a backward jump, and so does the jump's own slide,
    // whose NEWDIA stands above the jump. In NEWDIA, PAUSE, JUMP 1 the target index 0 is not past
    // 2, so the answer is true.
    if (index < 0 || index <= i) return true;
  }
  return false;
}

bool scripthassounds(int from) {
  for (int i = std::max(from, 0); i < scriptactioncount(); ++i)
    if (scriptkeyword(scriptactions[static_cast<std::size_t>(i)].text) == Tscriptkeyword::startsound) return true;
  return false;
}

std::string scriptactionstext() {
  std::string text;
  for (const TSingleAction& a : scriptactions) text += a.text + "\n";
  return text;
}

void showscriptactions() { scripthost().notice(scriptactionstext()); }

// ---- Editing ------------------------------------------------------------------------------------------------------

int insertscriptaction(const std::string& text) {
  // A position equal to the line count appends. Moving nextaction on makes successive insertions
  // follow each other in order; on -1 nothing has changed.
  const int at = scriptstate.nextaction;
  if (at < 0 || at > scriptactioncount()) return -1;
  scriptactions.insert(scriptactions.begin() + at, TSingleAction{text});
  ++scriptstate.nextaction;
  scriptstate.modified = true;
  return 0;
}

int addmovieaction(bool continuous, const std::string& step, const std::string& wait, const std::string& duration,
                   bool realtime, bool deletecallouts, bool cycle) {
  if (scriptstate.currentslide < 0) return -1;
  // A typical result is MOVIE CONT,1.5,0,10,REALTIME,PRESERVECALLOUTS,SINGLE. readmovieline
  // depends on this order and describescriptaction on the duration being fourth.
  const std::string line = std::string("MOVIE ") + (continuous ? "CONT" : "STEP") + "," + commaseparatorfix(step) +
                           "," + commaseparatorfix(wait) + "," + commaseparatorfix(duration) + "," +
                           (realtime ? "REALTIME" : "SIMTIME") + "," +
                           (deletecallouts ? "DELETECALLOUTS" : "PRESERVECALLOUTS") + "," + (cycle ? "CYCLE" : "SINGLE");
  return insertwithmessage(line, ui::cannotaddmovie);
}

int addwaitkeyaction() {
  if (scriptstate.currentslide < 0) return -1;
  return insertwithmessage("WAITKEY", ui::cannotaddpause);
}

int addpauseaction(const std::string& duration) {
  if (scriptstate.currentslide < 0) return -1;
  return insertwithmessage("PAUSE " + commaseparatorfix(duration), ui::cannotaddpause);
}

int addinterpolateaction(const std::string& duration, bool eased, bool deletecallouts) {
  if (scriptstate.currentslide < 0) return -1;
  const std::string line = "INTERPOLATE " + commaseparatorfix(duration) + "," +
                           (deletecallouts ? "DELETECALLOUTS" : "PRESERVECALLOUTS") + "," + (eased ? "NONLINEAR" : "LINEAR");
  return insertwithmessage(line, ui::cannotaddinterpolation);
}

int addcalloutaction(const std::string& text, const Tlogfont& font, double boxx, double boxy, double anchorx,
                     double anchory, std::uint32_t textcolour, std::uint32_t backgroundcolour,
                     std::uint32_t bordercolour) {
  if (scriptstate.currentslide < 0) return -1;
  // The text goes last because it may contain commas; readers ask scriptfields for 23 fields so
  // that it arrives whole.
  std::string line = "CALLOUT " + enumber(boxx) + "," + enumber(boxy) + "," + enumber(anchorx) + "," + enumber(anchory);
  for (std::uint32_t w : {textcolour, backgroundcolour, bordercolour}) line += "," + hexword(w);
  for (std::uint32_t w : font.words) line += "," + hexword(w);
  line += "," + encodescripttext(text);
  return insertwithmessage(line, ui::cannotaddtext);
}

int addpicturecalloutaction(const std::string& picturepath, double boxx, double boxy, double anchorx, double anchory,
                            std::uint32_t bordercolour) {
  if (scriptstate.currentslide < 0) return -1;
  std::string name;
  // The copy comes first since it settles the name the line must carry, which can differ from the
  // source's. copyscriptmedia reports its own failure, so no second notice is given here.
  if (copyscriptmedia(name, picturepath) != 0) return -1;
  const std::string line = "SHOWJPG " + enumber(boxx) + "," + enumber(boxy) + "," + enumber(anchorx) + "," +
                           enumber(anchory) + "," + hexword(bordercolour) + "," + name;
  return insertwithmessage(line, ui::cannotaddpicture);
}

int adddelcalloutaction(const std::string& text) {
  if (scriptstate.currentslide < 0) return -1;
  return insertwithmessage("DELCALLOUT " + encodescripttext(text), ui::cannotdeletetext);
}

int addjumpaction(int slide) {
  if (scriptstate.currentslide < 0) return -1;
  return insertwithmessage("JUMP " + std::to_string(slide), ui::cannotaddjump);
}

int addsoundaction(const std::string& soundpath) {
  if (scriptstate.currentslide < 0) return -1;
  std::string name;
  if (copyscriptmedia(name, soundpath) != 0) return -1;
  return insertwithmessage("STARTSOUND " + name, ui::cannotaddsound);
}

int addaviaction(const std::string& clippath, int x, int y) {
  if (scriptstate.currentslide < 0) return -1;
  std::string name;
  if (copyscriptmedia(name, clippath) != 0) return -1;
  // The three zeros fill fields 3 to 5, so that the clip's name is the sixth, where scriptlinefile
  // looks for it.
  const std::string line = "STARTAVI " + std::to_string(x) + "," + std::to_string(y) + ",0,0,0," + name;
  return insertwithmessage(line, ui::cannotaddsound);
}

// Copies a file into the script folder without overwriting anything there. If sky.jpg exists,
// 1_sky.jpg is tried, then 2_sky.jpg and so on. The name returned is in code page 1252, ready for
// a script line, and is set only on success.
int copyscriptmedia(std::string& name, const std::string& sourcepath) {
  const std::size_t slash = sourcepath.rfind('/');
  const std::string base = platform::utf8tocp1252(slash == std::string::npos ? sourcepath : sourcepath.substr(slash + 1));
  for (int k = 0; k <= medianametries && safescriptfilename(base); ++k) {
    const std::string candidate = k == 0 ? base : std::to_string(k) + "_" + base;
    // The prefix lengthens the name, so a base that passed the length limit can fail it here.
    if (!safescriptfilename(candidate)) break;
    const int r = copyfilenew(sourcepath, scriptfilepath(candidate));
    if (r == 0) {
      name = candidate;
      return 0;
    }
    if (r < 0) break;
  }
  scripthost().notice(uistring(ui::cannotcopyfile));
  return -1;
}

int saveslidesituation(const std::string& path) { return scripthost().savesituation(path); }

int addslide() {
  Tscriptstate& s = scriptstate;
  // 1. The new slide goes after the current one (first of all at position 0).
  s.nextaction = std::clamp(s.nextaction, 0, scriptactioncount());
  // Moves past the rest of the current slide's lines, since a NEWDIA put among them would take the
  // later ones over. With NEWDIA, PAUSE, NEWDIA and nextaction 1 the new slide goes in at 2.
  while (s.nextaction < scriptactioncount() && !isnewdia(scriptactions[static_cast<std::size_t>(s.nextaction)]))
    ++s.nextaction;
  // 2-3. The first free slide file, written with the chart's situation.
  const std::string file = freeslidefile();
  // The situation is saved before any line is inserted, so a failed save leaves the list as it
  // was. Running out of numbers is treated as a save that failed with saveuntold; the notice
  // appears only for codes that untoldsavefailure accepts.
  if (const int saved = file.empty() ? saveuntold : saveslidesituation(scriptfilepath(file)); saved != 0) {
    if (untoldsavefailure(saved)) scripthost().notice(uistring(ui::cannotaddslide));
    return -1;
  }
  // 4. The NEWDIA line.
  const int at = s.nextaction;
  if (insertscriptaction(newdialine(file, backbuffer.width)) != 0) {
    scripthost().notice(uistring(ui::cannotaddslide));
    return -1;
  }
  if (at == 0) {
    // 5. The first line of the script.
    s.currentslide = 0;
  } else {
    // 6. The texts shown at the end of the previous slide may open the new one.
    s.nextaction = at;
    // During the replay currentslide still names the slide before and nextaction stands on the new
    // NEWDIA. Both are moved on afterwards, so that the callouts added below land behind that
    // line.
    replayslide();
    s.nextaction = at + 1;
    s.currentslide = at;
    bool asked = false;
    // A copy, so the loop does not depend on the global list while the question is open and lines
    // are being inserted.
    const std::vector<Tcallout> shown = callouts;
    for (const Tcallout& c : shown) {
      if (c.kind != 0) continue;
      if (!asked) {
        asked = true;
        // Asked once, at the first callout of kind 0; a no leaves the loop and the new slide
        // starts without texts.
        if (!scripthost().askyes(uistring(ui::keepcallouts), uistring(ui::keepcalloutscaption))) break;
      }
      addcalloutaction(c.text, c.font, c.boxx, c.boxy, c.anchorx, c.anchory, c.textcolour, c.backgroundcolour,
                       c.bordercolour);
    }
  }
  // 7. Jumps to the new slide's number and later move on by one.
  renumberjumps(currentslidenumber(), 1);
  return 0;
}

int replaceslidesituation() {
  Tscriptstate& s = scriptstate;
  if (s.currentslide < 0 || s.currentslide >= scriptactioncount()) return -1;
  const std::string file = freeslidefile();
  if (const int saved = file.empty() ? saveuntold : saveslidesituation(scriptfilepath(file)); saved != 0) {
    if (untoldsavefailure(saved)) scripthost().notice(uistring(ui::cannotaddslide));
    return -1;
  }
  TSingleAction& line = scriptactions[static_cast<std::size_t>(s.currentslide)];
  // The title is read before the line is rebuilt, because newdialine writes Y in its place. An
  // untitled slide keeps its Y rather than getting an empty quoted title.
  const bool titled = hastitle(line.text);
  const std::string title = slidetitle(line.text);
  line.text = newdialine(file, s.referencewidth);
  if (titled) setslidetitle(line, title);
  return 0;
}

// Rebuilds the line as the part up to the file name's closing quote, the quoted title, and the
// rest from the width's comma. With the title Sky, NEWDIA "SS000001.SIT",Y,800 becomes NEWDIA
// "SS000001.SIT","Sky",800. Other keywords, or a line without a quoted file name, are left alone.
void setslidetitle(TSingleAction& action, const std::string& title) {
  std::string& line = action.text;
  if (scriptkeyword(line) != Tscriptkeyword::newdia) return;
  const std::size_t open = line.find('"');
  if (open == std::string::npos) return;
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return;
  // The rest from the comma before the width (after the old second field).
  std::string rest;
  if (close + 1 < line.size() && line[close + 1] == ',') {
    std::size_t i = close + 2;
    if (i < line.size() && line[i] == '"') {
      // The search for the width's comma starts behind the old title, as a comma inside the title
      // would otherwise be taken for it.
      const std::size_t tclose = line.find('"', i + 1);
      i = tclose == std::string::npos ? line.size() : tclose + 1;
    }
    const std::size_t comma = line.find(',', i);
    if (comma != std::string::npos) rest = line.substr(comma);
  }
  std::string stored = title;
  // A double quote inside the title would end the field early, so it is stored as 0xFF; slidetitle
  // turns it back.
  std::replace(stored.begin(), stored.end(), '"', static_cast<char>(0xFF));
  line = line.substr(0, close + 1) + ",\"" + stored + "\"" + rest;
}

int deletescriptaction() {
  Tscriptstate& s = scriptstate;
  // A NEWDIA is refused, as removing it alone would hand its lines to the slide before;
  // deleteslide removes both. No jump changes here, because jumps count slides and not lines.
  if (scriptactions.empty() || s.nextaction < 0 || s.nextaction >= scriptactioncount() ||
      isnewdia(scriptactions[static_cast<std::size_t>(s.nextaction)]))
    return -1;
  scriptactions.erase(scriptactions.begin() + s.nextaction);
  s.modified = true;
  replayslide();
  return 0;
}

int deleteslide() {
  Tscriptstate& s = scriptstate;
  if (s.currentslide < 0 || s.currentslide >= scriptactioncount()) return -1;
  // 2. The NEWDIA and the lines up to the next NEWDIA.
  scriptactions.erase(scriptactions.begin() + s.currentslide);
  while (s.currentslide < scriptactioncount() && !isnewdia(scriptactions[static_cast<std::size_t>(s.currentslide)]))
    scriptactions.erase(scriptactions.begin() + s.currentslide);
  // 3. The last slide went: the previous one becomes current.
  if (s.currentslide >= scriptactioncount()) {
    // Walks back to the last NEWDIA left. With none, i ends at -1, which is the "no slide" value,
    // and nextaction becomes 0.
    int i = scriptactioncount() - 1;
    while (i >= 0 && !isnewdia(scriptactions[static_cast<std::size_t>(i)])) --i;
    s.currentslide = i;
  }
  // 4.
  s.nextaction = s.currentslide + 1;
  s.modified = true;
  // 5. Jumps past the slide that took the deleted one's place move back by one; with no slide left there is
  // nothing to jump to.
  const int n = currentslidenumber();
  // Deleting slide 2 of 4 makes the old slide 3 current with n = 2, so JUMP 3 and JUMP 4 become 2
  // and 3, while JUMP 2 stays and now reaches the slide that moved up.
  if (n >= 1) renumberjumps(n + 1, -1);
  // 6.
  replayslide();
  return 0;
}

// Deletes the script's files and starts an empty, untitled script in the same folder. The list is
// cleared only after the loop below has read the file names from its lines.
void newscript() {
  // The files the script owns: those its lines name, the slide files and the interpolation's scratch file.
  for (const TSingleAction& a : scriptactions) {
    const std::string name = scriptlinefile(a.text);
    // Lines without a file give an empty name, which the check refuses, along with names that hold
    // a path.
    if (safescriptfilename(name)) ::unlink(scriptfilepath(name).c_str());
  }
  if (!scriptstate.folder.empty()) {
    ::unlink(scriptfilepath(interpolationscratch).c_str());
    std::error_code error;
    // Goes through the folder itself because some slide files are named by no line:
    // replaceslidesituation writes a new file and deleteslide drops the lines, and neither removes
    // the old file.
    for (const auto& entry : std::filesystem::directory_iterator(scriptstate.folder, error)) {
      const std::string name = entry.path().filename().string();
      // Both tests are needed: other files in the folder stay, and so does a directory that
      // happens to be named like a slide file.
      if (isslidefilename(name) && entry.is_regular_file(error)) std::filesystem::remove(entry.path(), error);
    }
  }
  scriptstate.nextaction = 0;
  scriptstate.currentslide = -1;
  resetscriptclipboards();
  scriptactions.clear();
  scriptstate.untitled = true;
  scriptstate.referencewidth = 802;
}
