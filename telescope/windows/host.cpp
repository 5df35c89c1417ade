#include "telescope/windows/host.h"

namespace {

// The preference values used until the shell points the record at its own.
struct Townpreferences {
  std::uint8_t closeinfo = 0;
  std::int32_t defaultcom = 0;
  std::string lasttelescope, lasteyepiece, lastsensor;
  double lasttelescopefocal = 1000.0;
  double lastsensorfldx = 10.0;
  double lastsensorfldy = 50.0;
  double lasteyefl = 10.0;
  double lasteyefld = 50.0;
  std::int32_t lastfieldfocustype = 0;
  std::int32_t lastfieldrelative = 0;
};
Townpreferences own;

Ttelescopepreferences ownpreferences() {
  own = Townpreferences{};
  return {&own.closeinfo,        &own.defaultcom,     &own.lasttelescope,      &own.lasteyepiece,
          &own.lastsensor,       &own.lasttelescopefocal, &own.lastsensorfldx, &own.lastsensorfldy,
          &own.lasteyefl,        &own.lasteyefld,     &own.lastfieldfocustype, &own.lastfieldrelative};
}

}  // namespace

Ttelescopehost telescopehost = [] {
  Ttelescopehost h;
  h.preferences = ownpreferences();
  return h;
}();

void Ttelescopehost::reset() {
  *this = Ttelescopehost{};
  preferences = ownpreferences();
}

QWidget* telescopemainwindow() { return telescopehost.mainwindow ? telescopehost.mainwindow() : nullptr; }

void telescoperedraw(bool erase) {
  if (telescopehost.redraw) telescopehost.redraw(erase);
}

void telescopenotice(const std::string& text, const std::string& caption) {
  if (telescopehost.notice) telescopehost.notice(text, caption);
}

bool telescopeaskyes(const std::string& text, const std::string& caption) {
  return telescopehost.askyes && telescopehost.askyes(text, caption);
}
