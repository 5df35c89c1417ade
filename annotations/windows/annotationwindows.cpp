// The windows of the annotations (see annotations/windows/annotationwindows.h).
#include "annotations/windows/annotationwindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "annotations/annotationlist.h"
#include "annotations/textlabels.h"
#include "annotations/windows/scriptdialogs.h"
#include "chart/layers/fovframes.h"
#include "chart/view/camera.h"
#include "chart/view/framestate.h"
#include "core/base/frames.h"
#include "core/base/uistrings.h"
#include "settings/configuration.h"
#include "widgets/uitext.h"
#include "widgets/windowservices.h"

namespace {

// Both pointers fall to null by themselves once Qt destroys the popup, so a popup that deletes
// itself never leaves a dangling pointer here.
QPointer<TPlacementPopup> labelpopup;
QPointer<TPlacementPopup> framepopup;

// The controls' ids (their names for tests and help pages).
enum : int {
  idpopuptext = 801,
  idlabeltext = 101,
  idmodegroup = 401,
  idskymode = 701,
  idhorizonmode = 702,
  idscreenmode = 703,
  idlabelcolour = 601,
  idlabelfont = 602,
  // Shares its number with idpopuptext; the two controls belong to different windows, so the ids
  // do not clash.
  idchooserprompt = 801,
  idannotationlist = 501,
};

// The dirty flag is set even without a chart widget; update() only queues a paint, so several
// calls in a row are cheap.
void redrawchart(QWidget* chart) {
  view_dirty = 1;
  if (chart) chart->update();
}

}  // namespace

// ---- TInfoPopup -----------------------------------------------------------------------------------------------------

TInfoPopup::TInfoPopup(QWidget* parent, int resourceid) : THelpDialog(parent, resourceid) {
  // Keyboard input has to stay with the chart while the popup is up, hence the refusal of focus in
  // the window flags, the show attribute and the focus policy together.
  setWindowFlags(Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setModal(false);
}

// The focus policies are set at show time because derived constructors add their controls after
// the TInfoPopup constructor has run.
void TInfoPopup::showEvent(QShowEvent* event) {
  THelpDialog::showEvent(event);
  // No control takes the focus from the chart either.
  for (QWidget* w : findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
}

bool TInfoPopup::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    // Activated all the same (task switching, a program's call): the activation goes straight back.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && owner != this) owner->activateWindow();
  }
  return THelpDialog::event(event);
}

// ---- Placement popups ------------------------------------------------------------------------------------------------

TPlacementPopup::TPlacementPopup(QWidget* parent, int resourceid, const QString& title, const QString& text,
                                 Tplacement placement)
    : TInfoPopup(parent, resourceid), placement(placement) {
  setWindowTitle(title);
  QLabel* label = addstatic(idpopuptext, text);
  label->setWordWrap(true);
  label->setMinimumWidth(260);
  row();
  stretch();
  // OK stays hidden, so Annulla is the visible way to end the placement, but idok remains a valid
  // command and means "keep".
  addbutton(idok, QStringLiteral("OK"))->hide();
  addbutton(idcancel, QStringLiteral("Annulla"));
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  // The popup is created with new and its opener never deletes it; it goes from the event loop
  // after finishing.
  connect(this, &QDialog::finished, this, &QObject::deleteLater);
  // The offset is taken from the chart's top left corner in screen coordinates: a chart at (100,
  // 200) puts the popup at (140, 256).
  if (parent) move(parent->mapToGlobal(QPoint(40, 56)));
}

// Ends the placement once only. Without the guard, a close event arriving after Annulla would end
// it again with keep true and contradict the cancellation.
void TPlacementPopup::finish(bool keep) {
  if (ended) return;
  ended = true;
  if (placement == Tplacement::field)
    endfieldplacement(keep);
  else
    endtextlabelplacement(keep);
  redrawchart(parentWidget());
}

// The placement is ended before the window closes, so `ended` is already set if closing leads back
// into finish.
void TPlacementPopup::command(int id) {
  if (id == idok || id == idcancel) {
    finish(id == idok);
    closedialog(id);
    return;
  }
  THelpDialog::command(id);
}

void TPlacementPopup::closeEvent(QCloseEvent* event) {
  // The close box: the annotation stays where it was last drawn.
  finish(true);
  event->accept();
  deleteLater();
}

// Closes the window without touching the placement: setting `ended` first turns any later finish
// into a no-op. It serves when the placement is already over or a new one is taking its place.
void TPlacementPopup::closequietly() {
  ended = true;
  closedialog(idok);
}

TPlacementPopup* textlabelpopup() { return labelpopup; }
TPlacementPopup* fieldpopup() { return framepopup; }

namespace {

// The pointer is cleared at once because deletion is deferred; otherwise textlabelpopup() could
// still return the closing popup.
void closelabelpopup() {
  if (labelpopup) labelpopup->closequietly();
  labelpopup = nullptr;
}
void closeframepopup() {
  if (framepopup) framepopup->closequietly();
  framepopup = nullptr;
}

}  // namespace

// A negative `placing` means nothing of that kind is being placed, so its popup has lost its
// purpose. While a placement runs, this does nothing.
void closeendedplacementpopups() {
  if (labelpopup && textlabels.placing < 0) closelabelpopup();
  if (framepopup && fieldsofview.placing < 0) closeframepopup();
}

// Expects the field to be taken up already. The old popup is closed quietly, since its finish
// would end the placement that has just begun.
void openfieldpopup(QWidget* chart) {
  closeframepopup();
  if (fieldsofview.placing < 0) return;
  framepopup = new TPlacementPopup(chart, 4037, uitext(ui::fieldpopuptitle),
                                   uitext(ui::fieldpopuptext), Tplacement::field);
  framepopup->Create();
}

// ---- Text labels --------------------------------------------------------------------------------------------------

TTextlabelDialog::TTextlabelDialog(QWidget* parent) : THelpDialog(parent, 4035) {
  setWindowTitle(uitext(ui::textlabeltitle));
  edit = addcontrol(idlabeltext, new QPlainTextEdit(this));
  edit->setMinimumSize(320, 100);
  // Tab moves to the next control instead of entering a tab character in the label.
  edit->setTabChangesFocus(true);
  group(idmodegroup, QString());
  skymode = addradio(idskymode, uitext(ui::textlabelsky));
  horizonmode = addradio(idhorizonmode, uitext(ui::textlabelhorizon));
  screenmode = addradio(idscreenmode, uitext(ui::textlabelscreen));
  end();
  row();
  colourbutton = addbutton(idlabelcolour, uitext(ui::textlabelcolour));
  QPushButton* fontbutton = addbutton(idlabelfont, uitext(ui::textlabelfont));
  end();
  addbuttons();

  oncommand(colourbutton, [this] {
    // The colour chooser with the program's shared custom colours, as every colour choice.
    std::uint32_t rgb = static_cast<std::uint32_t>(textlabel_colour) & 0xFFFFFFu;
    // A cancelled chooser leaves the colour and swatch as they were. An accepted colour goes
    // straight into the shared variable, so it stays even if this dialog is then cancelled.
    if (!windowservices.choosecolour(this, rgb)) return;
    textlabel_colour = static_cast<std::int32_t>(rgb);
    showswatch();
  });
  oncommand(fontbutton, [this] {
    QFont font = logfonttoqfont(annotationfont);
    if (!windowservices.choosefont(this, font)) return;
    annotationfont = qfonttologfont(font);
    // Marks the font as chosen, so that setupwindow does not replace it with the application's
    // font next time.
    annotationfontset = true;
    edit->setFont(logfonttoqfont(annotationfont));
  });
  oncommand(idok, [this] {
    const std::string text = tocp1252(edit->toPlainText());
    const int mode = horizonmode->isChecked() ? labelmode_horizon
                     : screenmode->isChecked() ? labelmode_screen
                                               : labelmode_sky;
    QWidget* chart = parentWidget();
    // The label starts at the chart's centre (for a screen label: the centre pixel) and follows the pointer.
    T3fvector position = viewdirection;
    // The starting position must be in the frame of the chosen mode: sky labels use the view
    // direction as it is, horizon labels the direction turned by horizonmatrix, screen labels
    // pixels. A chart of 1024 by 768 gives (512, 384, 0).
    if (mode == labelmode_horizon) position = horizonmatrix * viewdirection;
    if (mode == labelmode_screen)
      position = chart ? T3fvector(static_cast<float>(chart->width() / 2), static_cast<float>(chart->height() / 2), 0)
                       : T3fvector(0, 0, 0);
    addtextlabel(mode, static_cast<std::uint32_t>(textlabel_colour), text, annotationfont, position);
    // The earlier popup closes quietly; its finish would call endtextlabelplacement, which names
    // no label and so could act on the new one.
    closelabelpopup();
    // The parent is the chart and not this dialog, because the popup must outlive the dialog.
    labelpopup = new TPlacementPopup(chart, 4040, uitext(ui::textlabelpopuptitle),
                                     uitext(ui::textlabelpopuptext), Tplacement::textlabel);
    labelpopup->Create();
    redrawchart(chart);
  });
}

void TTextlabelDialog::showswatch() {
  QPixmap swatch(24, 12);
  // The low 24 bits are read as red, green, blue: 0xFF8000 gives red 255, green 128, blue 0.
  swatch.fill(QColor::fromRgb(static_cast<QRgb>(textlabel_colour) & 0xFFFFFF));
  colourbutton->setIcon(QIcon(swatch));
}

// Colour and font carry over from one opening to the next, while the mode starts at sky each time.
void TTextlabelDialog::setupwindow() {
  if (!annotationfontset) {
    annotationfont = qfonttologfont(QApplication::font());
    annotationfontset = true;
  }
  edit->setFont(logfonttoqfont(annotationfont));
  showswatch();
  skymode->setChecked(true);
}

int runtextlabeldialog(QWidget* chart) {
  TTextlabelDialog dialog(chart);
  return dialog.Execute();
}

// ---- The annotation chooser ------------------------------------------------------------------------------------------

std::uint32_t annotationchoice = annotationnone;

TSelectAnnotationDialog::TSelectAnnotationDialog(QWidget* parent, int resourceid, std::uint32_t mask)
    : THelpDialog(parent, resourceid), mask(mask) {
  // Resource 4057 selects the wording for moving a field; any other id gets the wording for
  // deletion.
  const bool move = resourceid == 4057;
  setWindowTitle(uitext(move ? ui::movefieldtitle : ui::deleteannotationtitle));
  addstatic(idchooserprompt, uitext(move ? ui::movefieldprompt : ui::deleteannotationprompt));
  list = addlist(idannotationlist);
  list->setSortingEnabled(true);
  list->setMinimumSize(360, 180);
  addbuttons(false);
  // A code holds the index in the bits of annotationindexmask and the kind in the rest. Selecting
  // a field highlights it on the chart; another kind, or no selection, sets -1 and removes the
  // highlight. annotationnone is tested first so that its bits are not taken for a kind.
  onchange(list, [this] {
    const std::uint32_t code = selectedcode();
    fieldsofview.highlighted = code != annotationnone && (code & ~annotationindexmask) == annotationkind_field
                                   ? static_cast<int>(code & annotationindexmask)
                                   : -1;
    redrawchart(parentWidget());
  });
  oncommand(idok, [this] {
    annotationchoice = selectedcode();
    unhighlight();
  });
  // Cancel stores the selection too, so annotationchoice alone does not show acceptance; callers
  // test the result of Execute.
  oncommand(idcancel, [this] {
    annotationchoice = selectedcode();
    unhighlight();
  });
}

void TSelectAnnotationDialog::setupwindow() {
  for (const Tannotationentry& e : annotationentries(mask)) {
    auto* item = new QListWidgetItem(fromcp1252(e.text));
    // The list sorts its rows by text, so a row number says nothing about the annotation; the code
    // travels with the item instead.
    item->setData(Qt::UserRole, static_cast<qulonglong>(e.code));
    list->addItem(item);
  }
  // Nothing is preselected, so OK without a click yields annotationnone.
  list->setCurrentRow(-1);
  list->clearSelection();
}

std::uint32_t TSelectAnnotationDialog::selectedcode() const {
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) return annotationnone;
  return static_cast<std::uint32_t>(selected.front()->data(Qt::UserRole).toULongLong());
}

void TSelectAnnotationDialog::unhighlight() {
  fieldsofview.highlighted = -1;
  redrawchart(parentWidget());
}

// The close box runs neither command handler above by itself, so the highlight is removed here
// before the base class handles the event.
void TSelectAnnotationDialog::closeEvent(QCloseEvent* event) {
  unhighlight();
  THelpDialog::closeEvent(event);
}

void deleteannotationcommand(QWidget* chart) {
  TSelectAnnotationDialog dialog(chart, 4056, annotationkinds_all);
  if (dialog.Execute() != idok) return;
  deleteannotation(annotationchoice);
  redrawchart(chart);
}

void movefieldcommand(QWidget* chart) {
  // One field is placed at a time: while a placement is running the command does nothing.
  if (fieldsofview.placing >= 0) return;
  TSelectAnnotationDialog dialog(chart, 4057, annotationkind_field);
  if (dialog.Execute() != idok) return;
  // The popup opens only if the field was really taken up; the chart is redrawn either way.
  if (takeupfield(annotationchoice)) openfieldpopup(chart);
  redrawchart(chart);
}
