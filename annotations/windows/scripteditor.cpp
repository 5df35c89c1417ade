// The script editor (see annotations/windows/scripteditor.h).
#include "annotations/windows/scripteditor.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/base/angletext.h"
#include "annotations/callouts.h"
#include "annotations/script.h"
#include "annotations/scripthost.h"
#include "annotations/scriptplayer.h"
#include "annotations/slideinterpolation.h"
#include "annotations/textlabels.h"
#include "annotations/windows/scriptdialogs.h"
#include "annotations/windows/scriptwindows.h"
#include "chart/view/commandids.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "widgets/uitext.h"
#include "widgets/windowservices.h"

// Runs the modeless dialog that builds and edits a script of slides and their actions. Its two
// lists mirror scriptstate: currentslide is the index of the current slide's NEWDIA line and
// nextaction the insertion point, so selecting a row moves that state and replays the chart.
// Button commands go through flow to one method each. Most record a line at once, while callouts,
// pictures and clips first enter a placement stage that cmok records and cmcancel ends. Editing a
// line loads its values into the dialogs' shared globals, runs the same flow, then removes the old
// line. The pointer below tracks the one open editor and turns null by itself if a parent deletes
// it.
QPointer<TDiaPopup> diapopup;

namespace {

// A sound, picture or clip to open, in the folder of the file dialogs (which it leaves where it was).
bool choosemedia(QWidget* owner, const std::string& filters, const std::string& extension, const std::string& title,
                 std::string& path) {
  // On cancel the caller's path stays untouched and the result is false, so callers must test the
  // result before using the path.
  Tfilechoice choice;
  if (!windowservices.choosefile(owner, windowservices.savefolderrequest(false, title, filters, extension), choice))
    return false;
  path = choice.path;
  return true;
}

// The first DELCALLOUT after the insertion point, within its slide, that names `stored` (the text as the
// script holds it) names `text` instead.
void renamedelcallout(const std::string& stored, const std::string& text) {
  // Called after the edited callout's line is deleted, so nextaction is the line that followed it.
  // Lines before that point belong to earlier moments of the slide and are left alone.
  for (int i = scriptstate.nextaction; i < scriptactioncount(); ++i) {
    std::string& other = scriptactions[static_cast<std::size_t>(i)].text;
    const Tscriptkeyword keyword = scriptkeyword(other);
    // A slide ends at the next NEWDIA. Going further could rename a deletion in another slide that
    // happens to name the same text.
    if (keyword == Tscriptkeyword::newdia) break;
    if (keyword != Tscriptkeyword::delcallout) continue;
    const std::size_t space = other.find(' ');
    // A line without a space has no text and compares as empty, so it matches an empty stored
    // text.
    const std::string rest = space == std::string::npos ? std::string() : other.substr(space + 1);
    // Both sides are in the script's stored form here; the new text is plain and is encoded when
    // the line is rewritten below.
    if (rest != stored) continue;
    other = "DELCALLOUT " + encodescripttext(text);
    break;
  }
}

// The controls' ids (their names for tests and help pages); the buttons' ids are also their commands.
enum : int {
  idnewslide = 601,
  idaddcallout = 602,
  idmovie = 603,
  idpause = 604,
  iddeleteaction = 605,
  iddeleteslide = 608,
  idinterpolate = 609,
  idsound = 610,
  idpicture = 611,
  iddelcallout = 612,
  idreplacesituation = 613,
  idjump = 614,
  idclip = 615,
  idactionlist = 501,
  idslidelist = 502,
  idtitle = 101,
  idhint = 801,
  idseparator = 802,
};

// Every button but "Fissa nuova diapositiva" and "Cancella azione" needs a current slide.
bool needsslide(int id) { return id != idnewslide && id != iddeleteaction; }
// Counted in bytes of Windows-1252 text, where one character is one byte; committitle cuts longer
// titles to this length.
constexpr std::size_t maxtitle = 511;

// A medium the user chose: a regular file that opens (a FIFO or a device is not waited on).
bool canopen(const std::string& path) {
  // The file is opened just to learn whether it can be, and closed at once; the script line holds
  // its path.
  std::FILE* file = openregularfile(path);
  if (file) std::fclose(file);
  return file != nullptr;
}

// Field i of a split script line read as hexadecimal. A missing field or one that does not start
// with a hexadecimal number gives 0, so short lines need no checks in the caller.
std::uint32_t hexword(const std::vector<std::string>& f, std::size_t i) {
  return i < f.size() ? static_cast<std::uint32_t>(std::strtoul(f[i].c_str(), nullptr, 16)) : 0;
}


// Bounds the texts taken from a script line before they go into the dialogs' globals, since a line
// can hold a field of any length.
std::string cut255(std::string text) {
  if (text.size() > 255) text.resize(255);
  return text;
}

int actionindex() { return scriptstate.nextaction; }

}  // namespace

// ---- The lists and the title edit ------------------------------------------------------------------------------------

TDiaListBox::TDiaListBox(TDiaPopup* editor, bool slides) : QListWidget(editor), editor(editor), slides(slides) {}

// The list handles its own Enter and clipboard keys and calls the editor for them. The flag slides
// picks the meaning: Enter edits a title in the slide list and an action in the action list.
void TDiaListBox::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const int key = event->key();
  // Enter with Ctrl or Shift is not an edit and goes on to the base class.
  const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && !ctrl && !shift;
  const bool copy = (ctrl && key == Qt::Key_C) || (ctrl && key == Qt::Key_Insert);
  const bool cut = (ctrl && key == Qt::Key_X) || (shift && key == Qt::Key_Delete);
  const bool paste = (ctrl && key == Qt::Key_V) || (shift && key == Qt::Key_Insert);
  if (enter) {
    if (slides)
      editor->starttitleedit();
    else
      editor->editscriptaction();
  } else if (copy) {
    if (slides)
      editor->copyslide();
    else
      editor->copyaction();
  } else if (cut) {
    // The slide list has no cut. The key is still accepted, so it does nothing there.
    if (!slides) editor->cutaction();
  } else if (paste) {
    if (slides)
      editor->pasteslide();
    else
      editor->pasteaction();
  } else {
    QListWidget::keyPressEvent(event);
    return;
  }
  // Accepting stops the key here. An ignored Enter would travel up to the dialog, where it presses
  // the default OK button.
  event->accept();
}

TReturnEdit::TReturnEdit(TDiaPopup* editor, QWidget* parent) : QLineEdit(parent), editor(editor) {}

void TReturnEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Moving the focus to the slide list fires focusOutEvent, which commits and hides the edit.
    // The visibility test on the next line then commits only if that has not happened, so the
    // title is stored once.
    editor->focusslides();
    if (isVisible()) editor->committitle();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TReturnEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Leaving the edit by mouse or Tab keeps the typed title. The visibility test skips focus
  // changes that come after the edit was hidden.
  if (isVisible()) editor->committitle();
}

// ---- The editor ---------------------------------------------------------------------------------------------------

TDiaPopup::TDiaPopup(QWidget* parent) : THelpDialog(parent, 4042) {
  setWindowTitle(QStringLiteral("Creazione script"));
  setModal(false);
  row();
  const std::pair<int, const char*> toprow[] = {{idnewslide, "Fissa nuova &diapositiva"},
                                                {idreplacesituation, "Sostituisci situazione iniziale"},
                                                {iddeleteslide, "Cancella diapositiva"}};
  // Buttons entered in this map are the ones command sends to flow and placementlayout hides
  // during a placement. OK, Cancel and Help are not in it, so OK stays available to confirm a
  // position.
  for (const auto& [id, text] : toprow) buttons[id] = addbutton(id, QString::fromUtf8(text));
  end();
  slides = addcontrol(idslidelist, new TDiaListBox(this, true));
  slides->setMinimumSize(420, 120);
  title = addcontrol(idtitle, new TReturnEdit(this, this));
  title->hide();
  separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  addcontrol(idseparator, separator);
  hintlabel = addstatic(idhint, QString());
  hintlabel->setWordWrap(true);
  hintlabel->hide();
  auto* grid = new QGridLayout;
  currentbox()->addLayout(grid);
  const std::pair<int, const char*> gridbuttons[] = {
      {idaddcallout, "Aggiungi &testo"},         {iddelcallout, "Ca&ncella testo"},
      {idmovie, "Avvia un &film da questo punto"}, {idinterpolate, "&Interpola con prossima dia"},
      {idsound, "Suona un file &WAV o MP3"},     {idpicture, "Mostra immagine &JPG"},
      {idclip, "Avvia un filmato &AVI"},         {idpause, "Inserisci &pausa"},
      {idjump, "Inserisci &salto"},              {iddeleteaction, "Cancella azione"}};
  int at = 0;
  for (const auto& [id, text] : gridbuttons) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    bind(id, b);
    buttons[id] = b;
    // Fills two columns row by row: the fifth button has at = 4 and lands in row 2, column 0.
    grid->addWidget(b, at / 2, at % 2);
    ++at;
  }
  actions = addcontrol(idactionlist, new TDiaListBox(this, false));
  actions->setMinimumSize(420, 140);
  row();
  stretch();
  cancelbutton = addbutton(idcancel, QStringLiteral("Annulla"));
  // Cancel is hidden until placementlayout shows it for a placement.
  cancelbutton->hide();
  QPushButton* ok = addbutton(idok, QStringLiteral("OK"));
  ok->setDefault(true);
  helpbutton = addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  // In a dialog Qt makes push buttons auto-default, so a focused one would take Enter from OK.
  // Switching this off leaves OK as the default button.
  for (const auto& [id, button] : buttons) button->setAutoDefault(false);
  cancelbutton->setAutoDefault(false);
  helpbutton->setAutoDefault(false);
  onchange(actions, [this] { actionselected(); });
  onchange(slides, [this] { slideselected(); });
  connect(actions, &QListWidget::itemDoubleClicked, this, [this] { editscriptaction(); });
  connect(slides, &QListWidget::itemDoubleClicked, this, [this] { starttitleedit(); });
}

QPushButton* TDiaPopup::newslidebutton() const { return buttons.at(idnewslide); }
QPushButton* TDiaPopup::addcalloutbutton() const { return buttons.at(idaddcallout); }
QPushButton* TDiaPopup::deleteactionbutton() const { return buttons.at(iddeleteaction); }

std::vector<QPushButton*> TDiaPopup::recordingbuttons() const {
  std::vector<QPushButton*> out;
  for (const auto& [id, button] : buttons)
    if (id != idnewslide && id != idaddcallout && id != iddeleteaction) out.push_back(button);
  return out;
}

TDiaPopup::~TDiaPopup() {
  // closeeditor has already done this work when it set closed. The child widgets still exist at
  // this point, as they are destroyed later by the base class, so removeplacedcallout may change
  // the layout.
  if (!closed) {
    // Deleted while open: what closing does, without the window.
    if (placingcallout()) removeplacedcallout();
    if (diaplacement.clipformid > 0 ) scripthost().placeclipform(-1);
    diaplacement.clipplacing = false;
    diaplacement.clipformid = -1;
    clearcallouts();
    scripthost().closemedia();
  }
}

void TDiaPopup::setupwindow() {
  closed = false;
  refreshactionlist();
  refreshslidelist();
}

void TDiaPopup::replay() { replayslide(); }

void TDiaPopup::updatecaption() {
  scripthost().updatecaption();
}

void TDiaPopup::refreshactionlist() {
  // Held for the whole refill, because clearing the list and setting its row change the selection,
  // and actionselected would answer by moving nextaction and replaying.
  const auto quiet = live.quiet();
  const int c = currentslidenumber();
  for (const auto& [id, button] : buttons)
    if (needsslide(id)) button->setEnabled(c >= 0);
  buttons[idnewslide]->setEnabled(true);
  QListWidget* list = actions;
  list->clear();
  // Row k of this list is script line currentslide + 1 + k. The other methods rely on this
  // mapping, so nothing may be inserted above the first action.
  const int first = scriptstate.currentslide + 1;
  for (int i = first; i >= 0 && i < scriptactioncount() && !isnewdia(scriptactions[static_cast<std::size_t>(i)]); ++i)
    list->addItem(fromcp1252(describescriptaction(scriptactions[static_cast<std::size_t>(i)])));
  list->addItem(uitext(ui::slideenditem));
  // The same mapping backwards: with currentslide 4 and nextaction 6, k is 1, the second row. An
  // insertion point outside the slide selects no row.
  const int k = scriptstate.nextaction - scriptstate.currentslide - 1;
  if (k >= 0 && k < list->count()) {
    list->setCurrentRow(k);
  } else {
    list->setCurrentRow(-1);
  }
  // The last row is the end-of-slide item, which stands for no action and cannot be deleted.
  buttons[iddeleteaction]->setEnabled(k >= 0 && k < list->count() - 1);
}

void TDiaPopup::refreshslidelist() {
  const auto quiet = live.quiet();
  QListWidget* list = slides;
  list->clear();
  // Row 0 is the script's start, so slide s sits in row s and the end item in row slidecount() +
  // 1. slideselected, copyslide and pasteslide read rows this way.
  list->addItem(uitext(ui::scriptstartitem));
  const int n = slidecount();
  for (int s = 1; s <= n; ++s) {
    const int index = slideindex(s);
    char number[16];
    // Pads the number to three places so the titles line up: slide 7 gives two spaces, then "7- ".
    std::snprintf(number, sizeof number, "%3d- ", s);
    const std::string title = index < 0 ? std::string() : describescriptaction(scriptactions[static_cast<std::size_t>(index)]);
    list->addItem(fromcp1252(number + title));
  }
  list->addItem(uitext(ui::scriptenditem));
  const int current = currentslidenumber();
  // With no current slide the start row is selected; the upper bound keeps the row inside the
  // list.
  list->setCurrentRow(current < 1 ? 0 : std::min(current, list->count() - 1));
}

void TDiaPopup::actionselected() {
  TWaitCursor wait;
  QListWidget* list = actions;
  int k = list->currentRow();
  if (k < 0) {
    const auto quiet = live.quiet();
    // A selection that was lost falls back to the first row, quietly, so that this method does not
    // run again for it.
    list->setCurrentRow(0);
    k = 0;
  }
  // With currentslide 4, row 2 gives nextaction 7. The end row gives the line after the slide's
  // last action, so new actions are added at the slide's end.
  scriptstate.nextaction = scriptstate.currentslide + k + 1;
  buttons[iddeleteaction]->setEnabled(k < list->count() - 1);
  replay();
}

void TDiaPopup::slideselected() {
  // Set while the end row is selected again at the bottom of this method, which would otherwise
  // start it anew.
  if (reselecting) return;
  QListWidget* list = slides;
  int s = list->currentRow();
  if (s < 0) {
    const auto quiet = live.quiet();
    list->setCurrentRow(0);
    s = 0;
  }
  const int n = slidecount();
  bool enditem = false;
  // The end item shows the last slide but keeps its own row: with 3 slides, row 4 goes to slide 3
  // and then row 4 is selected again. pasteslide reads that row to tell "after the last slide"
  // from "before the current one".
  if (s > n) {
    s = n;
    enditem = true;
  }
  if (s >= 1 && s <= n) {
    gotoslide(s);
    refreshactionlist();
  } else {
    // The start item is reached by going to the first slide and one step back. The selected row is
    // then taken from the slide number that results, not from the row clicked.
    gotoslide(1);
    previousslide();
    refreshactionlist();
    const auto quiet = live.quiet();
    const int current = currentslidenumber();
    list->setCurrentRow(current < 1 ? 0 : current);
  }
  if (enditem) {
    reselecting = true;
    list->setCurrentRow(s + 1);
    reselecting = false;
  }
}

// ---- Commands --------------------------------------------------------------------------------------------------------

void TDiaPopup::command(int id) {
  if (id == idok) {
    cmok();
    return;
  }
  if (id == idcancel) {
    cmcancel();
    return;
  }
  if (id == idhelp) {
    THelpDialog::command(id);
    return;
  }
  // An id found in the map belongs to an editor button. Its flow's result matters to
  // editscriptaction and is ignored here.
  if (buttons.count(id) != 0) {
    flow(id);
    return;
  }
  THelpDialog::command(id);
}

// True from a flow means for most actions that a line was recorded. For a callout, a picture or a
// clip it means that placement has begun, and the line is written later by cmok. Slide commands,
// jumps and deletion return true whatever the user answered.
bool TDiaPopup::flow(int id) {
  switch (id) {
    case idnewslide:
    case idreplacesituation:
    case iddeleteslide: slideflows(id); return true;
    case idaddcallout: return calloutflow();
    case iddelcallout: return delcalloutflow();
    case idmovie: return movieflow();
    case idpause: return pauseflow();
    case idinterpolate: return interpolationflow();
    case idsound: return soundflow();
    case idpicture: return pictureflow();
    case idclip: return clipflow();
    case idjump: jumpflow(); return true;
    case iddeleteaction: deleteactionflow(); return true;
    default: return false;
  }
}

void TDiaPopup::slideflows(int id) {
  if (id == idnewslide) {
    // The chart is emptied of texts and media before the slide is added, so what the previous
    // slide left on screen does not stay under the new one.
    clearcallouts();
    scripthost().closemedia();
    addslide();
    refreshactionlist();
    refreshslidelist();
    replay();
  } else if (id == idreplacesituation) {
    if (scripthost().askyes(uistring(ui::replacesituationquestion), uistring(ui::savescriptquestioncaption))) {
      clearcallouts();
      scripthost().closemedia();
      // A result of 0 means success, as with the add functions whose result is compared with 0
      // below.
      if (replaceslidesituation() == 0) scripthost().notice(uistring(ui::replacedsituation));
    }
    refreshactionlist();
    refreshslidelist();
  } else {
    if (scripthost().askyes(uistring(ui::deleteslidequestion), uistring(ui::deleteslidecaption))) deleteslide();
    replay();
    refreshactionlist();
    refreshslidelist();
  }
  updatecaption();
}

bool TDiaPopup::calloutflow() {
  TDiaCalloutDialog dialog(this);
  if (dialog.Execute() != idok) return false;
  const Tcalloutdefaults& d = calloutdefaults;
  // The callout starts at a fixed place and is moved during placement. Bit 31 of a colour carries
  // its switch: white with the background on is 0x80FFFFFF, with it off 0x00FFFFFF. The last
  // argument is the kind, 0 for text.
  const int index = addcallout(d.text, &d.font, 100.0, 100.0, 50.0, 50.0, d.textcolour,
                               d.backgroundcolour | (d.backgroundswitch ? 0x80000000u : 0u),
                               d.bordercolour | (d.borderswitch ? 0x80000000u : 0u), 0);
  diaplacement.calloutindex = index;
  // A text is confirmed twice: the first OK fixes the box and clears this flag, the second fixes
  // the anchor and records the line.
  diaplacement.firststage = true;
  placementlayout(true, uistring(ui::placetexthint));
  // The callout now holds the text, so it is cleared for the next use of the dialog. The font must
  // stay in calloutdefaults, because recordplacedcallout reads it from there.
  calloutdefaults.text.clear();
  scripthost().invalidate();
  return true;
}

bool TDiaPopup::delcalloutflow() {
  // Brings the chart to the insertion point first, so the dialog offers the callouts visible at
  // that moment of the script.
  replay();
  TDiaDelCalloutDialog dialog(this);
  bool recorded = false;
  // The index counts in the callouts vector and is checked against its size before use. The script
  // line names the callout by its title, not by this index.
  if (dialog.Execute() == idok && dialog.result() >= 0 && dialog.result() < static_cast<int>(callouts.size()))
    recorded = adddelcalloutaction(callouttitle(callouts[static_cast<std::size_t>(dialog.result())])) == 0;
  refreshactionlist();
  replay();
  return recorded;
}

bool TDiaPopup::movieflow() {
  TDiaAnimationDialog dialog(this);
  bool recorded = false;
  if (dialog.Execute() == idok) {
    const Tmoviedefaults& m = moviedefaults;
    // Deleting the callouts is taken from interpolationchoice because both dialogs share that one
    // setting; the other values are the movie dialog's own.
    recorded = addmovieaction(m.mode == 1, m.steptext, m.waittext, m.durationtext, m.realtime,
                              interpolationchoice.deletecallouts, m.cycle) == 0;
  }
  refreshactionlist();
  replay();
  return recorded;
}

bool TDiaPopup::pauseflow() {
  TDiaPauseDialog dialog(this);
  bool recorded = false;
  if (dialog.Execute() == idok)
    recorded = (pausewaitkey == 1 ? addwaitkeyaction() : addpauseaction(interpolationchoice.durationtext)) == 0;
  replay();
  refreshactionlist();
  return recorded;
}

bool TDiaPopup::interpolationflow() {
  TDiaInterDialog dialog(this);
  bool recorded = false;
  if (dialog.Execute() == idok)
    recorded = addinterpolateaction(interpolationchoice.durationtext, interpolationchoice.kind == 1,
                                    interpolationchoice.deletecallouts) == 0;
  replay();
  refreshactionlist();
  return recorded;
}

bool TDiaPopup::soundflow() {
  std::string path;
  bool recorded = false;
  if (choosemedia(this, uistring(ui::soundfilter), "wav", uistring(ui::soundfiletitle), path)) {
    if (canopen(path))
      recorded = addsoundaction(path) == 0;
    else
      scripthost().notice(uistring(ui::cannotopenfile));
  }
  replay();
  refreshactionlist();
  return recorded;
}

bool TDiaPopup::pictureflow() {
  std::string path;
  if (!choosemedia(this, uistring(ui::picturefilter), "jpg", uistring(ui::picturefiletitle), path))
    return false;
  if (!canopen(path)) {
    scripthost().notice(uistring(ui::cannotopenfile));
    return false;
  }
  // A picture travels as a callout of kind 1 with its path in place of the text, no font and zero
  // colours. One confirmation is enough to record it.
  diaplacement.calloutindex = addcallout(path, nullptr, 100.0, 100.0, 50.0, 50.0, 0, 0, 0, 1);
  diaplacement.firststage = true;
  placementlayout(true, uistring(ui::placepicturehint));
  scripthost().invalidate();
  return true;
}

bool TDiaPopup::clipflow() {
  std::string path;
  if (!choosemedia(this, uistring(ui::clipfilter), "avi", uistring(ui::clipfiletitle), path))
    return false;
  if (!canopen(path)) {
    scripthost().notice(uistring(ui::cannotopenfile));
    return false;
  }
  // Form ids are above 0; a clip that could not be shown is not placed.
  const int id = scripthost().showclipform(path);
  if (id <= 0) return false;
  diaplacement.clipplacing = true;
  diaplacement.clipformid = id;
  scripthost().placeclipform(id);
  placementlayout(true, uistring(ui::placepicturehint));
  scripthost().invalidate();
  return true;
}

void TDiaPopup::jumpflow() {
  char prompt[256];
  // The interface string is itself the format, so every translation must keep one integer
  // conversion for the slide count. A longer prompt is cut to the buffer.
  std::snprintf(prompt, sizeof prompt, uistring(ui::jumpprompt), slidecount());
  std::string text;
  if (windowservices.asktext(this, uistring(ui::jumptitle), prompt, text, 5)) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // Text that does not begin with a number leaves end at its start and is refused. With 5
    // slides, 1 to 5 are accepted, while 0 and 6 bring the notice.
    if (end != text.c_str() && n >= 1 && n <= slidecount())
      addjumpaction(static_cast<int>(n));
    else
      scripthost().notice(uistring(ui::noslide));
  }
  refreshactionlist();
  updatecaption();
}

void TDiaPopup::deleteactionflow() {
  const int position = actionindex();
  if (position >= 0 && position < scriptactioncount()) {
    char question[1024];
    // The question's format must keep one string conversion for the action's description. A long
    // description is cut at 1023 characters in the question alone; the script line is not touched.
    std::snprintf(question, sizeof question, uistring(ui::deleteactionquestion),
                  describescriptaction(scriptactions[static_cast<std::size_t>(position)]).c_str());
    if (scripthost().askyes(question, uistring(ui::deleteactioncaption))) deletescriptaction();
  }
  replay();
  refreshactionlist();
}

void TDiaPopup::placementlayout(bool on, const std::string& hint) {
  placinglayout = on;
  // Code that needs editedline must therefore read it before switching the layout off, as
  // recordplacedcallout does.
  if (!on) editedline = -1;  // a placement ended: no line waits for its replacement any more
  for (const auto& [id, button] : buttons) button->setVisible(!on);
  for (QWidget* w : std::initializer_list<QWidget*>{actions, slides, helpbutton, separator}) w->setVisible(!on);
  if (on) hintlabel->setText(fromcp1252(hint));
  hintlabel->setVisible(on);
  cancelbutton->setVisible(on);
}

void TDiaPopup::removeplacedcallout() {
  // Erasing uses the stored index, so this has to run before the callouts are cleared. The index
  // is reset afterwards and no longer refers to a callout.
  if (placingcallout()) callouts.erase(callouts.begin() + diaplacement.calloutindex);
  diaplacement.firststage = false;
  diaplacement.calloutindex = -1;
  placementlayout(false);
}

void TDiaPopup::recordplacedcallout() {
  // A copy, so the values stay valid whatever deleting and adding lines does to the callouts.
  const Tcallout c = callouts[static_cast<std::size_t>(diaplacement.calloutindex)];
  if (editedline >= 0 && editedline < scriptactioncount()) {
    // The edited line goes now, and the new one takes its place; a DELCALLOUT of the same slide that removed
    // the old text removes the new one.
    scriptstate.nextaction = editedline;
    // Keeps the chart as it is while the old line goes; the replay at the end shows the finished
    // result.
    scriptstate.suppressreplay = true;
    deletescriptaction();
    scriptstate.suppressreplay = false;
    if (c.kind == 0) renamedelcallout(editedstored, c.text);
  }
  // The font comes from calloutdefaults, where the text dialog left it. A picture needs neither a
  // font nor the text and background colours.
  if (c.kind == 0)
    addcalloutaction(c.text, calloutdefaults.font, c.boxx, c.boxy, c.anchorx, c.anchory, c.textcolour,
                     c.backgroundcolour, c.bordercolour);
  else
    addpicturecalloutaction(c.text, c.boxx, c.boxy, c.anchorx, c.anchory, c.bordercolour);
  diaplacement.calloutindex = -1;
  placementlayout(false);
  refreshactionlist();
  replay();
}

void TDiaPopup::cmok() {
  // OK is the default button, so Enter can arrive here while a list or the title edit has the
  // focus. It then acts on that control instead of closing the editor. During a placement this is
  // skipped and Enter confirms the position.
  QWidget* focus = QApplication::focusWidget();
  if (!placinglayout) {
    if (focus == title && title->isVisible()) {
      slides->setFocus();
      committitle();
      return;
    }
    if (focus == slides) {
      starttitleedit();
      return;
    }
    if (focus == actions) {
      editscriptaction();
      return;
    }
  }
  scripthost().invalidate();
  if (placingcallout()) {
    const bool text = callouts[static_cast<std::size_t>(diaplacement.calloutindex)].kind == 0;
    if (diaplacement.firststage) {
      diaplacement.firststage = false;
      // A picture does not return here: its first confirmation goes straight on to recording.
      if (text) return;  // the box is down; the next confirmation fixes the anchor
    }
    recordplacedcallout();
    return;
  }
  if (diaplacement.clipplacing && diaplacement.clipformid > 0) {
    std::string path;
    int x = 0, y = 0;
    // The id is saved before the placement state is reset, because clipformplace still needs it to
    // give the path and position. If that call fails, no line is added and the layout is still
    // restored.
    const int id = diaplacement.clipformid;
    diaplacement.clipplacing = false;
    diaplacement.clipformid = -1;
    scripthost().placeclipform(-1);
    if (scripthost().clipformplace(id, path, x, y)) addaviaction(path, x, y);
    placementlayout(false);
    refreshactionlist();
    replay();
    return;
  }
  if (placinglayout) {
    // What was being placed went away meanwhile (a right click clears the chart's callouts).
    placementlayout(false);
    refreshactionlist();
    replay();
    return;
  }
  closeeditor(idok);
}

void TDiaPopup::cmcancel() {
  scripthost().invalidate();
  // The layout is still in placement but there is no callout or clip to place any more, so Cancel
  // ends the placement and keeps the editor open.
  if (!placingcallout() && placinglayout && !diaplacement.clipplacing) {
    placementlayout(false);
    refreshactionlist();
    replay();
    return;
  }
  // A clip being placed also comes this way: Cancel closes the editor, and closeeditor ends the
  // clip's placement.
  if (!placingcallout()) {
    closeeditor(idcancel);
    return;
  }
  removeplacedcallout();
  refreshactionlist();
  replay();
}

void TDiaPopup::closeeditor(int result) {
  // Must come before clearcallouts, since it erases one callout by its index.
  if (placingcallout()) removeplacedcallout();
  if (diaplacement.clipformid > 0 ) scripthost().placeclipform(-1);
  diaplacement.clipplacing = false;
  diaplacement.clipformid = -1;
  if (placinglayout) placementlayout(false);
  clearcallouts();
  scripthost().closemedia();
  scripthost().invalidate();
  // Tells the destructor that the clean-up is done.
  closed = true;
  closedialog(result);
}

// ---- Editing an action ------------------------------------------------------------------------------------------------

void TDiaPopup::editscriptaction() {
  QListWidget* list = actions;
  const int k = list->currentRow();
  if (k < 0) return;
  // Set even for the end row, so that Enter there moves the insertion point to the slide's end
  // although there is nothing to edit.
  scriptstate.nextaction = scriptstate.currentslide + k + 1;
  if (k >= list->count() - 1) return;
  const int position = scriptstate.nextaction;
  if (position < 0 || position >= scriptactioncount()) return;
  // A copy is needed: the flows below insert into the script, which could leave a reference to the
  // old element dangling.
  const std::string line = scriptactions[static_cast<std::size_t>(position)].text;
  // Deletes the old line (now at the position again), with the chart left as it is when asked.
  const auto deleteold = [](bool suppress) {
    scriptstate.suppressreplay = suppress;
    deletescriptaction();
    scriptstate.suppressreplay = false;
  };
  switch (scriptkeyword(line)) {
    case Tscriptkeyword::movie: {
      const Tmovieline m = readmovieline(line);
      moviedefaults.mode = m.continuous ? 1 : 0;
      moviedefaults.steptext = cut255(m.step);
      moviedefaults.waittext = cut255(m.wait);
      moviedefaults.durationtext = cut255(m.duration);
      moviedefaults.realtime = m.realtime;
      interpolationchoice.deletecallouts = m.deletecallouts;
      // The new line is recorded before the old one goes, so a cancelled dialog or a failed
      // recording leaves the script unchanged. The other kinds that record at once follow the same
      // order.
      if (movieflow()) deleteold(false);
      break;
    }
    case Tscriptkeyword::pause: {
      const std::vector<std::string> f = scriptfields(line, 1);
      pausewaitkey = 0;
      interpolationchoice.durationtext = cut255(f.empty() ? std::string() : f[0]);
      if (pauseflow()) deleteold(false);
      break;
    }
    case Tscriptkeyword::waitkey:
      pausewaitkey = 1;
      if (pauseflow()) deleteold(false);
      break;
    case Tscriptkeyword::callout: {
      // Lines shorter than the builders write read as zeros and an empty text.
      const std::vector<std::string> f = scriptfields(line, 23);
      // Undoes the packing of calloutflow: 0x80FFFFFF gives colour 0xFFFFFF with the switch on.
      // Fields 4 to 6 are the colours, 7 to 21 the 15 font words and 22 the text.
      const std::uint32_t background = hexword(f, 5), border = hexword(f, 6);
      calloutdefaults.textcolour = hexword(f, 4) & 0xFFFFFF;
      calloutdefaults.backgroundcolour = background & 0xFFFFFF;
      calloutdefaults.backgroundswitch = (background & 0x80000000u) != 0;
      calloutdefaults.bordercolour = border & 0xFFFFFF;
      calloutdefaults.borderswitch = (border & 0x80000000u) != 0;
      // The line's font becomes the shared font the dialog shows (the text labels' too).
      for (std::size_t i = 0; i < 15; ++i) calloutdefaults.font.words[i] = hexword(f, 7 + i);
      annotationfont = calloutdefaults.font;
      annotationfontset = true;
      const std::string stored = f.size() > 22 ? f[22] : std::string();
      calloutdefaults.initialtext = decodescripttext(stored);
      if (calloutflow()) {
        // Replaced when the new box is placed (recordplacedcallout), kept when the placement is cancelled.
        editedline = position;
        editedstored = stored;
      }
      // Cleared whether or not the dialog was confirmed, so that a new callout does not open with
      // this text.
      calloutdefaults.initialtext.clear();
      break;
    }
    case Tscriptkeyword::delcallout:
      if (delcalloutflow()) deleteold(true);
      break;
    case Tscriptkeyword::interpolate: {
      const std::vector<std::string> f = scriptfields(line);
      interpolationchoice.durationtext = cut255(f.empty() ? std::string() : f[0]);
      // The third field decides the kind; a line with fewer fields counts as kind 0.
      interpolationchoice.kind = f.size() > 2 && equalsnocase(f[2], "NONLINEAR") ? 1 : 0;
      if (interpolationflow()) deleteold(true);
      break;
    }
    case Tscriptkeyword::startsound:
      if (soundflow()) deleteold(true);
      break;
    case Tscriptkeyword::showjpg:
      if (pictureflow()) editedline = position;  // replaced as a text callout's line is
      break;
    default: break;
  }
  // While something is being placed, a replay would disturb the callout on the chart. cmok or
  // cmcancel refreshes when the placement ends.
  if (!placinglayout) {
    replay();
    refreshactionlist();
  }
}

// ---- Clipboards and titles ----------------------------------------------------------------------------------------------

bool TDiaPopup::onslideaction() {
  // Only an action of the slide (never the next slide's NEWDIA behind "[Fine diapositiva]").
  QListWidget* list = actions;
  const int k = list->currentRow();
  const int position = scriptstate.nextaction;
  if (k < 0 || k >= list->count() - 1 || position < 0 || position >= scriptactioncount()) return false;
  return !isnewdia(scriptactions[static_cast<std::size_t>(position)]);
}

void TDiaPopup::copyaction() {
  if (onslideaction()) scriptstate.actionclipboard = scriptactions[static_cast<std::size_t>(scriptstate.nextaction)].text;
}

void TDiaPopup::cutaction() {
  // On "[Fine diapositiva]" there is nothing to cut (the delete question would name the next slide).
  if (!onslideaction()) return;
  // Copied before the question is asked, so the clipboard holds the action even if the user
  // declines to delete it.
  copyaction();
  deleteactionflow();
}

void TDiaPopup::pasteaction() {
  // Without a slide there is no place for an action, so nothing is pasted before the first one.
  if (scriptstate.actionclipboard.empty() || currentslidenumber() < 1) return;
  insertscriptaction(scriptstate.actionclipboard);
  replay();
  refreshactionlist();
}

void TDiaPopup::copyslide() {
  const int s = slides->currentRow();
  const int n = slidecount();
  if (s < 1 || s > n) return;
  const int from = slideindex(s);
  const int to = s < n ? slideindex(s + 1) : scriptactioncount();
  scriptstate.clipboard.clear();
  for (int i = from; i >= 0 && i < to; ++i) scriptstate.clipboard.push_back(scriptactions[static_cast<std::size_t>(i)].text);
}

void TDiaPopup::pasteslide() {
  if (scriptstate.clipboard.empty()) return;
  const int s = slides->currentRow();
  if (s > slidecount()) {
    int i = std::max(scriptstate.nextaction, 0);
    while (i < scriptactioncount() && !isnewdia(scriptactions[static_cast<std::size_t>(i)])) ++i;
    scriptstate.nextaction = i;
  } else {
    scriptstate.nextaction = std::max(scriptstate.currentslide, 0);
  }
  const int first = scriptstate.nextaction;
  for (const std::string& line : scriptstate.clipboard) insertscriptaction(line);
  // The pasted NEWDIA line becomes the current slide. renumberjumps below needs this, as it takes
  // the number of the pasted slide from it.
  scriptstate.currentslide = first;
  // The slides from the pasted one's place on move on by one, and so do the jumps to them (the pasted
  // slide's own jumps too: they name the slides as they were numbered before).
  if (const int pasted = currentslidenumber(); pasted >= 1) renumberjumps(pasted, 1);
  replay();
  refreshactionlist();
  refreshslidelist();
}

void TDiaPopup::starttitleedit() {
  QListWidget* list = slides;
  const int r = list->currentRow();
  // The start and end rows carry no title.
  if (r < 1 || r > slidecount()) return;
  // Remembered because a click on another row can change the selection before the edit loses the
  // focus and commits.
  editedslide = r;
  QLineEdit* edit = title;
  const QRect item = list->visualItemRect(list->item(r));
  // Row rectangles are in the list viewport's coordinates, while the edit is a child of the
  // dialog, so the corner is converted. The edit covers the row and is 2 pixels taller above and
  // below.
  const QPoint topleft = list->viewport()->mapTo(this, item.topLeft());
  edit->setGeometry(QRect(topleft, item.size()).adjusted(0, -2, 0, 2));
  const int index = slideindex(r);
  edit->setText(fromcp1252(describescriptaction(scriptactions[static_cast<std::size_t>(index)])));
  edit->show();
  edit->raise();
  edit->selectAll();
  edit->deselect();
  edit->end(false);
  edit->setFocus();
}

void TDiaPopup::focusslides() { slides->setFocus(); }

void TDiaPopup::committitle() {
  QLineEdit* edit = title;
  // Hiding the edit and refilling the lists can bring focusOutEvent back here; the flag ends that
  // nested call.
  if (committing || !edit->isVisible()) return;
  committing = true;
  std::string typed = tocp1252(edit->text());
  if (typed.size() > maxtitle) typed.resize(maxtitle);
  const int index = slideindex(editedslide);
  // The slide may be gone by now, in which case the index is negative and the typed title is
  // dropped.
  if (index >= 0) setslidetitle(scriptactions[static_cast<std::size_t>(index)], typed);
  edit->hide();
  refreshactionlist();
  refreshslidelist();
  committing = false;
}

// ---- Opening ------------------------------------------------------------------------------------------------------------

TDiaPopup* openscripteditor(QWidget* parent) {
  // There is one editor at a time; deleting an open one also clears its callouts and media.
  deletescripteditor();
  auto* editor = new TDiaPopup(parent);
  // Closing only hides the dialog. The object lives until the next opening, deletescripteditor or
  // its parent's destruction.
  editor->setAttribute(Qt::WA_DeleteOnClose, false);
  diapopup = editor;
  editor->Create();
  editor->raise();
  editor->activateWindow();
  return editor;
}

// Lets Enter and Escape pressed outside the dialog confirm or cancel a callout or picture
// placement. It returns 0 when it has used the command and the command unchanged otherwise, so
// callers continue with the result.
int calloutplacekey(int command) {
  constexpr int enter = commandid(Tcommand::keyenter), escape = commandid(Tcommand::keyescape);
  if (!placingcallout() || (command != enter && command != escape)) return command;
  if (diapopup) {
    if (command == enter)
      diapopup->cmok();
    else
      diapopup->cmcancel();
  }
  return 0;
}

void deletescripteditor() {
  if (diapopup) delete diapopup.data();
  diapopup = nullptr;
}
