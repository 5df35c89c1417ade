// "Impostazioni mappa" (template 4017): the sky projection, one of four or the automatic choice of the chart
// (radio buttons 701 gnomonic, 702 stereographic, 703 azimuthal equidistant, 704 orthographic, 705 automatic),
// with a preview of the choice (the pictures 2200 + choice, 2700 + choice in night vision, drawn by the program:
// settings/skypictures.h), and the night-vision display (203). Two hidden boxes (201 "Inverti mappa", 202 "Solo
// bianco e nero") keep their states for the run and act on nothing. Nothing changes before OK; the night-vision
// box's state is the caller's to apply (the display belongs to the window).
#pragma once

#include <QWidget>

#include <array>

#include "widgets/helpdialog.h"

class QCheckBox;
class QRadioButton;

// The states of the hidden boxes 201 and 202 (kept for the run).
struct Tprojectiondialogstate {
  int invertmap = 0;
  int blackandwhite = 0;
  void reset() { *this = Tprojectiondialogstate{}; }
};
extern Tprojectiondialogstate projectiondialogstate;

// The preview pictures 2200-2204 and 2700-2704 (registered once; a picture the program cannot draw shows blank).
void registerprojectionpreviews();
inline constexpr int previewwidth = 108, previewheight = 98;  // 43 x 39 dialog units

// The preview area: the picture stretched over the widget.
class TPicturePanel : public QWidget {
  Q_OBJECT
 public:
  TPicturePanel(QWidget* parent, QSize size);
  void setpicture(const QImage& picture);
  const QImage& picture() const { return shown; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage shown;
};

class TProjectionDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TProjectionDialog(QWidget* parent);
  // 0..3 the projections, 4 automatic.
  int choice() const { return chosen; }
  // The night-vision box as OK left it.
  bool nightvision() const { return night; }
  // The preview (tests).
  TPicturePanel* previewpanel() const { return preview; }

 protected:
  void setupwindow() override;

 private:
  void choicechanged();
  void showpreview();
  void accepted();

  int chosen = 4;
  bool night = false;
  TPicturePanel* preview = nullptr;
  std::array<QRadioButton*, 5> choices{};  // by choice: the four projections, then "Automatico"
  QCheckBox* invertmap = nullptr;
  QCheckBox* blackandwhite = nullptr;
  QCheckBox* nightbox = nullptr;
};

// The dialog; 1 for OK, which sets nightvision to the night-vision box.
int runprojectiondialog(QWidget* parent, bool& nightvision);
