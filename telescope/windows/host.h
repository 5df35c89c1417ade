// What the telescope windows ask of the program around them: the main window, the chart's redraw and its
// centring, the program's questions and notices, and the preferences they keep. The shell fills the record
// once (installtelescopewindows); every member may be empty, and the windows then do the least they can
// (a question counts as No, a notice is not shown, nothing is centred). The preferences point at the
// program's preference record; until the shell sets them they point at values of this module.
//
// Texts are Windows-1252.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

struct Ttelescopepreferences {
  std::uint8_t* closeinfo;          // "CloseInfo": close the object window after "Punta telescopio"
  std::int32_t* defaultcom;         // "DefaultCOM": the port last chosen
  std::string* lasttelescope;       // "LastTelescope": name of the telescope chosen last
  std::string* lasteyepiece;        // "LastEyepiece"
  std::string* lastsensor;          // "LastSensor"
  double* lasttelescopefocal;       // "LastTelescopeFocal", mm
  double* lastsensorfldx;           // "LastSensorFldX", mm
  double* lastsensorfldy;           // "LastSensorFldY", mm
  double* lasteyefl;                // "LastEyeFL", mm
  double* lasteyefld;               // "LastEyeFld", degrees
  std::int32_t* lastfieldfocustype; // "LastFieldFocusType": 0 eyepiece, 1 camera
  std::int32_t* lastfieldrelative;  // "LastFieldRelative": 0 map, 1 horizon, 2 view
};

struct Ttelescopehost {
  // The main window (owner of the panel's questions and of the error window).
  std::function<QWidget*()> mainwindow;
  // view_dirty = 1 and the sky view repaints (erase: with its background).
  std::function<void(bool erase)> redraw;
  // The chart turns to a right ascension and declination of date (radians).
  std::function<void(double ra, double dec)> centreonradec;
  // The chart turns to a star record (`end` the end of its copy, which carries its sector pair).
  std::function<void(const std::uint8_t* record, const std::uint8_t* end)> centreonstar;
  // A notice with an OK button (caption empty: the program's notice caption).
  std::function<void(const std::string& text, const std::string& caption)> notice;
  // A Yes/No question; true for Yes.
  std::function<bool(const std::string& text, const std::string& caption)> askyes;
  // A line of text: false when the user cancelled; `text` holds the proposal and receives the answer.
  std::function<bool(const std::string& title, const std::string& prompt, std::string& text)> asktext;
  Ttelescopepreferences preferences;

  // Back to the empty record with the module's own preference values.
  void reset();
};
extern Ttelescopehost telescopehost;

// The host's main window, or null.
QWidget* telescopemainwindow();
// The host's services, each a no-op when empty.
void telescoperedraw(bool erase);
void telescopenotice(const std::string& text, const std::string& caption);
bool telescopeaskyes(const std::string& text, const std::string& caption);
