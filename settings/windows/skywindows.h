// The whole-sky overview "Posizione in cielo" (TYouAreHere, template 4007), the legend "Legenda" (TLegenda) and
// the about box "Informazioni su Quilmar" (TAboutDialog, template 100). Their pictures are drawn by the program
// (settings/skypictures.h); a picture that cannot be made leaves a plain dark area, never an exit.
//
// The overview and the legend are made once, on first opening, and live for the run: closing one hides it
// (its shown flag 0, the chart window told of the overview's: widgets/chartwindow.h) and opening it again shows the same window. After
// every chart frame refreshskywindows repaints the ones shown, so both follow the chart.
#pragma once

#include <QFont>
#include <QDialog>
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "settings/skypictures.h"
#include "widgets/helpdialog.h"

class TYouAreHere : public THelpDialog {
  Q_OBJECT

 public:
  explicit TYouAreHere(QWidget* parent);
  int shown = 0;
  // The point of the view centre in the client area (fractional pixels).
  void markpoint(double& x, double& y) const;
  // Turns the chart to a client point (nothing for an empty area).
  void turnto(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
};

class TLegenda : public QWidget {
  Q_OBJECT

 public:
  explicit TLegenda(QWidget* parent);
  int shown = 0;
  // The star scale of the last paint.
  const std::vector<Tlegendstar>& scale() const { return steps; }
  // The names' font (9 pixels) and where the names start.
  static QFont legendfont(QFont font);
  static constexpr int legendtextx = 32;
  // What a title bar takes beside the title: the icon, the three buttons and the title's margins (up to 115
  // pixels; with 100 the title read "Leg...da").
  static constexpr int titlebarextra = 130;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc closes the legend as its close box does; the key is the legend's, not a shortcut of the main window.
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::vector<Tlegendstar> steps;
};

class TAboutDialog : public THelpDialog {
  Q_OBJECT

 public:
  // version: the product name and version line(s) of the program (Windows-1252).
  TAboutDialog(QWidget* parent, const std::string& version);
  const QString& versiontext() const { return version; }
  const QString& creditstext() const { return credits; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString version, credits;
  QImage picture;
};

// The two windows, null until first opened.
extern TYouAreHere* skyoverview;
extern TLegenda* legendwindow;

// The overview toggle's two halves (parent: the main frame on first use).
void openskyoverview(QWidget* parent);
void closeskyoverview();
// The legend: shown (made on first use) and raised; hidden.
void openlegenda(QWidget* parent);
void closelegenda();
bool legendshown();
// Repaints the shown overview and legend (after every chart frame).
void refreshskywindows();
// The about box, modal.
int runaboutdialog(QWidget* parent, const std::string& version);
// The overview's and the legend's pictures for the present display mode (cached per mode).
const QImage& overviewimage(bool night);
