// The script player (see annotations/scriptplayer.h).
#include "annotations/scriptplayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "annotations/callouts.h"
#include "annotations/script.h"
#include "annotations/scripthost.h"
#include "annotations/slideinterpolation.h"
#include "chart/view/clock.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "settings/configuration.h"

namespace {

constexpr int defaultreferencewidth = 802;
// Floor for anim_wait. replayscriptaction divides a movie's duration by anim_wait, so a wait of
// zero must not get through.
constexpr double minimumwait_s = 0.01;

// Set while playscript runs (a nested event loop under it must not start another).
bool playing = false;

// Does no range check itself: callers test the index with validindex first or stay within a loop
// bounded by scriptactioncount.
const std::string& line(int index) { return scriptactions[static_cast<std::size_t>(index)].text; }
bool validindex(int index) { return index >= 0 && index < scriptactioncount(); }

long double seconds(const std::string& text) { return text.empty() ? 0.0L : parsetimespan(text.c_str()); }

// Milliseconds of a duration, clamped so that the end tick stays far inside the 64-bit tick range.
std::int64_t durationms(const std::string& text) {
  // Truncates toward zero, so 0.0019 s becomes 1 ms.
  const long double ms = std::trunc(seconds(text) * 1000.0L);
  constexpr long double limit = 1e15L;  // about 31,700 years
  // NaN has to be caught before the clamp, which would pass it through to an integer conversion
  // that is undefined for it.
  if (std::isnan(ms)) return 0;
  return static_cast<std::int64_t>(std::clamp(ms, -limit, limit));
}

// A timed action (MOVIE or PAUSE) from now on for `ms` milliseconds.
void starttimedaction(std::int64_t ms) {
  // The tick is read once, so the start and end ticks lie exactly `ms` apart.
  const std::int64_t now = scripthost().ticks();
  animating = 1;
  Tslideclock& clock = simulationclock.slide;
  clock.running = true;
  // With running set and moveview clear, scriptinterpolating reports false, which is what tells
  // MOVIE and PAUSE from INTERPOLATE.
  clock.moveview = false;
  clock.starttick = now;
  clock.endtick = now + ms;
  slide_interpolating = 0;
}

// The slide file of a NEWDIA line, loaded; the reference width read first (0 as 802, none left as it is).
void loadslide(const std::string& text) {
  const int width = scriptreferencewidth(text);
  if (width == 0)
    scriptstate.referencewidth = defaultreferencewidth;
  else if (width > 0)
    scriptstate.referencewidth = width;
  const std::string file = slidefilename(text);
  // A name that is not a bare file name loads nothing, but the reference width of the line has
  // already taken effect.
  if (safescriptfilename(file)) scripthost().loadsituation(scriptfilepath(file));
}

// The animation settings of a MOVIE line (all but the clock choice).
void movieanimation(const Tmovieline& m) {
  anim_mode = m.continuous ? 1 : 0;
  script_anim_flag = 0;
  anim_step = static_cast<double>(seconds(m.step));
  anim_wait = static_cast<double>(seconds(m.wait));
  // Written as a negated comparison so that a NaN wait, for which every ordered comparison is
  // false, is also raised to the minimum.
  if (!(anim_wait >= minimumwait_s)) anim_wait = minimumwait_s;
}

bool field(const std::vector<std::string>& f, std::size_t i, const char* word) { return f.size() > i && f[i] == word; }

// Text that does not start with a number gives 0, the same value the callers use for a missing
// field.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
std::uint32_t hexnumber(const std::string& text) {
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

// CALLOUT: box, anchor, three colours, fifteen font words and the text.
void calloutaction(const std::string& text) {
  // The 23 fields are 4 numbers (0 to 3), 3 colours (4 to 6), 15 font words (7 to 21) and the text
  // (22). A short line leaves its missing numbers at zero and has no text.
  const std::vector<std::string> f = scriptfields(text, 23);
  double n[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && i < f.size(); ++i) n[i] = number(f[i]);
  std::uint32_t colours[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3 && 4 + i < f.size(); ++i) colours[i] = hexnumber(f[4 + i]);
  Tlogfont font;
  for (std::size_t i = 0; i < 15 && 7 + i < f.size(); ++i) font.words[i] = hexnumber(f[7 + i]);
  const std::string body = f.size() >= 23 ? decodescripttext(f[22]) : std::string();
  addcallout(body, &font, n[0], n[1], n[2], n[3], colours[0], colours[1], colours[2], 0);
}

// SHOWJPG: a picture callout.
void pictureaction(const std::string& text) {
  const std::vector<std::string> f = scriptfields(text, 6);
  double n[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && i < f.size(); ++i) n[i] = number(f[i]);
  const std::uint32_t border = f.size() > 4 ? hexnumber(f[4]) : 0;
  const std::string name = f.size() > 5 ? f[5] : std::string();
  // The path takes the place of the text and the font is null; the last argument, 1 here and 0 in
  // calloutaction, tells the two kinds apart. An unsafe name still adds a callout, with an empty
  // path.
  addcallout(safescriptfilename(name) ? scriptfilepath(name) : std::string(), nullptr, n[0], n[1], n[2], n[3], 0, 0,
             border, 1);
}

void delcalloutaction(const std::string& text) {
  const std::vector<std::string> f = scriptfields(text, 1);
  deletecallout(f.empty() ? std::string() : decodescripttext(f[0]));
}

// The NEWDIA of a slide number, or -1 (targets that are not numbers of existing slides lead nowhere).
int jumpindex(const std::string& text) {
  const std::vector<std::string> f = scriptfields(text, 1);
  const long target = f.empty() ? 0 : std::strtol(f[0].c_str(), nullptr, 10);
  // The range is tested on the long, before the narrowing to int. Slide numbers count from 1, so
  // text without a number, read as 0, yields -1.
  return target < 1 || target > INT_MAX ? -1 : slideindex(static_cast<int>(target));
}

}  // namespace

// ---- Flags ------------------------------------------------------------------------------------------------------

bool scripttimedaction() { return simulationclock.slide.running; }
bool scriptinterpolating() { return simulationclock.slide.running && simulationclock.slide.moveview; }

double scripttimedactionremainingms() {
  if (!simulationclock.slide.running) return 0;
  // Measured against the tick the chart clock last stored, not the host's present tick. Once that
  // has passed the end the result stays 0: end 5000 and last 5200 give 0, not -200.
  return static_cast<double>(std::max<std::int64_t>(0, simulationclock.slide.endtick - simulationclock.state.lastticks));
}

// Only clears flags; it does not play on. The ticks in the slide record and the anim_ settings
// keep their last values.
void endtimedaction() {
  animating = 0;
  simulationclock.slide.running = false;
  simulationclock.slide.moveview = false;
  slide_interpolating = 0;
}

// ---- Lines ------------------------------------------------------------------------------------------------------

int executescriptaction(int index) {
  if (!validindex(index)) return 0;
  // A copy, so the text stays valid during the host calls below even if the script's lines change
  // meanwhile.
  const std::string text = line(index);
  switch (scriptkeyword(text)) {
    case Tscriptkeyword::newdia:
      loadslide(text);
      endtimedaction();
      clearcallouts();
      break;
    case Tscriptkeyword::movie: {
      const Tmovieline m = readmovieline(text);
      movieanimation(m);
      // Set here because movieanimation leaves the clock choice out: replaying works from nominal
      // durations and has no use for it.
      anim_use_clock = m.realtime ? 1 : 0;
      if (m.deletecallouts) clearcallouts();
      starttimedaction(durationms(m.duration));
      break;
    }
    case Tscriptkeyword::waitkey:
      endtimedaction();
      // Stays set until playscript, stopscript, previousslide or restartslide clears it.
      scriptstate.waitingforkey = true;
      scripthost().refreshtoolbar();
      break;
    case Tscriptkeyword::pause: {
      const std::vector<std::string> f = scriptfields(text);
      anim_mode = 1;
      anim_use_clock = 0;
      // Continuous mode with a step of zero: the ticks run to the end of the pause while the
      // simulated time gains nothing.
      anim_step = 0;
      starttimedaction(durationms(f.empty() ? std::string() : f[0]));
      break;
    }
    case Tscriptkeyword::callout: calloutaction(text); break;
    case Tscriptkeyword::delcallout: delcalloutaction(text); break;
    case Tscriptkeyword::jump: {
      const int target = jumpindex(text);
      if (target < 0) break;
      // While a film is rendered a backward jump is not taken (it would never end).
      if (scripthost().filmrecording() && target <= scriptstate.nextaction) break;
      scriptstate.nextaction = target;
      executescriptaction(target);
      scriptstate.currentslide = target;
      break;
    }
    // Takes the index rather than the text, because the end state comes from the next NEWDIA line
    // after this one.
    case Tscriptkeyword::interpolate: startslideinterpolation(index); break;
    case Tscriptkeyword::startsound: {
      const std::string name = scriptlinefile(text);
      if (!scripthost().filmrecording() && safescriptfilename(name))
        scripthost().playsound(scriptfilepath(name), scriptclockms());
      break;
    }
    case Tscriptkeyword::showjpg: pictureaction(text); break;
    case Tscriptkeyword::startavi: {
      const std::vector<std::string> f = scriptfields(text, 6);
      const std::string name = f.size() > 5 ? f[5] : std::string();
      if (!scripthost().filmrecording() && safescriptfilename(name)) {
        // Clamped before the cast, since converting a double outside the int range is undefined:
        // 5e9 becomes 1000000.
        const int x = f.empty() ? 0 : static_cast<int>(std::clamp(number(f[0]), -1e6, 1e6));
        const int y = f.size() < 2 ? 0 : static_cast<int>(std::clamp(number(f[1]), -1e6, 1e6));
        scripthost().showclip(scriptfilepath(name), x, y, scriptstate.referencewidth, scriptclockms());
      }
      break;
    }
    case Tscriptkeyword::timejump:
    case Tscriptkeyword::other: break;
  }
  return 0;
}

int replayscriptaction(int index) {
  if (!validindex(index)) return 0;
  const std::string text = line(index);
  switch (scriptkeyword(text)) {
    // Keywords that fall to the default below leave nothing to rebuild: a PAUSE adds no simulated
    // time, sounds and clips are not restarted, and a JUMP is not followed, as a jump that was
    // taken has already moved currentslide to its target.
    case Tscriptkeyword::newdia:
      clearcallouts();
      loadslide(text);
      endtimedaction();
      break;
    case Tscriptkeyword::movie: {
      const Tmovieline m = readmovieline(text);
      movieanimation(m);
      const double duration = static_cast<double>(seconds(m.duration));
      // The whole simulated time of the movie: continuous step x duration, stepped one step per wait.
      const double simulated = anim_mode == 1 ? anim_step * duration : std::floor(duration / anim_wait) * anim_step;
      // The simulated time is in seconds and currentjd in days. Stepped, 10 s with a wait of 0.5 s
      // and a step of 60 s gives 20 steps, 1200 s or about 0.0139 day; continuous, a step of 3600
      // over 10 s gives 36000 s, about 0.417 day.
      currentjd += simulated / 86400.0;
      if (m.deletecallouts) clearcallouts();
      endtimedaction();
      break;
    }
    case Tscriptkeyword::interpolate: {
      // The state at the end of the interpolation: the next slide's file.
      for (int i = index + 1; i < scriptactioncount(); ++i) {
        if (scriptkeyword(line(i)) != Tscriptkeyword::newdia) continue;
        const std::string file = slidefilename(line(i));
        if (safescriptfilename(file)) scripthost().loadsituation(scriptfilepath(file));
        // Reached only when a next slide exists; without one the callouts stay.
        if (field(scriptfields(text), 1, "DELETECALLOUTS")) clearcallouts();
        break;
      }
      break;
    }
    case Tscriptkeyword::callout: calloutaction(text); break;
    case Tscriptkeyword::showjpg: pictureaction(text); break;
    case Tscriptkeyword::delcallout: delcalloutaction(text); break;
    default: break;
  }
  return 0;
}

void replayslide() {
  // Returns before clearing anything, so suppressing the replay also keeps the present callouts.
  if (scriptstate.suppressreplay) return;
  clearcallouts();
  if (scriptstate.currentslide < 0) return;
  // The next action itself is excluded. Right after a slide change, with nextaction at
  // currentslide + 1, just the NEWDIA line is replayed. The minimum covers an index beyond the end
  // of the list.
  const int end = std::min(scriptstate.nextaction, scriptactioncount());
  for (int i = scriptstate.currentslide; i < end; ++i) replayscriptaction(i);
}

// ---- Playing ----------------------------------------------------------------------------------------------------

int playscript() {
  if (playing) return 0;
  playing = true;
  Tscriptstate& s = scriptstate;
  s.waitingforkey = false;
  replayslide();
  int result = 0;
  bool ran = false;
  // The JUMP lines taken in this call. The lines run in a fixed order (a jump always leads to the same line), so
  // a jump taken a second time before anything waited would be taken again and again: such a loop without a
  // pause ends here, and no line runs more than twice in one call whatever the script.
  std::vector<bool> taken;
  bool looped = false;
  for (;;) {
    if (s.nextaction < 0 || s.nextaction >= scriptactioncount()) {
      // -1 only if the first pass already finds no line; reaching the end after running something
      // is a normal finish.
      result = ran ? 0 : -1;
      break;
    }
    const int before = s.nextaction;
    executescriptaction(s.nextaction);
    ran = true;
    // JUMP is the one keyword whose action moves nextaction, so a change here means a jump was
    // taken. It is recorded under the JUMP's own index, not the target's.
    if (s.nextaction != before) {
      if (taken.empty()) taken.resize(static_cast<std::size_t>(scriptactioncount()));
      const std::size_t at = static_cast<std::size_t>(before);
      looped = at < taken.size() && taken[at];
      if (at < taken.size()) taken[at] = true;
    }
    if (validindex(s.nextaction) && isnewdia(scriptactions[static_cast<std::size_t>(s.nextaction)]))
      s.currentslide = s.nextaction;
    // Advanced before the exits below, so the next call resumes after the line that blocked. After
    // a jump, `i` is the target's NEWDIA line.
    const int i = s.nextaction++;
    if (looped) break;
    if (validindex(i) && isblockingaction(scriptactions[static_cast<std::size_t>(i)])) break;
  }
  playing = false;
  return result;
}

int startscript(bool show) {
  if (scriptactions.empty()) return -1;
  scriptstate.nextaction = 0;
  scriptstate.currentslide = -1;
  scriptstate.running = true;
  // The old value is saved and put back, so a suppression that was already set outlives the start.
  const bool suppress = scriptstate.suppressreplay;
  if (!show) scriptstate.suppressreplay = true;
  nextslide();
  scriptstate.suppressreplay = suppress;
  scripthost().invalidate();
  return 0;
}

int stopscript() {
  // The position in the script is kept; startscript is what resets it.
  scriptstate.waitingforkey = false;
  scripthost().refreshtoolbar();
  scriptstate.running = false;
  endtimedaction();
  scripthost().leavefullscreen();
  clearcallouts();
  scripthost().closemedia();
  return 0;
}

void scripttimedactionended() {
  // Must come before playscript: that may start the next timed action, whose flags would otherwise
  // be wiped at once.
  endtimedaction();
  playscript();
}

void syncavitime() { scripthost().setcliptime(scriptclockms()); }

// ---- Slides -------------------------------------------------------------------------------------------------------

int nextslide() {
  Tscriptstate& s = scriptstate;
  if (scriptactions.empty()) {
    s.currentslide = -1;
    s.nextaction = 0;
    return -1;
  }
  for (int i = std::max(s.currentslide + 1, 0); i < scriptactioncount(); ++i) {
    if (!isnewdia(scriptactions[static_cast<std::size_t>(i)])) continue;
    s.currentslide = i;
    break;
  }
  // Without a later NEWDIA currentslide is unchanged, so the position goes back to the first line
  // after the present slide's own.
  s.nextaction = s.currentslide + 1;
  replayslide();
  return 0;
}

int previousslide() {
  Tscriptstate& s = scriptstate;
  s.waitingforkey = false;
  int result = -1;
  if (s.nextaction > 0 && s.currentslide >= 0) {
    int i = std::min(s.currentslide, scriptactioncount()) - 1;
    while (i >= 0 && !isnewdia(scriptactions[static_cast<std::size_t>(i)])) --i;
    // From the first slide the search ends at -1: the script then stands before its first slide
    // with nextaction 0, and replayslide only clears the callouts.
    s.currentslide = i;
    s.nextaction = i + 1;
    result = 0;
  }
  scripthost().closemedia();
  replayslide();
  return result;
}

int restartslide() {
  Tscriptstate& s = scriptstate;
  s.waitingforkey = false;
  if (s.nextaction > 0 && s.currentslide >= 0) {
    // From the line before the last one executed, backwards.
    int i = std::min(s.nextaction - 2, scriptactioncount() - 1);
    while (i >= 0 && !isnewdia(scriptactions[static_cast<std::size_t>(i)])) --i;
    // With a slide at index 4 and nextaction 8 the search starts at 6 and finds 4 again. With
    // nextaction 5, only the NEWDIA having run, it starts at 3 and lands on the slide before.
    s.currentslide = i;
    s.nextaction = i + 1;
    scripthost().closemedia();
    replayslide();
    return 0;
  }
  replayslide();
  return -1;
}

int gotoslide(int n) {
  Tscriptstate& s = scriptstate;
  // For an empty script nextslide resets both indices and returns -1.
  if (scriptactions.empty()) return nextslide();
  if (n < 1 || n > slidecount()) return -1;
  s.currentslide = slideindex(n);
  s.nextaction = s.currentslide + 1;
  // Replaying starts no sounds or clips, so those of the slide being left are closed here and none
  // play until the script runs on.
  scripthost().closemedia();
  replayslide();
  return 0;
}
