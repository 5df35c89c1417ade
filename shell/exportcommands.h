// Picture and film export of the chart, and the quick TGA.
//
// "Crea file immagine..." (2196) paints one frame at a size of its own and writes it as a JPEG, BMP, TGA or
// PNG picture; "Crea file AVI..." (2195) plays the slide-show script from its first slide and writes every
// painted frame into an AVI film (raster/export.h); Ctrl+D (1145) paints the chart and saves what the window
// shows as a TGA. While a picture or film is rendered `avirecording` is set: the sky view shows black and the
// frame painter's clock runs on the film's own time (one frame period per frame). Afterwards the sky view
// takes back a buffer of its own size at its next paint.
//
// The sizes come from the dialogs TIMGDialog and TAVIDialog, which correct values out of range with a
// question each (OK takes the correction, Cancel cancels the dialog); the preferences change only when a
// dialog ends with OK. The film's compression (Motion-JPEG or uncompressed) is chosen after its file name.
#pragma once

#include <functional>

#include "raster/export.h"
#include "widgets/helpdialog.h"
#include "widgets/spinarrows.h"

// ---- Dialogs ---------------------------------------------------------------------------------------------------

// The size dialogs' common part: the width (edit 101) and height (edit 102) rows, and the number in an edit.
class TExportSizeDialog : public THelpDialog {
  Q_OBJECT
 public:
  // The controls' ids, by which the help pages and the tests find them.
  enum : int {
    idwidth = 101,
    idheight = 102,
    idrate = 103,
    idquality = 101,
    idcodec = 301,
    idwidthcaption = 801,
    idheightcaption = 802,
    idratecaption = 803,
    idratespin = 901,
  };
  TExportSizeDialog(QWidget* parent, int resourceid, const QString& caption);

 protected:
  static int value(const TEdit* edit);
  TEdit* width = nullptr;
  TEdit* height = nullptr;
};

// "Creazione immagine" (template 4071): width 101 and height 102 in pixels; OK stores IMAGExsize and
// IMAGEysize after the corrections (16..8192).
class TIMGDialog : public TExportSizeDialog {
  Q_OBJECT
 public:
  explicit TIMGDialog(QWidget* parent);

 protected:
  void setupwindow() override;
  bool canclose() override;
};

// "Creazione filmato AVI" (template 4069): width 101, height 102, frame rate 103 with the spin arrows 901; OK
// stores AVIxsize, AVIysize (32..4096, multiples of 4) and AVIframerate (1..200) after the corrections.
class TAVIDialog : public TExportSizeDialog {
  Q_OBJECT
 public:
  explicit TAVIDialog(QWidget* parent);
  // The spin arrows: code 0 one frame per second more, 1 one less, within 1..200.
  void EvVScroll(int code);

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  TEdit* rate = nullptr;
};

// The compression of a film: combo 301 ("Motion JPEG", "Non compresso"), the JPEG quality in edit 101. Starts
// from the "AVIopts" preference and stores the choice there on OK.
class TCodecDialog : public THelpDialog {
  Q_OBJECT
 public:
  explicit TCodecDialog(QWidget* parent);
  Tavicompression choice() const { return chosen; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  Tavicompression chosen;
  QComboBox* codec = nullptr;
  TEdit* quality = nullptr;
};

// The questions of the size dialogs: each correction of a value is asked (caption "Attenzione", OK and
// Cancel, owned by `owner`); the value takes the corrections the user accepts. False at the first Cancel.
bool confirmcorrections(int& value, const Tsizerule& rule, QWidget* owner);

// ---- Commands ----------------------------------------------------------------------------------------------------

void exportimage(QWidget* view);
void exportfilm(QWidget* view);
// Ctrl+D: paints the chart and asks for a TGA file of what the window shows (width x height of the client).
void quicktga(QWidget* view, int width, int height);

// The film's progress: the percentage of a film of `total` frames when `remaining` are still to come.
int filmpercent(int total, int remaining);

// Gives the simulation clock the film's time (`avirecording`, the film's frame rate). 1145, 2195 and 2196 are
// rows of the command table (shell/dispatcher.h), which asks the two functions below whether they are available.
void installexportcommands();
// Whether the export commands are available now: the film needs a script with at least one action; the
// picture needs no running script and no animation.
bool filmexportavailable();
bool imageexportavailable();
