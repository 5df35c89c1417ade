// The manual against the program's windows. Starts the program as its main() does (offscreen, private user
// folders with debugging on so the Debug menu is there, the build's data folder) and, once the first frame is
// on the screen, reads every page source of the help:
// - a page of a dialog (a page with a dialog topic) names in bold only texts its dialog shows: the title, a
//   label, a button, a box, a choice of a list, a tab, a column heading or a tip, of a control that is there (one
//   the dialog creates hidden is not). Each dialog is built here as the
//   program builds it, full and simplified, and asked for its texts;
// - a path "Menu > ... > Item" whose first step is a menu of the main window names menus and items that are
//   there, and a sentence that calls menu items grey ("grigio", "grigia", ... without a condition after it)
//   names only items that are greyed in the main window: the items in bold on a page that is not a dialog's,
//   and the last steps of its paths, or the item a menu page's entry is about; a sentence that calls them grey
//   under a condition this run can tell ("grigia quando i dati sono installati per intero") is checked against it;
//   the page of a menu names the items of that menu;
// - the page of the buttons names each button by its tip and, under it, items of that button's menu;
// - the keys the chart's page gives are keys of the main window.
// Ends the program as the desktop does (SIGTERM). Exit status 0 when every check passed.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "annotations/annotationlist.h"
#include "annotations/windows/annotationwindows.h"
#include "annotations/windows/horizoneditor.h"
#include "annotations/windows/scriptdialogs.h"
#include "annotations/windows/scripteditor.h"
#include "annotations/windows/scriptwindows.h"
#include "annotations/windows/trackdialog.h"
#include "core/base/object.h"
#include "core/solarsystem/bodies.h"
#include "chart/layers/fovframes.h"
#include "eclipses/lunar.h"
#include "eclipses/solar.h"
#include "eclipses/windows/circumstancesdialogs.h"
#include "eclipses/windows/searchdialogs.h"
#include "settings/configuration.h"
#include "settings/windows/advanceddialog.h"
#include "settings/windows/animationdialog.h"
#include "settings/windows/colourdialog.h"
#include "settings/windows/deepskydialog.h"
#include "settings/windows/keysdialog.h"
#include "settings/windows/lightpollutiondialog.h"
#include "settings/windows/locationdialog.h"
#include "settings/windows/optiondialogs.h"
#include "settings/windows/pointtodialogs.h"
#include "settings/windows/projectiondialog.h"
#include "settings/windows/quicklocationpad.h"
#include "settings/windows/refractiondialog.h"
#include "settings/windows/skywindows.h"
#include "settings/windows/stardialog.h"
#include "settings/windows/timedialog.h"
#include "settings/windows/zoomdialog.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/eclipsehost.h"
#include "shell/exportcommands.h"
#include "shell/mainframe.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "telescope/windows/alignment.h"
#include "telescope/windows/fielddialog.h"
#include "telescope/windows/guidestarwindows.h"
#include "telescope/windows/panel.h"
#include "telescope/windows/typedialog.h"
#include "tools/minorbodyforms.h"
#include "tools/windows/almanacwindows.h"
#include "tools/windows/findobjectdialog.h"
#include "tools/windows/hrdiagramwindow.h"
#include "tools/windows/minorbodywindows.h"
#include "tools/windows/objectinfowindow.h"
#include "tools/windows/skyalmanacwindows.h"
#include "widgets/helpdialog.h"
#include "widgets/progress.h"
#include "widgets/toolbar.h"
#include "tests/inprocessrun.h"

namespace {

int failures = 0;
bool checked = false;

void check(bool good, const std::string& what) {
  if (!good) {
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
    ++failures;
  }
}

std::string utf8(const QString& s) { return s.toStdString(); }

// A text as the comparison sees it: no mnemonic marks, no shortcut after a tab, no closing colon or dots, single
// spaces, case folded.
QString normal(QString s) {
  s = s.section('\t', 0, 0);
  s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  s.remove('&');
  s.replace('\x01', '&');
  s = s.simplified();
  for (bool again = true; again;) {
    again = false;
    for (const QString& tail : {QStringLiteral(":"), QStringLiteral("..."), QStringLiteral("\u2026")})
      if (s.endsWith(tail)) {
        s.chop(tail.size());
        s = s.trimmed();
        again = true;
      }
  }
  return s.toCaseFolded();
}

// ---- The pages ------------------------------------------------------------------------------------------------

struct Tpage {
  std::string name;
  QString title;
  QString group;
  std::vector<int> topics;
  std::vector<QString> units;  // paragraphs and list items, as the page builder joins them
};

std::vector<Tpage> readpages(const std::string& folder) {
  std::vector<Tpage> pages;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    Tpage page;
    page.name = path.stem().string();
    std::string line;
    bool header = true;
    QString unit;
    auto flush = [&] {
      if (!unit.trimmed().isEmpty()) page.units.push_back(unit.simplified());
      unit.clear();
    };
    while (std::getline(in, line)) {
      const QString s = QString::fromStdString(line);
      if (header) {
        if (s.trimmed().isEmpty()) {
          header = false;
        } else if (s.startsWith(QStringLiteral("topics:"))) {
          for (const QString& t : s.mid(7).split(' ', Qt::SkipEmptyParts)) page.topics.push_back(t.toInt());
        } else if (s.startsWith(QStringLiteral("title:"))) {
          page.title = s.mid(6).trimmed();
        } else if (s.startsWith(QStringLiteral("group:"))) {
          page.group = s.mid(6).trimmed();
        }
        continue;
      }
      if (s.trimmed().isEmpty()) {
        flush();
      } else if (s.startsWith(QStringLiteral("## ")) || s.startsWith(QStringLiteral("!["))) {
        flush();
        unit = s;
        flush();
      } else if (s.startsWith(QStringLiteral("- "))) {
        flush();
        unit = s;
      } else {
        unit += ' ' + s;
      }
    }
    flush();
    pages.push_back(std::move(page));
  }
  return pages;
}

std::vector<QString> boldphrases(const QString& text) {
  std::vector<QString> out;
  static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
  for (auto it = bold.globalMatch(text); it.hasNext();) out.push_back(it.next().captured(1));
  return out;
}

// A page of a dialog: one of its topics is a dialog's (the template number + 10000).
bool dialogpage(const Tpage& page) {
  for (int t : page.topics)
    if (t >= 10000) return true;
  return false;
}

// ---- The texts a window shows -----------------------------------------------------------------------------------

void addtext(std::set<QString>& texts, const QString& text) {
  QString plain = text;
  if (Qt::mightBeRichText(plain)) {
    QTextDocument document;
    document.setHtml(plain);
    plain = document.toPlainText();
  }
  texts.insert(normal(plain));
  for (const QString& line : plain.split('\n', Qt::SkipEmptyParts)) texts.insert(normal(line));
}

// Whether a control of a window is there for the user: neither it nor a widget between it and the window is
// hidden, the pages of a stack (a tab widget's other tabs) excepted. A control the window creates hidden is absent.
bool present(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w; p && p != window; p = p->parentWidget())
    if (p->isHidden() && !qobject_cast<const QStackedWidget*>(p->parentWidget())) return false;
  return true;
}

std::set<QString> windowtexts(QWidget* window) {
  std::set<QString> texts;
  addtext(texts, window->windowTitle());
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!present(w, window)) continue;
    addtext(texts, w->toolTip());
    if (auto* label = qobject_cast<QLabel*>(w)) addtext(texts, label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) addtext(texts, button->text());
    if (auto* box = qobject_cast<QGroupBox*>(w)) addtext(texts, box->title());
    if (auto* combo = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < combo->count(); ++i) addtext(texts, combo->itemText(i));
    if (auto* list = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < list->count(); ++i) addtext(texts, list->item(i)->text());
    if (auto* tabs = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < tabs->count(); ++i) addtext(texts, tabs->tabText(i));
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model())
      for (int c = 0; c < view->model()->columnCount(); ++c)
        addtext(texts, view->model()->headerData(c, Qt::Horizontal).toString());
    if (auto* menu = qobject_cast<QMenuBar*>(w))
      for (QAction* a : menu->actions()) addtext(texts, a->text());
  }
  for (QAction* a : window->findChildren<QAction*>()) addtext(texts, a->text());
  return texts;
}

// Shows a built dialog, takes its texts and closes it.
std::set<QString> textsof(THelpDialog* dialog) {
  QPointer<THelpDialog> d(dialog);
  d->setupdialog();
  d->show();
  QApplication::processEvents();
  std::set<QString> texts = windowtexts(d);
  if (d) {
    d->hide();
    delete d.data();
  }
  return texts;
}

template <class T, class... A>
std::function<std::set<QString>()> built(A... args) {
  return [=]() mutable { return textsof(new T(mainframe, args...)); };
}

// Runs `open`, which runs a dialog modally, and takes the texts of the dialog that helps with `topic`, which it
// closes by its Cancel.
std::set<QString> opened(int topic, const std::function<void()>& open) {
  std::set<QString> texts;
  bool found = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* modal = qobject_cast<THelpDialog*>(QApplication::activeModalWidget());
    if (modal && modal->helpid() == topic && !found) {
      texts = windowtexts(modal);
      found = true;
      modal->closedialog(2);
    }
  });
  timer.start(50);
  open();
  check(found, "no dialog of topic " + std::to_string(topic) + " was run");
  return texts;
}

// The dialogs by help topic, built the way the program builds them.
std::map<int, std::vector<std::function<std::set<QString>()>>> dialogs() {
  std::map<int, std::vector<std::function<std::set<QString>()>>> d;
  auto add = [&d](int topic, std::function<std::set<QString>()> make) { d[topic].push_back(std::move(make)); };
  add(10100, [] { return textsof(new TAboutDialog(mainframe, "Quilmar")); });
  add(14001, [] { return textsof(new TStarDialog(mainframe, Object::body(bodymars))); });
  add(14002, built<TSelectDia>());
  add(14004, [] {
    QPointer<TAltezze> window = openaltezze(mainframe);
    std::set<QString> texts = windowtexts(window);
    delete window.data();
    return texts;
  });
  add(14005, built<TPtCoord2Dialog>());
  add(14006, built<TPtCoordDialog>());
  add(14007, built<TYouAreHere>());
  add(14009, built<TLocationDialog>());
  add(14010, built<TTimeDialog>());
  add(14012, built<TSelectTypesDialog>());
  add(14013, built<TSelectCatsDialog>());
  add(14014, [] { return opened(14014, [] { runstardialog(mainframe); }); });
  add(14015, built<TDeepskyMvDialog>());
  add(14016, built<TAsteroidDialog>());
  add(14017, built<TProjectionDialog>());
  add(14018, built<TSearchObjectDialog>());
  add(14019, built<TZoomDialog>());
  add(14020, built<TKeysDialog>());
  add(14023, built<TCometDialog>());
  add(14024, [] {
    auto interni = std::make_unique<TInterni>(nullptr);
    return textsof(new TInterniDialog(mainframe, *interni));
  });
  add(14026, built<TRefractionDialog>());
  add(14027, built<TGuideStar>());
  add(14028, [] { return textsof(new TGuideStarList(mainframe, {})); });
  add(14029, built<TLX200Window>());
  add(14032, built<TTrackDialog>());
  add(14034, built<TFieldDialog>());
  add(14035, built<TTextlabelDialog>());
  add(14036, built<TTelescopeTypeDialog>());
  // The placement popups, as a new field of view and a new text label open them; "Annulla" drops the annotation.
  add(14037, [] {
    addfield(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, nullptr, T3fvector(0, 0, 1));
    openfieldpopup(skyview);
    std::set<QString> texts = windowtexts(fieldpopup());
    fieldpopup()->click(2);
    QApplication::processEvents();
    return texts;
  });
  add(14038, built<TColorDialog>());
  add(14039, built<TAnimationDialog>());
  add(14040, [] {
    std::set<QString> texts;
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<TTextlabelDialog*>(QApplication::activeModalWidget())) {
        dialog->textedit()->setPlainText(QStringLiteral("Prova"));
        dialog->click(1);
      }
    });
    runtextlabeldialog(skyview);
    if (TPlacementPopup* popup = textlabelpopup()) {
      texts = windowtexts(popup);
      popup->click(2);
      QApplication::processEvents();
    }
    return texts;
  });
  add(14042, built<TDiaPopup>());
  add(14043, built<TDiaAnimationDialog>());
  add(14044, built<TDiaPauseDialog>());
  add(14045, built<TDiaCalloutDialog>());
  add(14046, built<TDiaInterDialog>());
  add(14047, [] {
    static std::uint8_t cancel = 0;
    return textsof(new TWDialog(mainframe, &cancel));
  });
  add(14048, built<TBodyFilterDialog>());
  add(14049, built<TCustomFormatDialog>());
  add(14050, [] {
    return textsof(new TProgressWithAbort(mainframe, 4050, QStringLiteral("Caricamento USNO"), QString()));
  });
  add(14055, built<TDiaDelCalloutDialog>());
  add(14056, [] { return textsof(new TSelectAnnotationDialog(mainframe, 4056, annotationkinds_all)); });
  add(14057, [] { return textsof(new TSelectAnnotationDialog(mainframe, 4057, annotationkind_field)); });
  add(14058, [] {
    Tminorbody body = newminorbody(true);
    return textsof(new TCometEdit(mainframe, body));
  });
  add(14059, [] {
    Tminorbody body = newminorbody(false);
    return textsof(new TAsteroidEdit(mainframe, body));
  });
  add(14064, [] {
    Tadvancedpreferences preferences;
    return textsof(new TAdvancedConfig(mainframe, preferences));
  });
  add(14067, [] {
    static char first[] = "Vega", second[] = "Arturo";
    Talignmentpair pair;
    pair.name1 = first;
    pair.name2 = second;
    return textsof(new TTSASelect(mainframe, {pair}));
  });
  add(14068, [] { return textsof(new TTSAAlign(mainframe, Talignmentstar{"Vega", 4.87, 0.68}, {})); });
  add(14069, built<TAVIDialog>());
  add(14069, [] {
    return textsof(new TProgressWithAbort(mainframe, 4070, QStringLiteral("Generazione file AVI"), QString()));
  });
  add(14071, built<TIMGDialog>());
  add(14072, built<TCodecDialog>());
  add(14072, built<TSelectComDialog>());
  add(14075, [] { return textsof(new TEclipseDialog(mainframe, programeclipsehost())); });
  add(14076, [] { return textsof(new TEclipseDataDialog(mainframe, programeclipsehost(), findlunareclipses(2025, 2025, false))); });
  add(14077, [] {
    static TMoonEclipselist list = findlunareclipses(2025, 2025, false);
    return textsof(new TMoonEclipseCircumstancesDialog(mainframe, programeclipsehost(), &list.front()));
  });
  add(14078, [] { return textsof(new TProgressWithAbort(mainframe)); });
  add(14079, [] { return textsof(new TSolarEclipseDialog(mainframe, programeclipsehost())); });
  add(14080, [] { return textsof(new TSolarEclipseDataDialog(mainframe, programeclipsehost(), findsolareclipses(2026, 2026))); });
  add(14081, [] {
    static TSolarEclipselist list = findsolareclipses(2026, 2026);
    return textsof(new TSolarEclipseCircumstancesDialog(mainframe, programeclipsehost(), &list.back()));
  });
  add(14083, built<TRedSpotDialog>());
  add(14085, built<TLPDialog>());
  add(14087, [] {
    openquicklocation(mainframe);
    std::set<QString> texts = windowtexts(quicklocationpad());
    closequicklocation();
    return texts;
  });
  add(14088, built<TScriptInterface>());
  add(14090, [] { return textsof(new THRGraph(mainframe, Object::body(bodymars), "Marte")); });
  add(14101, [] { return opened(14101, [] { runplanetsdialog(mainframe); }); });
  add(14102, [] { return opened(14102, [] { runconstellationsdialog(mainframe); }); });
  add(14103, [] { return opened(14103, [] { runreferencelinesdialog(mainframe); }); });
  add(14105, [] { return opened(14105, [] { runorientationdialog(mainframe); }); });
  add(15000, [] {
    showhorizoneditor(skyview);
    QPointer<THorizonWindow> window = horizoneditor();
    std::set<QString> texts = windowtexts(window);
    window->cancel();
    delete window.data();
    return texts;
  });
  add(15009, built<TLocationDialog>());
  add(15010, built<TTimeDialog>());
  return d;
}

// ---- The checks ---------------------------------------------------------------------------------------------------

// Controls a dialog hides in the state it is built in here and shows in another, which its page describes: page,
// text, when the dialog shows it. Every other hidden control is absent.
struct Tshownelsewhere {
  const char* page;
  const char* text;  // normal
  const char* when;
};
constexpr Tshownelsewhere shownelsewhere[] = {
    {"campo-oculare", "dimensioni sensore / pellicola", "for a camera or CCD field"},
    {"configurazione-avanzata", "usa sempre il calendario gregoriano", "on the page \"Calendario\""},
    {"configurazione-avanzata", "trasparenti", "on its own page of the dialog"},
    {"configurazione-avanzata", "sovrapposti", "on its own page of the dialog"},
    {"configurazione-avanzata", "sfoglia", "on its own page of the dialog"},
    {"editor-script", "annulla", "while a slide is being edited"},
    {"oggetto", "aggiungi nome proprio", "for an object of the sky store (a star, a deep-sky object)"},
    {"oggetto", "diag. h-r", "for a star of known absolute magnitude"},
    {"script-animazione", "tra due passi successivi dell'animazione", "for a stepped animation"},
};

bool elsewhere(const std::string& page, const QString& text) {
  for (const Tshownelsewhere& s : shownelsewhere)
    if (page == s.page && text == QString::fromUtf8(s.text)) return true;
  return false;
}

void checkdialogpages(const std::vector<Tpage>& pages) {
  const auto makers = dialogs();
  int dialogcount = 0;
  for (const Tpage& page : pages) {
    if (!dialogpage(page)) continue;
    std::set<QString> texts;
    for (int topic : page.topics) {
      const auto it = makers.find(topic);
      if (it == makers.end()) {
        check(false, page.name + ": no dialog is built here for topic " + std::to_string(topic));
        continue;
      }
      // The dialogs as a first start shows them (simplified) and in full; topics 15000 and above are the
      // simplified variants.
      for (int simple : {0, 1}) {
        if (topic >= 15001 && simple == 0) continue;
        simplified_dialogs = simple;
        for (const auto& make : it->second) texts.merge(make());
        ++dialogcount;
      }
    }
    simplified_dialogs = 1;
    bool good = true;
    for (const QString& unit : page.units)
      for (const QString& phrase : boldphrases(unit))
        if (texts.count(normal(phrase)) == 0 && !elsewhere(page.name, normal(phrase))) {
          check(false, page.name + ": \"" + utf8(phrase) + "\" is not a text of its window");
          good = false;
        }
    // What the window does show, for the one who mends the page.
    if (!good) {
      std::string shown;
      for (const QString& t : texts)
        if (!t.isEmpty()) shown += " \"" + utf8(t) + "\"";
      std::printf("  %s: its window shows%s\n", page.name.c_str(), shown.c_str());
    }
  }
  check(dialogcount >= 60, "only " + std::to_string(dialogcount) + " dialogs were built");
}

// The main window's menus as they show when opened: every item by its path of normal texts ("file > cerca dati
// sul cd"), with whether it is enabled, and every submenu's path.
struct Tmenus {
  QStringList titles;
  std::map<QString, bool> items;
  std::map<QString, int> commands;  // the command id of each item (0: none)
  std::map<QString, QString> keys;  // the shortcut of each item, in Qt's portable text ("Shift+F9")
  std::set<QString> windowkeys;     // the shortcuts of all the main window's actions (the chart's keys too)
  std::set<QString> submenus;
};

Tmenus readmenus() {
  Tmenus m;
  std::vector<std::pair<QMenu*, QString>> menus;
  for (QAction* a : mainframe->menuBar()->actions())
    if (a->menu()) {
      menus.emplace_back(a->menu(), normal(a->text()));
      m.titles.push_back(normal(a->text()));
    }
  for (QAction* a : mainframe->findChildren<QAction*>())
    if (!a->shortcut().isEmpty()) m.windowkeys.insert(a->shortcut().toString(QKeySequence::PortableText));
  while (!menus.empty()) {
    auto [menu, path] = menus.back();
    menus.pop_back();
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      const QString item = path + " > " + normal(a->text());
      if (a->menu()) {
        m.submenus.insert(item);
        menus.emplace_back(a->menu(), item);
      } else {
        m.items[item] = a->isEnabled();
        m.commands[item] = a->data().toInt();
        m.keys[item] = a->shortcut().toString(QKeySequence::PortableText);
      }
    }
  }
  return m;
}

// The last step of a path, in the text that follows it: the longest item of the menu `under` that the text starts
// with (as whole words); empty when there is none.
QString itemat(const Tmenus& m, const QString& under, const QString& text) {
  const QString rest = normal(text);
  QString best;
  for (const auto& [path, enabled] : m.items) {
    if (!path.startsWith(under + " > ")) continue;
    const QString name = path.mid(under.size() + 3);
    if (name.contains(QStringLiteral(" > "))) continue;
    const bool starts = rest.startsWith(name) && (rest.size() == name.size() || !rest[name.size()].isLetterOrNumber());
    if (starts && path.size() > best.size()) best = path;
  }
  return best;
}

// The sentences of a text (a full stop, "!" or "?" before a space ends one; "..." does not, nor the menu "?" of a
// path "? > Item").
QStringList sentences(const QString& text) {
  static const QRegularExpression end(QStringLiteral(R"((?<!\.\.)(?<=[.!?])\s+(?!>))"));
  return text.split(end, Qt::SkipEmptyParts);
}

// Every path "Menu > ... > Item" of a page whose first step is a menu of the main window names items that are
// there; a sentence that calls items grey names only greyed ones.
void checkmenupages(const std::vector<Tpage>& pages) {
  const Tmenus m = readmenus();
  check(m.items.size() > 100, "the menus have only " + std::to_string(m.items.size()) + " items");
  check(m.titles.contains(QStringLiteral("debug")), "the Debug menu is shown");
  // "grigia" alone, or "(grigia)", calls an item grey at any time; "grigia quando ...", "grigia se ...", "grigia
  // finché ..." under a condition, which is not checked here.
  static const QRegularExpression grey(QStringLiteral(R"(\bgrig(?:io|ia|ie|i)\b(?!\)?\s+(?:quando|se|finché|senza|mentre|fino)\b))"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
  // "grigia quando ...", "grigia finché ...": the condition; those this run can tell are known here, with whether
  // they hold in it (the program as it starts: its data folder as the build makes it, whole; a configuration
  // with no "FullInstall" value; no annotation on the chart).
  static const QRegularExpression conditionalgrey(
      QStringLiteral(R"(\bgrig(?:io|ia|ie|i)\b\)?\s+((?:quando|se|finché|senza|mentre|fino)\b[^.;]*))"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  struct Tgreycondition {
    QString words;  // the condition's first words, normal
    bool holds;
  };
  static const Tgreycondition greyconditions[] = {
      {QStringLiteral("quando i dati sono installati per intero"), true},
      {QStringLiteral("se la configurazione ha la voce fullinstall"), false},
      {QStringLiteral("finché sulla carta non c'è un campo di vista"), true},
  };
  static const QRegularExpression ownitem(QStringLiteral(R"(^- (?:\[\d+[\d ]*\] )?\*\*(.+?)\*\*)"));
  static const QRegularExpression step(QStringLiteral(R"(\s>\s)"));
  int paths = 0, claims = 0, conditions = 0;
  for (const Tpage& page : pages)
    for (const QString& unit : page.units)
      for (const QString& sentence : sentences(unit)) {
        std::set<QString> named;
        const QString plain = QString(sentence).remove(QStringLiteral("**")).remove('`');
        const QStringList steps = plain.split(step);
        // A path starts at a menu's title, the word before a ">" (without the punctuation that opens a bracket
        // or a quotation around the path); its steps are submenus up to the item, which the words after the last
        // ">" start with. The words after the item may start another path.
        QString under;
        for (int i = 0; i < steps.size(); ++i) {
          if (!under.isEmpty()) {
            const QString submenu = under + " > " + normal(steps[i]);
            if (i + 1 < steps.size() && m.submenus.count(submenu)) {
              under = submenu;
              continue;
            }
            const QString item = itemat(m, under, steps[i]);
            check(!item.isEmpty(), page.name + ": no item of \"" + utf8(under) + "\" at \"" + utf8(steps[i]) + "\"");
            if (!item.isEmpty()) named.insert(item);
            under.clear();
          }
          if (i + 1 < steps.size()) {
            QStringList words = steps[i].split(' ', Qt::SkipEmptyParts);
            const QString title =
                words.isEmpty() ? QString() : normal(words.back().remove(QRegularExpression(QStringLiteral(R"(^[("«“]+)"))));
            if (m.titles.contains(title)) {
              under = title;
              ++paths;
            }
          }
        }
        // Grey at any time, or under a condition this run can tell (then grey exactly when it holds).
        bool greynow = grey.match(sentence).hasMatch();
        if (!greynow) {
          const QRegularExpressionMatch c = conditionalgrey.match(plain);
          if (!c.hasMatch()) continue;
          const auto known = std::find_if(std::begin(greyconditions), std::end(greyconditions),
                                          [&](const Tgreycondition& k) { return normal(c.captured(1)).startsWith(k.words); });
          if (known == std::end(greyconditions)) continue;
          greynow = known->holds;
          ++conditions;
        }
        // The items in bold of a page that is not a dialog's (a dialog's bold texts are its own).
        if (!dialogpage(page))
          for (const QString& phrase : boldphrases(sentence))
            for (const auto& [path, enabled] : m.items)
              if (path.endsWith(" > " + normal(phrase))) named.insert(path);
        // A sentence of a menu page's item that names no item speaks of that item ("Grigia quando ...").
        if (named.empty()) {
          const QRegularExpressionMatch own = ownitem.match(unit);
          const QString menu = normal(page.title.mid(8));
          if (page.title.startsWith(QStringLiteral("Il menu ")) && own.hasMatch())
            for (const auto& [path, enabled] : m.items)
              if (path.startsWith(menu + " > ") && path.endsWith(" > " + normal(own.captured(1)))) named.insert(path);
        }
        for (const QString& path : named) {
          ++claims;
          if (greynow)
            check(!m.items.at(path), page.name + ": \"" + utf8(path) + "\" is called grey, but the program enables it");
          else
            check(m.items.at(path), page.name + ": \"" + utf8(path) + "\" is called grey only when " +
                                        "a condition holds that does not, but the program greys it");
        }
      }
  std::printf("%d menu paths read, %d items called grey checked, %d of them under a condition\n", paths, claims,
              conditions);
  check(conditions >= 2, "only " + std::to_string(conditions) + " conditions of grey items were checked");
  // The page of a menu ("Il menu File") names every item of its menu in bold, and each of its items "[N] **Item**"
  // is an item of the menu with the command N (or a submenu), with the key the page gives after it ("(`F9`").
  int menupages = 0;
  static const QRegularExpression anchored(QStringLiteral(R"(^- (?:\[(\d+)[\d ]*\] )?\*\*(.+?)\*\*(?: \(`([^`]+)`)?)"));
  for (const Tpage& page : pages) {
    if (!page.title.startsWith(QStringLiteral("Il menu "))) continue;
    const QString menu = normal(page.title.mid(8));
    if (!m.titles.contains(menu)) {
      check(false, page.name + ": the main window has no menu \"" + utf8(menu) + "\"");
      continue;
    }
    ++menupages;
    std::set<QString> named;
    for (const QString& unit : page.units) {
      for (const QString& phrase : boldphrases(unit)) named.insert(normal(phrase));
      const QRegularExpressionMatch item = anchored.match(unit);
      if (!item.hasMatch()) continue;
      QString found;
      for (const auto& [path, command] : m.commands)
        if (path.startsWith(menu + " > ") && path.endsWith(" > " + normal(item.captured(2)))) found = path;
      bool submenu = false;
      for (const QString& path : m.submenus)
        if (path.startsWith(menu + " > ") && path.endsWith(" > " + normal(item.captured(2)))) submenu = true;
      check(!found.isEmpty() || submenu,
            page.name + ": \"" + utf8(item.captured(2)) + "\" is not an item of the menu " + utf8(menu));
      // The key the page gives after the item, in the names of the keyboard ("Maiusc+F9", "Invio").
      if (!found.isEmpty() && !item.captured(3).isEmpty()) {
        QString key = item.captured(3);
        key.replace(QStringLiteral("Maiusc"), QStringLiteral("Shift"));
        key.replace(QStringLiteral("Invio"), QStringLiteral("Return"));
        key.replace(QStringLiteral("Canc"), QStringLiteral("Del"));
        // An item without a key of its own may be one of the chart's keys (V for night vision).
        const bool chartkey = m.keys.at(found).isEmpty() && m.windowkeys.count(key) == 1;
        check(m.keys.at(found) == key || chartkey, page.name + ": \"" + utf8(item.captured(2)) + "\" has the key \"" +
                                           utf8(m.keys.at(found)) + "\", the page says " + utf8(item.captured(3)));
      }
      if (!found.isEmpty() && !item.captured(1).isEmpty())
        check(m.commands.at(found) == item.captured(1).toInt(),
              page.name + ": \"" + utf8(item.captured(2)) + "\" is command " + std::to_string(m.commands.at(found)) +
                  ", the page says " + utf8(item.captured(1)));
    }
    for (const auto& [path, enabled] : m.items) {
      if (!path.startsWith(menu + " > ")) continue;
      check(named.count(path.section(QStringLiteral(" > "), -1)) == 1,
            page.name + ": the item \"" + utf8(path) + "\" is not named on its page");
    }
  }
  check(menupages >= 8, "only " + std::to_string(menupages) + " menu pages were read");
  // The keys of the chart's page ("`Maiusc+S`", "`F9`") are keys of the main window.
  int keys = 0;
  static const QRegularExpression key(QStringLiteral(R"(`([^`]+)`)"));
  for (const Tpage& page : pages) {
    if (page.name != "carta") continue;
    for (const QString& unit : page.units)
      for (auto it = key.globalMatch(unit); it.hasNext();) {
        QString k = it.next().captured(1);
        // "con `Ctrl`"; F1, the help key, is every window's own; the keypad's "+", "-", "*" and "/" are read by the
        // chart itself, not by shortcuts.
        if (k == QStringLiteral("Ctrl") || k == QStringLiteral("Maiusc") || k == QStringLiteral("F1") ||
            (k.size() == 1 && QStringLiteral("+-*/").contains(k)))
          continue;
        k.replace(QStringLiteral("Maiusc"), QStringLiteral("Shift"));
        k.replace(QStringLiteral("Invio"), QStringLiteral("Return"));
        k.replace(QStringLiteral("Canc"), QStringLiteral("Del"));
        ++keys;
        check(m.windowkeys.count(k) == 1,
              page.name + ": the main window has no key \"" + utf8(k) + "\"");
      }
  }
  check(keys >= 20, "only " + std::to_string(keys) + " keys of the chart's page were read");
}

// The page of the buttons: each section "## [2xxxx] Title" is the toolbar's button of command xxxx with that tip, and
// the items in bold under it are items of the button's popup as it shows them ("[N] **Item**": the item of
// command N).
void checkbuttonpage(const std::vector<Tpage>& pages) {
  static const QRegularExpression section(QStringLiteral(R"(^## \[2(\d{4})\] (.+)$)"));
  static const QRegularExpression anchored(QStringLiteral(R"(\[(\d+)\] \*\*(.+?)\*\*)"));
  const QList<TButtonGadget2*> buttons = mainframe->findChildren<TButtonGadget2*>();
  check(buttons.size() >= 20, "the main window has only " + std::to_string(buttons.size()) + " buttons");
  int sections = 0;
  for (const Tpage& page : pages) {
    if (page.name != "bottoni") continue;
    std::map<QString, int> items;  // the popup of the present section: normal text, command
    std::string button;
    for (const QString& unit : page.units) {
      if (unit.startsWith(QStringLiteral("## "))) {
        items.clear();
        button.clear();
        const QRegularExpressionMatch m = section.match(unit);
        if (!m.hasMatch()) continue;
        ++sections;
        button = utf8(m.captured(2));
        const int command = m.captured(1).toInt();
        const auto b = std::find_if(buttons.begin(), buttons.end(),
                                    [command](const TButtonGadget2* t) { return t->command() == command; });
        if (b == buttons.end()) {
          check(false, page.name + ": no button of command " + std::to_string(command) + " (" + button + ")");
          continue;
        }
        if (!(*b)->toolTip().isEmpty())
          check(normal((*b)->toolTip()) == normal(m.captured(2)),
                page.name + ": the button \"" + button + "\" has the tip \"" + utf8((*b)->toolTip()) + "\"");
        QMenu popup;
        (*b)->fillmenu(popup);
        for (QAction* a : popup.actions())
          if (!a->isSeparator()) items[normal(a->text())] = a->data().toInt();
        continue;
      }
      if (button.empty()) continue;
      for (const QString& phrase : boldphrases(unit))
        check(items.count(normal(phrase)) == 1,
              page.name + ": \"" + utf8(phrase) + "\" is not an item of the menu of the button \"" + button + "\"");
      for (auto it = anchored.globalMatch(unit); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto item = items.find(normal(m.captured(2)));
        if (item != items.end())
          check(item->second == m.captured(1).toInt(), page.name + ": \"" + utf8(m.captured(2)) + "\" is command " +
                                                          std::to_string(item->second) + ", the page says " +
                                                          utf8(m.captured(1)));
      }
    }
  }
  check(sections == static_cast<int>(buttons.size()), "the page of the buttons describes " + std::to_string(sections) +
                                                           " of the " + std::to_string(buttons.size()) + " buttons");
}

void runchecks() {
  checked = true;
  const std::vector<Tpage> pages = readpages(QUILMAR_HELP_PAGES);
  check(pages.size() > 60, "only " + std::to_string(pages.size()) + " pages were read");
  checkmenupages(pages);
  checkbuttonpage(pages);
  checkdialogpages(pages);
  std::raise(SIGTERM);
}

// Once the program runs: the first frame ends the splash window.
void startchecks() {
  afterfirstframe(runchecks, [] {
    check(false, "waited in vain for the first frame");
    std::raise(SIGTERM);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startchecks)

int main(int, char** argv) {
  const std::string root = privateuserfolders("pagewindows");
  if (root.empty()) return 2;
  // Debugging on: the Debug menu is shown.
  const std::string config = std::string(root) + "/XDG_CONFIG_HOME/quilmar";
  std::filesystem::create_directories(config);
  std::ofstream(config + "/quilmar.conf") << "[AppData]\nStartDebug=1\n";
  installchartservices();
  installcommandservices();
  char* args[] = {argv[0], nullptr};
  const int status = quilmarmain(1, args);
  removecommandservices();
  std::filesystem::remove_all(root);
  check(status == 0, "the program ended normally");
  check(checked, "the checks ran");
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
