// The find-object dialog (see tools/windows/findobjectdialog.h).
#include "tools/windows/findobjectdialog.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "chart/view/display.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/orbits.h"
#include "widgets/typeahead.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"
#include "sky/designations.h"
#include "sky/find.h"
#include "sky/indexfiles.h"
#include "tools/findobject.h"
#include "tools/objectdata.h"
#include "widgets/chartwindow.h"
#include "widgets/windowservices.h"

namespace {

constexpr int id_designation = 101;
constexpr int id_flamsteed = 102;
constexpr int id_letters = 501;
constexpr int id_constellations = 502;
constexpr int id_names = 503;
constexpr int id_minorbodies = 504;
// The prefix buttons of the catalogue numbers.
constexpr int id_prefixes[TSearchObjectDialog::prefixcount] = {601, 602, 603, 604, 605, 606, 607, 608, 609};
// The modes' radio buttons.
constexpr int id_propernamemode = 701, id_bayermode = 702, id_flamsteedmode = 703, id_starnumbermode = 704,
              id_constellationmode = 705, id_bodymode = 706, id_asteroidmode = 707, id_cometmode = 708,
              id_deepskynamemode = 709, id_messiermode = 710, id_deepskynumbermode = 711, id_satellitemode = 712,
              id_latinconstellationmode = 713;
// The same in the order of Tmode.
constexpr int id_modes[TSearchObjectDialog::modecount] = {
    id_propernamemode, id_bayermode, id_flamsteedmode, id_starnumbermode, id_constellationmode,
    id_bodymode, id_asteroidmode, id_cometmode, id_deepskynamemode, id_messiermode,
    id_deepskynumbermode, id_satellitemode, id_latinconstellationmode};
constexpr int id_hint = 801;
// The field is given this limit, and search cuts the text to it again before looking the number
// up.
constexpr int designationmax = 255;
constexpr int prefixmax = 63;

// The Flamsteed number: digits only while typing (at most three), checked against 0..160 when the search starts;
// a number out of range, or a text that is not a number (set into the field another way), is refused with a
// message. The empty field reads as 0 (no star has it).
class TFlamsteedValidator : public TMyIntRangeValidator {
 public:
  TFlamsteedValidator() : TMyIntRangeValidator(0, flamsteedmax, ui::find_flamsteedrange, ui::errorcaption) {}
  // The empty text passes, since all_of over no characters is true. So does "999", because the
  // range is left to isvalid.
  bool isvalidinput(const std::string& text) const override {
    return text.size() <= 3 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  // The digits test comes first, so "-5" or "12a" is refused before the base class looks at the
  // range, while "161" passes the digits test and is left to the range test.
  bool isvalid(const std::string& text) const override {
    return isvalidinput(text) && TMyIntRangeValidator::isvalid(text);
  }

 private:
  // Three digits are enough for this limit; a limit above 999 would also need the length test in
  // isvalidinput changed.
  static constexpr long flamsteedmax = 160;
};

// The values index modes, id_modes and modecaptions, so a mode added or moved here must be added
// or moved in both tables and counted in modecount.
enum Tmode {
  mode_propername = 0, mode_bayer, mode_flamsteed, mode_starnumber, mode_constellation, mode_body, mode_asteroid,
  mode_comet, mode_deepskyname, mode_messier, mode_deepskynumber, mode_satellite, mode_latinconstellation,
};

// In the order of Tmode; the constructor reads these as UTF-8, unlike the Windows-1252 names that
// go through fromcp1252.
const char* const modecaptions[TSearchObjectDialog::modecount] = {
    "Stella con nome proprio", "Stella con lettera di Bayer", "Stella con numero di Flamsteed",
    "Stella con numero di catalogo", "Costellazione", "Pianeta", "Asteroide", "Cometa", "Oggetto con nome proprio",
    "Oggetto di Messier", "Oggetto con numero di catalogo", "Satellite artificiale", "Costellazione (nome latino)"};

// Items sorted as a sorted list box sorts them: without regard to case.
using Titems = std::vector<std::pair<QString, int>>;
// Each value travels with its text, so after sorting the row no longer tells which table entry an
// item stands for. Names that differ only in case keep their table order.
void sortitems(Titems& items) {
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
}

// The names of the name tables (modes 0 and 8) in the order the lists show them; the item value is the index.
std::vector<Tnamedobject>& nameditems(bool deepsky) {
  // The tables are static, so they outlive a dialog and are shared by its successors. refreshmode
  // refills the one it needs and search then indexes it with the value kept in the chosen item.
  static std::vector<Tnamedobject> stars, objects;
  return deepsky ? objects : stars;
}

}  // namespace

// Builds the controls of all modes once. Which of them are seen is settled by refreshmode, which
// setupwindow runs for the first mode and the radio buttons run after that.
TSearchObjectDialog::TSearchObjectDialog(QWidget* parent) : THelpDialog(parent, 4018) {
  setWindowTitle(QStringLiteral("Punta oggetto"));
  row();
  column();
  // The index of a radio button is its mode number; refreshmode and choosemode rely on this.
  for (int m = 0; m < modecount; ++m) modes[m] = addradio(id_modes[m], QString::fromUtf8(modecaptions[m]));
  stretch();
  end();
  column();
  hint = addstatic(id_hint, QString());
  hint->setWordWrap(true);
  hint->setMinimumWidth(300);
  auto* grid = new QGridLayout;
  currentbox()->addLayout(grid);
  for (int k = 0; k < prefixcount; ++k) {
    auto* b = new QPushButton(this);
    // A push button in a dialog is auto-default in Qt, so without this Enter could press a prefix
    // button instead of OK.
    b->setAutoDefault(false);
    bind(id_prefixes[k], b);
    // Three buttons to a row: k = 5 goes to row 1, column 2.
    grid->addWidget(b, k / 3, k % 3);
    prefixes[k] = b;
  }
  designation = addedit(id_designation);
  designation->setMaxLength(designationmax);
  flamsteed = addedit(id_flamsteed);
  // Letters and constellations share a row because the Bayer mode needs a choice from both.
  row();
  letters = addcontrol(id_letters, new TIncrementalListBox(this));
  constellations = addcontrol(id_constellations, new TIncrementalListBox(this));
  end();
  names = addcontrol(id_names, new TIncrementalListBox(this));
  minorbodies = addcontrol(id_minorbodies, new TIncrementalListBox(this));
  stretch();
  end();
  end();
  addbuttons();
  for (TIncrementalListBox* list : {letters, constellations, names, minorbodies}) {
    list->setMinimumHeight(220);
    // A double click takes the same path as OK, so it runs the search and the dialog stays open
    // when search returns false.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { command(idok); });
  }
  // The letter list as wide as its longest name ("omicron") beside its scroll bar.
  int widest = 0;
  for (const std::string& letter : bayerletteritems())
    widest = std::max(widest, letters->fontMetrics().horizontalAdvance(fromcp1252(letter)));
  // The text width plus the scroll bar, the frame on both sides and 16 pixels of margin: a name 50
  // wide with a bar of 17 and a frame of 1 gives 50 + 17 + 2 + 16 = 85.
  letters->setFixedWidth(widest + letters->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                         2 * letters->frameWidth() + 16);
  letters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (QRadioButton* button : modes) oncommand(button, [this] { refreshmode(); });
  // The pointer is captured by value, since the loop variable is gone by the time the button is
  // pressed.
  for (QPushButton* prefix : prefixes) oncommand(prefix, [this, prefix] { insertprefix(prefix); });
}

// The list whose chosen item gives search its value. In the Bayer mode that is the constellation,
// and search reads the letter separately; the two number modes use typed text and have no list.
TIncrementalListBox* TSearchObjectDialog::listofmode(int mode) const {
  switch (mode) {
    case mode_bayer: case mode_flamsteed: return constellations;
    case mode_asteroid: case mode_comet: return minorbodies;
    case mode_starnumber: case mode_deepskynumber: return nullptr;
    default: return names;
  }
}

void TSearchObjectDialog::setupwindow() {
  // No mode has this value, so refreshmode cannot take its early return and does fill the controls
  // for mode 0.
  mode_ = -1;
  setcheck(modes[0], 1);
  refreshmode();
}

void TSearchObjectDialog::choosemode(int mode) {
  // A click rather than a plain check, so that the button's command runs and refreshmode follows.
  // A mode out of range is ignored.
  if (mode >= 0 && mode < modecount) modes[static_cast<std::size_t>(mode)]->click();
}

// Finds the checked radio button, puts all controls back to hidden and empty, then fills and shows
// those of the new mode. Each item gets the value that search will read for that mode.
void TSearchObjectDialog::refreshmode() {
  int chosen = -1;
  for (int m = 0; m < modecount; ++m)
    if (checkstate(modes[m]) == 1) {
      chosen = m;
      break;
    }
  // Choosing the current mode again changes nothing, so the selection and the typed text survive.
  if (chosen < 0 || chosen == mode_) return;
  mode_ = chosen;
  const auto quiet = live.quiet();

  // Everything hidden and emptied.
  for (TIncrementalListBox* list : {letters, constellations, names, minorbodies}) {
    // fill only appends, so items left here would be mixed with those of the new mode.
    list->clear();
    list->ResetSearch();
    list->hide();
  }
  for (TEdit* edit : {designation, flamsteed}) {
    // The validator goes before the text is cleared; only the Flamsteed mode sets one again.
    edit->setinputvalidator(nullptr);
    edit->clear();
    edit->hide();
  }
  hint->hide();
  for (QPushButton* prefix : prefixes) prefix->hide();

  // Stores each value under Qt::UserRole and selects the first row, so OK works without a choice.
  // An empty list keeps row -1, which search refuses.
  const auto fill = [](TIncrementalListBox* list, const Titems& items) {
    for (const auto& [text, value] : items) {
      // Constructing the item with the list as parent appends it and makes the list its owner.
      auto* item = new QListWidgetItem(text, list);
      item->setData(Qt::UserRole, value);
    }
    list->show();
    if (list->count() > 0) list->setCurrentRow(0);
  };
  // The genitives stay in table order, unsorted, with the constellation's index 0..87 as the
  // value.
  const auto genitives = [] {
    Titems items;
    for (int c = 0; c < 88; ++c) items.emplace_back(uitext(ui::constellationgenitives + c), c);
    return items;
  };
  Titems items;
  switch (mode_) {
    case mode_propername:
    case mode_deepskyname: {
      std::vector<Tnamedobject>& named = nameditems(mode_ == mode_deepskyname);
      // Refilled on each entry into the mode, and through the reference, so that the values stored
      // below match the table search will index.
      named = namedobjects(mode_ == mode_deepskyname);
      for (std::size_t i = 0; i < named.size(); ++i) items.emplace_back(fromcp1252(named[i].name), static_cast<int>(i));
      // The entry at index 5 may move to row 0, but its item still carries 5.
      sortitems(items);
      fill(names, items);
      break;
    }
    case mode_bayer: {
      const std::vector<std::string> bayer = bayerletteritems();
      for (std::size_t i = 0; i < bayer.size(); ++i) items.emplace_back(fromcp1252(bayer[i]), static_cast<int>(i));
      // The letters must stay unsorted: search hands the row, not the stored value, to
      // bayerlettercode.
      fill(letters, items);
      fill(constellations, genitives());
      break;
    }
    case mode_flamsteed:
      fill(constellations, genitives());
      flamsteed->setinputvalidator(new TFlamsteedValidator);
      flamsteed->show();
      break;
    case mode_starnumber:
    case mode_deepskynumber: {
      const bool star = mode_ == mode_starnumber;
      hint->setText(uitext(star ? ui::find_starhint : ui::find_deepskyhint));
      hint->show();
      for (int k = 0; k < prefixcount; ++k) {
        QPushButton* b = prefixes[static_cast<std::size_t>(k)];
        b->setText(uitext((star ? ui::find_starprefixes : ui::find_deepskyprefixes) + k));
        b->show();
      }
      designation->show();
      break;
    }
    case mode_constellation:
    case mode_latinconstellation: {
      const Tuitext texts = mode_ == mode_constellation ? ui::constellationitaliannames : ui::constellationlatinnames;
      for (int c = 0; c < 88; ++c) items.emplace_back(uitext(texts + c), c);
      sortitems(items);
      fill(names, items);
      break;
    }
    case mode_body:
      // The value is the body number that search passes to Object::body, not the position in the
      // list.
      for (const Tplanetlistentry& e : planetlistorder) items.emplace_back(fromcp1252(planetlisttext(e)), e.body);
      fill(names, items);
      break;
    case mode_asteroid:
    case mode_comet: {
      const bool comet = mode_ == mode_comet;
      Tminorbodylist& list = comet ? cometlist : asteroidlist;
      // Computed for the chart's clock only when the list is still empty; records already there
      // are used as they are.
      if (list.records.empty()) comet ? calccomets(currentjd) : calcasteroids(currentjd);
      for (std::size_t i = 0; i < list.records.size(); ++i) {
        const Tminorbody& b = list.records[i];
        // A body with number 4 is listed under "4"; one whose number is 0 is listed under its
        // designation.
        const std::string number = b.number > 0 ? std::to_string(b.number) : std::string(b.designation);
        items.emplace_back(fromcp1252(minorbodyname(number, b.name)), static_cast<int>(i));
      }
      fill(minorbodies, items);
      break;
    }
    case mode_messier:
      // The value is the Messier number itself, which search looks up in the Messier index.
      for (const Tmessieritem& m : messierlist()) items.emplace_back(fromcp1252(m.text), m.number);
      fill(names, items);
      break;
    case mode_satellite:
      ensuresatellites();
      // The pointer is tested as well as the count, so without a satellite table the list stays
      // empty and search refuses to start.
      for (int i = 0; i < satellitecount && satellitelist; ++i)
        items.emplace_back(fromcp1252(satellitelist[i].name), i);
      sortitems(items);
      fill(names, items);
      break;
    default:
      break;
  }
}

// Replaces whatever was typed and leaves the cursor behind the prefix, ready for the number. With
// this focus reason QLineEdit does not select its text, as it would on Tab, so the next key does
// not overwrite the prefix.
void TSearchObjectDialog::insertprefix(const QPushButton* button) {
  const QString prefix = button->text().left(prefixmax);
  designation->setText(prefix);
  designation->setFocus(Qt::OtherFocusReason);
  designation->setCursorPosition(static_cast<int>(prefix.size()));
}

// found_ is set only once the chart has accepted the object, so after a refusal it keeps its
// earlier value. search empties it at the start.
bool TSearchObjectDialog::centre(const Tfound& found) {
  if (!chartwindow().centrefound(found)) return false;
  found_ = found;
  chartchanged();
  return true;
}

// A missing index file takes precedence over "not found", since the object may well exist then.
// The flag is cleared once read, so that it does not colour a later message.
void TSearchObjectDialog::notfound(bool deepsky) {
  const bool filemissing = catalogindexmissing != 0;
  catalogindexmissing = 0;
  const Tuitext text = filemissing ? ui::find_indexmissing : deepsky ? ui::find_noobject : ui::find_nostar;
  windowservices.notice(this, uistring(text), "Messaggio");
}

// Returns false to keep OK from going further: a refused number, no selection, or a satellite
// search that has already closed the dialog itself. A search that finds nothing shows its message
// and still returns true.
bool TSearchObjectDialog::search() {
  found_ = {};
  // The Flamsteed number is checked first: a refused number keeps the dialog open, nothing searched.
  if (mode_ == mode_flamsteed && !validateall()) return false;
  TIncrementalListBox* list = listofmode(mode_);
  // Only the number modes pass without a selected row; they have no list and leave value at 0.
  if (list && list->currentRow() < 0) return false;
  if (mode_ == mode_bayer && letters->currentRow() < 0) return false;
  const int value = list ? list->currentItem()->data(Qt::UserRole).toInt() : 0;
  // Cleared before the lookups, so that notfound reports only a file missed by this search.
  catalogindexmissing = 0;
  TWaitCursor wait;
  Tfound found;
  bool done = false;
  bool deepsky = false;
  switch (mode_) {
    case mode_propername:
    case mode_deepskyname: {
      deepsky = mode_ == mode_deepskyname;
      const std::vector<Tnamedobject>& named = nameditems(deepsky);
      // The order matters: the index is checked before the table is read, and centre is reached
      // only when the lookup has filled found.
      done = value >= 0 && static_cast<std::size_t>(value) < named.size() &&
             findnamedobject(deepsky, named[static_cast<std::size_t>(value)], found) && centre(found);
      break;
    }
    case mode_bayer:
    case mode_flamsteed: {
      const bool bayer = mode_ == mode_bayer;
      // For Bayer the code comes from the letter's row, for Flamsteed from the typed digits: "61"
      // gives 61 and the empty field gives 0.
      const int code = bayer ? bayerlettercode(letters->currentRow())
                             : std::atoi(flamsteed->text().toLatin1().constData());
      // Two steps: constellation and code give a record number in the list file, then the index
      // file turns that number into the object. A negative number means no such star and skips the
      // second step.
      const int n = findlistrecord(bayer ? bayerlistfile : flamsteedlistfile, value, code);
      done = n >= 0 && findindexentry(bayer ? bayerindexfile : flamsteedindexfile, false, n, found) && centre(found);
      break;
    }
    case mode_starnumber:
    case mode_deepskynumber: {
      deepsky = mode_ == mode_deepskynumber;
      const std::string typed = tocp1252(designation->text().left(designationmax));
      done = (deepsky ? finddeepsky(typed, found) : findstar(typed, found)) && centre(found);
      break;
    }
    case mode_constellation:
    case mode_latinconstellation:
      done = findconstellation(value, found) && centre(found);
      break;
    case mode_body:
      // Set before centring, and it stays set even if the chart refuses the body.
      show_planets = 1;
      found.object = Object::body(value);
      done = centre(found);
      break;
    case mode_asteroid:
    case mode_comet: {
      const bool comet = mode_ == mode_comet;
      Tminorbodylist& bodies = comet ? cometlist : asteroidlist;
      // Leaves done false, so the case ends in the notfound message.
      if (value < 0 || static_cast<std::size_t>(value) >= bodies.records.size()) break;
      (comet ? show_comets : show_asteroids) |= 1;
      // The chosen body is marked as shown and a recomputation requested before the chart is asked
      // to centre it.
      bodies.records[static_cast<std::size_t>(value)].shown = 1;
      recompute_requested = 1;
      found.object = comet ? Object::comet(value) : Object::asteroid(value);
      done = centre(found);
      break;
    }
    case mode_messier:
      deepsky = true;
      done = findindexentry(messierindexfile, true, value, found) && centre(found);
      break;
    case mode_satellite: {
      // Every satellite of that exact name, the last one staying in the centre; none: nothing to say.
      const std::string name = tocp1252(list->currentItem()->text());
      bool any = false;
      for (int i = 0; i < satellitecount && satellitelist; ++i) {
        if (name != satellitelist[i].name) continue;
        Tfound one;
        one.object = Object::satellite(i);
        // centre stands on the left of the "or" so that it runs for each match; the other way
        // round, the first success would skip the rest.
        any = centre(one) || any;
      }
      // None centred (a refused one has said why): the dialog ends as cancelled, so that the command that
      // opened it keeps no undo step for a chart that did not move.
      if (!any) {
        // The dialog is closed here with the cancel id, and false then stops command from passing
        // OK on as well.
        closedialog(idcancel);
        return false;
      }
      done = true;
      break;
    }
    default:
      return true;
  }
  if (!done) {
    notfound(deepsky);
    return true;
  }
  // found_ is used, not found, because the satellite mode fills only a local object for each
  // match. Both notices may appear one after the other, and the search still counts as successful.
  if (!objectshownonchart(found_.object))
    windowservices.notice(this, uistring(ui::find_notshown), uistring(ui::find_notshowncaption));
  if (viewbelowhorizon())
    windowservices.notice(this, uistring(ui::find_belowhorizon), uistring(ui::find_belowhorizoncaption));
  return true;
}

// OK reaches the base class only after search has returned true; other ids go straight through.
void TSearchObjectDialog::command(int id) {
  if (id == idok && !search()) return;
  THelpDialog::command(id);
}

// Returns the result of Execute. The dialog lives on the stack, so its found_ is gone on return
// and the effect of a search remains in the chart.
int runfindobject(QWidget* parent) {
  TSearchObjectDialog dialog(parent);
  return dialog.Execute();
}
