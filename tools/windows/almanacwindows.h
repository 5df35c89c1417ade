// The almanac windows: the darkness-hours graph (TDarknessWindow, command 1202), the lunar calendar (TLunario,
// 1203), the Jupiter satellites' month (TGioviario, 2209), and the Great Red Spot dialog (TRedSpotDialog, 2069).
//
// The three month windows are top-level windows shown maximised, one object per run each (the open functions
// create it on first use and bring it forward later). They follow the chart's clock (currentjd) at every paint,
// start on the chart's month at each opening and step by months with the buttons 601 "Mese successivo" and 602
// "Mese precedente"; 603 "Stampa" prints the window through printwindow (widgets/picturewindows.h), which
// lets it paint itself onto a page of its own logical size. Tab moves between the buttons, Escape closes the
// window and gives the focus back to its parent. The computations are in tools/almanac.h.
#pragma once

#include <QImage>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/uistrings.h"
#include "widgets/helpdialog.h"
#include "tools/almanac.h"

// What the shell's preferences and state say about the windows' looks (colours 0xRRGGBB).
struct Talmanacsettings {
  bool nightmode = false;
  std::string sitename;  // Windows-1252
  std::uint32_t backcolour = 0xFFFFFF;
  bool backcolourset = false;
  std::uint32_t mooncolours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF};  // Io, Europa, Ganymede, Callisto
  std::uint32_t linecolour = 0x000000;
  int linethickness = 10;  // printing
  bool fiverows = false;    // the lunar calendar in five rows
  bool nolibration = false; // no libration lines
};

class TAlmanacWindow : public QWidget {
  Q_OBJECT
 public:
  enum { id_next = 601, id_previous = 602, id_print = 603 };

  QPushButton* button(int id) const;
  int monthoffset() const { return offset_; }
  // Runs a button's command as a click does.
  void command(int id);
  // The window painted at its own size (for the tests and the grabs), or as the printout draws it.
  QImage render(bool printing = false);
  void setsettings(const Talmanacsettings& settings) { settings_ = settings; }
  // Back to the chart's month (each opening does it).
  void restart();

 protected:
  TAlmanacWindow(QWidget* parent, const Tuitext* buttontexts, int helpid, int buttonx, int buttony, int buttongap,
                 QSize buttonsize);
  // Recomputes for the chart's clock moved by monthoffset (only when the month changed); sets the buttons.
  virtual void recompute() = 0;
  // Draws the whole window onto extent; printing: the page of printsize().
  virtual void paintpage(QPainter& painter, QSize extent, bool printing) = 0;
  virtual QString printtitle() const = 0;
  virtual QSize printsize() const = 0;
  void enablemonthbuttons(int year, int month);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void closeEvent(QCloseEvent* event) override;

  Talmanacsettings settings_;

 private:
  void closetoparent();
  void placebuttons();

  // The buttons in their order on the window, and their commands.
  static constexpr int buttonids[3] = {id_next, id_previous, id_print};
  QPushButton* buttons_[3];
  int offset_ = 0;
  int helpid_;
  int buttonx_, buttony_, buttongap_;
  QSize buttonsize_;
};

class TDarknessWindow final : public TAlmanacWindow {
  Q_OBJECT
 public:
  explicit TDarknessWindow(QWidget* parent);
  const Tdarknessmonth& month() const { return month_; }

 protected:
  void recompute() override;
  void paintpage(QPainter& painter, QSize extent, bool printing) override;
  QString printtitle() const override;
  QSize printsize() const override { return {14000, 10000}; }

 private:
  Tdarknessmonth month_;
};

class TLunario final : public TAlmanacWindow {
  Q_OBJECT
 public:
  explicit TLunario(QWidget* parent);
  const Tlunariomonth& month() const { return month_; }
  // The text of phase line k ("Luna piena\tgiorno 21 ore 12:17(OE)"), Windows-1252.
  std::string phaseline(int k) const;

 protected:
  void recompute() override;
  void paintpage(QPainter& painter, QSize extent, bool printing) override;
  QString printtitle() const override;
  QSize printsize() const override { return {10000, 8000}; }

 private:
  Tlunariomonth month_;
  // The Moon pictures of the data folder and their darkened copies (the unlit part); empty when the data folder
  // has none (plain discs are drawn instead).
  std::vector<QImage> moonimages_, darkimages_;
};

class TGioviario final : public TAlmanacWindow {
  Q_OBJECT
 public:
  explicit TGioviario(QWidget* parent);
  const Tjovianmonth& month() const { return month_; }

 protected:
  void recompute() override;
  void paintpage(QPainter& painter, QSize extent, bool printing) override;
  QString printtitle() const override;
  QSize printsize() const override { return {10000, 8000}; }

 private:
  Tjovianmonth month_;
};

// Opens (or brings forward) the window of the run with the shell's settings; returns it.
TDarknessWindow* opendarknesswindow(QWidget* parent, const Talmanacsettings& settings);
TLunario* openlunario(QWidget* parent, const Talmanacsettings& settings);
TGioviario* opengioviario(QWidget* parent, const Talmanacsettings& settings);

// "Macchia rossa di Giove" (template 4083): edit 101 with the longitude in whole degrees 0..359 (another value
// is refused with "Inserire una longitudine compresa tra 0 e 359" and the dialog stays open); OK stores it in
// redspot_longitude.
class TRedSpotDialog final : public THelpDialog {
  Q_OBJECT
 public:
  enum { id_longitude = 101, id_prompt = 801, id_degrees = 102 };
  explicit TRedSpotDialog(QWidget* parent);

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  TEdit* longitude_ = nullptr;  // the longitude in whole degrees
};
// Runs the dialog modally; returns the id that ended it (1 OK).
int openredspotdialog(QWidget* parent);
