// The horizon editor: the skyline of the observing site drawn as a line of points over a 360 x 180 degree
// panel, optionally over the panorama picture; horizon files (".ori"); replacing the panorama; whether the chart
// shows the panorama and the horizon line.
//
// The panel (TPointWindow) keeps one logical space of 3600 x 1800 units whatever its size (annotations/
// horizonfile.h). A left click sets the point of that azimuth or adds one, a right click deletes the nearest
// point within 3 pixels; both only while "Mostra linea orizzonte" is checked. The edits stay in the editor's
// working copy until OK, which gives the chart the line (horizonpoints) and the display settings; Cancel, Esc
// and the close box put back the chart's horizon profile and the panorama picture as they were when the editor
// opened (a line loaded from a file reaches the chart at once, as does a replaced panorama).
//
// The panel is drawn navy with a white border, a blue grid, a yellow line and white points; under night vision
// (nightmodeon, read at every paint) dark red with a red border, a red grid, line and points.
//
// The panorama the program draws is "dati\horizon.png", found through the data-file locator; the editor writes
// a replacement into the per-user data folder only, keeping "dati\horizon.png.bak" during the copy and
// "dati\horizon.png.orig" (the user's picture when the editor opened) for Cancel.
//
// Everything runs on the user-interface thread.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "chart/layers/horizon.h"

class QCheckBox;
class QPushButton;

class TPointWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TPointWindow(QWidget* parent);
  bool panoramashown = false;
  bool lineshown = true;  // also enables editing
  std::vector<Thorizonpoint> points;
  QImage preview;  // 1024 x 512, or null
  // Rebuilds the preview from the panorama texture.
  void buildpreview();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

class THorizonWindow : public QWidget {
  Q_OBJECT

 public:
  // The controls' ids (what click takes and control finds).
  enum : int {
    idshowpanorama = 201,
    idshowline = 202,
    idshowgraduation = 203,  // carried, not shown
    idshowcardinals = 204,   // carried, not shown
    idsaveline = 601,
    idloadline = 602,
    idflat = 603,
    idapply = 604,
    iddiscard = 605,
    idloadpanorama = 606,
    idhelpbutton = 9,
  };
  explicit THorizonWindow(QWidget* parent);
  TPointWindow* panel() const { return panel_; }
  QWidget* control(int id) const;
  // Where the instruction lines start (after the columns of controls).
  int instructionx() const { return instructionx_; }
  // Acts as a click on a control (601..606, 9, 201..204).
  void click(int id);
  // Applies and closes (604), restores and closes (605, Esc, the close box).
  void ok();
  void cancel();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void saveline();
  void loadline();
  void replacepanorama();
  void finish();
  TPointWindow* panel_;
  std::vector<QWidget*> controls_;
  QCheckBox* showpanorama_ = nullptr;
  QCheckBox* showline_ = nullptr;
  QCheckBox* showgraduation_ = nullptr;
  QCheckBox* showcardinals_ = nullptr;
  int instructionx_ = 430;  // where the instruction lines start, after the columns of controls
  std::string rememberedsource_;
  bool userpanorama_ = false;  // the per-user folder held a panorama when the editor opened
  bool closing_ = false;
};

// Opens the editor over the chart window (or brings it to the front). The shell takes an undo snapshot first.
void showhorizoneditor(QWidget* chart);
// The open editor, or null.
THorizonWindow* horizoneditor();
