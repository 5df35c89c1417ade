// The three status bars under the sky view: time and date, animation state, the object under the pointer
// (or its constellation, or a hint text), the Sun's and Moon's altitudes with the Moon's phase; the site and
// the pointer's equatorial and horizontal coordinates; the observer's latitude and longitude, the limiting
// magnitudes, the pointer's distance from the view centre and the field of view. Clicking a field triggers the
// action of the matching dialog's command, which the program gives the field.
//
// The texts are a pure function of Tstatusinputs; updatestatusbars takes the inputs the window gathers (after
// every paint and every mouse move) and writes every field.
#pragma once

#include <QFrame>
#include <QPointer>
#include <array>
#include <functional>
#include <string>

class QAction;

#include "core/base/calendar.h"
#include "core/base/vecmath.h"

// ---- Texts --------------------------------------------------------------------------------------------------------
enum class Tstatusfield {
  time, date, animation, object, sunmoon,        // bar 1
  site, equatorial, horizontal,                  // bar 2
  latitude, longitude, starlimit, deepskylimit,  // bar 3
  distance, field,
};
inline constexpr int statusfieldcount = 14;

struct Tstatusfieldinfo {
  int bar;      // 1..3
  int command;  // the command of a click; 0 none
  int width;    // pixels of the text area in the classic dialog font (digits 6 pixels wide)
};
// Bar, command and width of a field.
const Tstatusfieldinfo& statusfieldinfo(Tstatusfield field);

// Everything the texts are made of. Directions are unit vectors in the frame named; texts Windows-1252.
struct Tstatusinputs {
  std::string hovername;         // the object under the pointer; empty: show the constellation
  int pointerconstellation = 0;  // 1..88, the constellation that holds the pointer's direction (0 none)
  Tdatetime local{};             // the simulation's local date and time
  bool daylight = false;         // daylight time in force
  bool animating = false;
  bool animationclock = false;   // the animation follows the computer's clock
  // Scene positions (metres) of the Sun, the Moon, the Earth and the camera, and the horizon's up axis.
  T3dvector sun{}, moon{}, earth{}, camera{}, up{0, 1, 0};
  bool observeratcentre = false;  // at the centre of the observer's body
  int observerbody = 3;
  std::string bodyname;           // the observer body's name
  std::string sitename;
  T3dvector pointerequatorial{};  // the pointer in the true equator of date
  bool absolute = false;          // observer_absolute: no horizon
  bool refraction = false;
  T3dvector pointerhorizontal{};  // the pointer in the horizon frame
  double latitude = 0, longitude = 0;  // radians
  bool showstars = true;
  int starlimit = 0;  // 1/100 mag
  bool deepskysymbols = true, showdeepsky = true, deepskyimages = false;
  int deepskylimit = 0;
  T3dvector pointerj2000{}, viewdirection{0, 0, 1};  // the pointer and the view centre in J2000
  std::string fieldlabel;  // the diagonal field of view as the chart labels angles
};

// The inputs that the computation modules hold: the local date and time of currentjd (not written back),
// the positions of the Sun (body 0), the Moon (10), the Earth (3) and the camera, the horizon's up axis,
// and the observer (body, its name, latitude, longitude, at the centre, absolute).
void corestatusinputs(Tstatusinputs& inputs);
// The pointer's inputs from its direction and the view centre's, unit vectors in the scene frame: the
// pointer in J2000, in the true equator of date and in the horizon frame, and its constellation.
void pointerstatusinputs(Tstatusinputs& inputs, const T3dvector& pointer, const T3dvector& viewcentre);

using Tstatustexts = std::array<std::string, statusfieldcount>;
Tstatustexts statustexts(const Tstatusinputs& inputs);

// The view from a body's centre: heliocentric for the Sun, geocentric for the Earth, else planetocentric with the
// body's name (the status bar's site field and the printed legend).
std::string centreviewtext(int body, const std::string& bodyname);
// A limiting magnitude in 1/100 mag as the bars show it: whole magnitudes right-aligned in two places and
// one decimal truncated toward zero, with its sign also between -0.9 and -0.1 ("-0.4").
std::string limitmagnitudetext(int hundredths);
// The Sun and Moon field.
std::string sunmoontext(const T3dvector& sun, const T3dvector& moon, const T3dvector& earth,
                        const T3dvector& camera, const T3dvector& up);
// The angle between the pointer and the view centre (radians), acos far out and asin near the centre.
double pointerdistance(const T3dvector& pointer, const T3dvector& viewdirection);

// ---- Widgets ------------------------------------------------------------------------------------------------------
// One field: a recessed text, left-aligned; a press and a release over it trigger its command's action.
class TTextGadget2 : public QFrame {
  Q_OBJECT

 public:
  TTextGadget2(QWidget* parent, int command, int width);
  void SetText(const QString& text);
  QString text() const { return content; }
  int command() const { return id; }
  // The action of the field's command.
  void setaction(QAction* action);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Triggers the command's action (nothing without one).
  virtual void Clicked();

 private:
  int id;
  QPointer<QAction> act;
  int textwidth;
  bool armed = false;
  QString content;
};

// One bar: its fields side by side; bar 1 draws a highlight line along its top edge.
class TMessageBar : public QWidget {
  Q_OBJECT

 public:
  TMessageBar(QWidget* parent, int number);
  int number() const { return bar; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int bar;
};

// The three bars and their fields. The main frame places the three bar widgets (bar 1 directly under the
// sky view, bar 3 at the window's lower edge) and from then on owns them; statuscolumn stacks them in one
// widget for a window that has no place of its own for them. Menu and button hints (status tips) that reach
// a window given to takehintsfrom go to the object field.
class TStatusBars : public QObject {
  Q_OBJECT

 public:
  explicit TStatusBars(QObject* parent = nullptr);
  ~TStatusBars() override;
  TTextGadget2* field(Tstatusfield f) const { return fields[static_cast<int>(f)].data(); }
  TMessageBar* bar(int number) const { return bars[number - 1].data(); }
  void settexts(const Tstatustexts& texts);
  // The object field shows a hint (null or empty clears it).
  void SetHintText(const QString& text);
  void takehintsfrom(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QPointer<TMessageBar>, 3> bars;
  std::array<QPointer<TTextGadget2>, statusfieldcount> fields;
};

// The three bars stacked in one widget, bar 1 on top.
QWidget* statuscolumn(TStatusBars& bars, QWidget* parent = nullptr);

// Recomputes every field of the live status bars from the inputs (the window gathers them).
void updatestatusbars(const Tstatusinputs& inputs);
