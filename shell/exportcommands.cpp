// Picture and film export of the chart, and the quick TGA.
#include "shell/exportcommands.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "annotations/script.h"
#include "annotations/scriptplayer.h"
#include "chart/view/commandids.h"
#include "chart/frame/painter.h"
#include "chart/view/clock.h"
#include "core/base/filenotices.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "raster/imagefiles.h"
#include "shell/chartservices.h"
#include "shell/mainframe.h"
#include "shell/media.h"
#include "shell/preferences.h"
#include "shell/scriptcommands.h"
#include "widgets/windowservices.h"
#include "shell/skyview.h"
#include "widgets/progress.h"
#include "widgets/validators.h"

namespace {

// The simulation clock changes between the computer's time and the film's time: the first frame on either
// takes a new reference tick instead of moving by the difference between the two.
void switchclocktime() { simulationclock.state.clockrestart = true; }

// Rendering for a file starts: the sky view shows black, the clock runs on the film's time.
void startrecording() {
  avirecording = true;
  simulationclock.film = {true, static_cast<int>(preferences.aviframerate)};
  switchclocktime();
}

// What both export commands do after their work: the sky view takes its own buffer back at its next paint.
void giveviewback() {
  view_dirty = 1;
  resize_pending = 1;
  avirecording = false;
  simulationclock.film.recording = false;
  switchclocktime();
  invalidateview();
}

// The export buffer: width x height pixels with a positive (bottom-up) header height, as the writers read it.
bool exportbuffer(int width, int height) {
  if (setbackbuffersize(width, height) != 0 || !rasterstate.bits) return false;
  backbufferheader.biHeight = std::abs(backbufferheader.biHeight);
  return true;
}

// One painted frame of the chart into the back buffer.
void paintexportframe() {
  view_dirty = 1;
  paintchartframe();
}

bool yes(Tuitext message) {
  return ask(uistring(message), uistring(ui::scriptattention), Tbuttons::yesno) == Tanswer::yes;
}

}  // namespace

// ---- Dialogs ---------------------------------------------------------------------------------------------------

bool confirmcorrections(int& value, const Tsizerule& rule, QWidget* owner) {
  for (const Tsizecorrection& c : sizecorrections(value, rule)) {
    Tquestion q;
    q.text = uistring(c.message);
    q.caption = uistring(ui::scriptattention);  // "Attenzione"
    q.buttons = Tbuttons::okcancel;
    if (windowservices.ask(owner, q.text, q.caption, q.buttons) != Tanswer::ok) return false;
    value = c.value;
  }
  return true;
}

TExportSizeDialog::TExportSizeDialog(QWidget* parent, int resourceid, const QString& caption)
    : THelpDialog(parent, resourceid) {
  setWindowTitle(caption);
  row();
  addstatic(idwidthcaption, QStringLiteral("Larghezza (pixel):"));
  width = addedit(idwidth, new TMyRangeValidator(0, 99999));
  end();
  row();
  addstatic(idheightcaption, QStringLiteral("Altezza (pixel):"));
  height = addedit(idheight, new TMyRangeValidator(0, 99999));
  end();
}

int TExportSizeDialog::value(const TEdit* edit) { return edit->text().trimmed().toInt(); }

TIMGDialog::TIMGDialog(QWidget* parent) : TExportSizeDialog(parent, 4071, QStringLiteral("Creazione immagine")) {
  addbuttons();
}

void TIMGDialog::setupwindow() {
  width->setText(QString::number(preferences.imagexsize));
  height->setText(QString::number(preferences.imageysize));
}

bool TIMGDialog::canclose() {
  int w = value(width), h = value(height);
  // The preferences change only when the dialog ends with OK.
  if (!confirmcorrections(w, imagewidthrule, this) || !confirmcorrections(h, imageheightrule, this)) {
    closedialog(idcancel);
    return false;
  }
  preferences.imagexsize = w;
  preferences.imageysize = h;
  return true;
}

TAVIDialog::TAVIDialog(QWidget* parent) : TExportSizeDialog(parent, 4069, QStringLiteral("Creazione filmato AVI")) {
  row();
  addstatic(idratecaption, QStringLiteral("Fotogrammi al secondo:"));
  rate = addedit(idrate, new TMyRangeValidator(0, 99999));
  auto* arrows = addcontrol(idratespin, new TSpinArrows(this));
  connect(arrows, &TSpinArrows::scrolled, this, [this](int code) { EvVScroll(code); });
  end();
  addbuttons();
}

void TAVIDialog::setupwindow() {
  width->setText(QString::number(preferences.avixsize));
  height->setText(QString::number(preferences.aviysize));
  rate->setText(QString::number(preferences.aviframerate));
}

void TAVIDialog::EvVScroll(int code) { rate->setText(QString::number(spinframerate(value(rate), code))); }

bool TAVIDialog::canclose() {
  int w = value(width), h = value(height), r = value(rate);
  if (!confirmcorrections(r, filmraterule, this) || !confirmcorrections(w, filmwidthrule, this) ||
      !confirmcorrections(h, filmheightrule, this)) {
    closedialog(idcancel);
    return false;
  }
  preferences.avixsize = w;
  preferences.aviysize = h;
  preferences.aviframerate = r;
  return true;
}

TCodecDialog::TCodecDialog(QWidget* parent) : THelpDialog(parent, 4072) {
  setWindowTitle(QStringLiteral("Compressione video"));
  row();
  addstatic(TExportSizeDialog::idwidthcaption, QStringLiteral("Compressore:"));
  codec = addcombo(TExportSizeDialog::idcodec);
  codec->addItems({QStringLiteral("Motion JPEG"), QStringLiteral("Non compresso")});
  end();
  row();
  addstatic(TExportSizeDialog::idheightcaption, QStringLiteral("Qualit\u00E0 (1-100):"));
  quality = addedit(TExportSizeDialog::idquality, new TMyRangeValidator(1, 100));
  end();
  addbuttons(false);
  onchange(codec, [this] { quality->setEnabled(codec->currentIndex() == 0); });
}

void TCodecDialog::setupwindow() {
  chosen = decodeaviopts(preferences.aviopts.data(), preferences.aviopts.size());
  codec->setCurrentIndex(chosen.codec == Tavicodec::dib ? 1 : 0);
  quality->setText(QString::number(chosen.quality));
  quality->setEnabled(chosen.codec == Tavicodec::mjpeg);
}

bool TCodecDialog::canclose() {
  chosen.codec = codec->currentIndex() == 1 ? Tavicodec::dib : Tavicodec::mjpeg;
  chosen.quality = std::clamp(quality->text().trimmed().toInt(), 1, 100);
  const std::vector<std::uint8_t> bytes = encodeaviopts(chosen);
  std::copy_n(bytes.begin(), preferences.aviopts.size(), preferences.aviopts.begin());
  return true;
}

// ---- Commands ----------------------------------------------------------------------------------------------------

int filmpercent(int total, int remaining) {
  if (total <= 0) return 100;
  const long long done = static_cast<long long>(total) - std::clamp(remaining, 0, total);
  return static_cast<int>(done * 100 / total);
}

namespace {

// The picture's format, as the file dialog's filter counts them (1 JPEG, 2 BMP, 3 TGA, 4 PNG): the one the typed
// name's extension names, else the chosen filter's. A name typed as "cielo.png" with the JPEG filter chosen gets
// a PNG, not JPEG bytes under a PNG's name.
int imageformatfor(const std::string& path, int filter) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return filter;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "jpg" || extension == "jpeg") return 1;
  if (extension == "bmp") return 2;
  if (extension == "tga") return 3;
  if (extension == "png") return 4;
  return filter;
}

}  // namespace

void exportimage(QWidget* view) {
  if (scriptstate.running) endscript();
  const int answer = TIMGDialog(view).Execute();
  if (answer != idok) return;
  startrecording();
  const int width = preferences.imagexsize, height = preferences.imageysize;
  if (!exportbuffer(width + 2, height + 2)) {
    shownotice(uistring(ui::imagenomemory));  // "Memoria insufficiente"
    giveviewback();
    return;
  }
  Tfilerequest request;
  request.title = uistring(ui::imagefiletitle);
  request.filters = uistring(ui::imagefilefilter);
  request.defaultextension = uistring(ui::imagefileextension);
  request.filterindex = std::clamp(preferences.imagefilter, 1, 4);
  request.folder = windowservices.savefolder();
  Tfilechoice choice;
  if (windowservices.choosefile(view, request, choice)) {
    windowservices.setsavedir(choice.path);
    TWaitCursor wait;
    paintexportframe();
    // The picture without the buffer's two spare columns and rows.
    const int filter = imageformatfor(choice.path, std::clamp(choice.filterindex, 1, 4));
    const int written = cropbackbuffer(width, height) == 0 ? saveimage(choice.path.c_str(), filter - 1) : saveuntold;
    if (untoldsavefailure(written)) {
      // The writer leaves no partial file, and an older file of that name as it was.
      Tquestion q;
      q.text = uistring(ui::printcannotcreate);  // "Impossibile creare il file"
      q.caption = uistring(ui::imageerror);  // "Errore"
      windowservices.ask(nullptr, q.text, q.caption, q.buttons);
    }
    preferences.imagefilter = filter;
  }
  giveviewback();
}

void exportfilm(QWidget* view) {
  if (scriptstate.running) endscript();
  const int answer = TAVIDialog(view).Execute();
  if (answer != idok) return;
  startrecording();
  const int fps = preferences.aviframerate;
  if (!exportbuffer(preferences.avixsize, preferences.aviysize)) {
    shownotice(uistring(ui::filmnomemory));  // "Memoria insufficiente"
    giveviewback();
    return;
  }
  if ((scripthasbackjumps(0) && !yes(ui::filmbackjumps)) || (scripthassounds(0) && !yes(ui::filmsounds))) {
    giveviewback();
    return;
  }
  Tfilerequest request;
  request.title = uistring(ui::filmfiletitle);
  request.filters = uistring(ui::filmfilefilter);
  request.defaultextension = uistring(ui::filmfileextension);
  request.folder = windowservices.savefolder();
  Tfilechoice choice;
  Tavicompression compression;
  const bool chosen = windowservices.choosefile(view, request, choice) && [&] {
    TCodecDialog codec(view);
    if (codec.Execute() != idok) return false;
    compression = codec.choice();
    return true;
  }();
  if (!chosen) {
    giveviewback();
    return;
  }
  windowservices.setsavedir(choice.path);
  Taviwriter writer;
  Tavifailure failure = createavi(writer, choice.path, backbufferheader, fps, compression);
  if (failure == Tavifailure::none) {
    TWaitCursor wait;
    runscript();
    TProgressWithAbort progress(nullptr, 4070, QStringLiteral("Generazione file AVI"),
                                QStringLiteral("Generazione file AVI in corso"));
    progress.Create();
    progress.SetPercent(0.0f);
    const int total = scriptduration(0, fps);
    QWidget* frame = view ? view->window() : nullptr;
    const bool minimised = frame && frame != view && frame->isVisible();
    // The window comes back as it was: maximised, full screen or at its own size and place (a window shown
    // "normal" after starting maximised would take the whole screen as its size, its title bar above the top).
    const Qt::WindowStates before = frame ? frame->windowState() & ~Qt::WindowMinimized : Qt::WindowNoState;
    if (minimised) frame->showMinimized();
    std::vector<std::uint8_t> row;
    while (scriptstate.running) {
      paintexportframe();
      prepareaviframe(row);
      failure = writeaviframe(writer, rasterstate.bits, backbufferheader);
      if (failure != Tavifailure::none) {
        endscript();
        break;
      }
      // A timed action (a movie, a pause, an interpolation) goes on over the frames until the film's clock ends it
      // and plays on; between timed actions the script plays on at once (a wait for a key is not waited for).
      if (!scripttimedaction() && playscript() != 0) endscript();
      int remaining = scriptduration(scriptstate.nextaction, fps);
      remaining += static_cast<int>(scripttimedactionremainingms() * 0.001 * fps);
      // The user's Annulla stops the script; the frames written so far stay in the film.
      if (progress.SetPercent(static_cast<float>(filmpercent(total, remaining)) / 100.0f)) endscript();
    }
    if (minimised) {
      if (before & Qt::WindowFullScreen)
        frame->showFullScreen();
      else if (before & Qt::WindowMaximized)
        frame->showMaximized();
      else
        frame->showNormal();
    }
  }
  const Tavifailure closed = closeavi(writer);
  if (failure == Tavifailure::none) failure = closed;
  if (failure != Tavifailure::none && failure != Tavifailure::told) {
    Tquestion q;
    q.text = uistring(avifailuretext(failure));
    q.caption = uistring(ui::filmerror);  // "Errore"
    windowservices.ask(nullptr, q.text, q.caption, q.buttons);
  }
  giveviewback();
}

void quicktga(QWidget* view, int width, int height) {
  if (!rasterstate.bits) return;
  paintexportframe();
  Tfilerequest request;
  request.title = uistring(ui::tgafiletitle);  // "Salva come file TGA"
  request.filters = uistring(ui::tgafilefilter);  // "File .TGA|*.tga|"
  request.defaultextension = "tga";
  request.folder = windowservices.savefolder();
  Tfilechoice choice;
  if (!windowservices.choosefile(view, request, choice)) return;
  windowservices.setsavedir(choice.path);
  if (untoldsavefailure(writerendertga(choice.path, width, height))) shownotice(uistring(ui::errorwritingfile));
}

bool filmexportavailable() { return scriptactioncount() > 0; }

bool imageexportavailable() { return !scriptstate.running && animating == 0; }

void installexportcommands() {}
