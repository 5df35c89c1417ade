// The search commands (see shell/search.h).
#include "shell/search.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "chart/frame/painter.h"
#include "core/base/datafiles.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/orbits.h"
#include "platform/platform.h"
#include "shell/pointing.h"
#include "widgets/windowservices.h"
#include "shell/skyview.h"
#include "sky/find.h"
#include "sky/galaxy.h"
#include "sky/indexfiles.h"
#include "tools/descriptions.h"
#include "tools/findobject.h"

const char* const namelistfile = "dati\\NAMES.LST";
const char* const nameindexfile = "dati\\NAMES.SCH";

namespace {

void found() {
  view_dirty = 1;
  invalidateview();
}

// The star names of the name tables in the order of the list: without regard to case.
std::vector<Tnamedobject> sortednames() {
  std::vector<Tnamedobject> items = namedobjects(false);
  std::stable_sort(items.begin(), items.end(), [](const Tnamedobject& a, const Tnamedobject& b) {
    return comparedescriptionkeys(a.name, b.name) < 0;
  });
  return items;
}

QString qtext(const std::string& cp1252) { return QString::fromStdString(platform::cp1252toutf8(cp1252)); }

// A search's message, owned by the sky view that asked.
void tell(const std::string& text) { windowservices.notice(skyview, text, "Messaggio"); }

// The number dialog, owned by the sky view: one line of text ("Numero:", 256 characters at most); false when
// cancelled.
bool asknumber(const std::string& title, std::string& text) {
  text.clear();
  return windowservices.asktext(skyview, title, "Numero:", text, 256);
}

// The list dialog: the index of the item chosen (OK, or a double click on it), -1 when cancelled.
int chooseitem(const std::string& title, const std::vector<std::string>& items) {
  QDialog dialog(skyview);
  dialog.setWindowTitle(qtext(title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  for (const std::string& item : items) list->addItem(qtext(item));
  if (!items.empty()) list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted) return -1;
  return list->currentRow();
}

}  // namespace

long long leadingnumber(const std::string& text) {
  long long n = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    if (n < 1000000000000LL) n = n * 10 + (c - '0');
  }
  return n;
}

void searchnumbercommand(Tcommand id) {
  const bool sao = id == Tcommand::searchsao;
  const int maximum = sao ? saonumbermax : ppmnumbermax;
  std::string text;
  if (!asknumber(sao ? "Stella SAO" : "Stella PPM", text)) return;
  const long long n = leadingnumber(text);
  if (n <= 0 || n > maximum) {
    char message[256];
    std::snprintf(message, sizeof message, uistring(ui::find_numberrange), maximum);
    tell(message);
    return;
  }
  if (centreonstarnumber(sao ? saoindexfile : "dati\\PPM.SCH", n))
    found();
  else
    tell(uistring(ui::find_nostar));
}

std::vector<std::string> starnamelist() {
  std::vector<std::string> names;
  std::FILE* f = opendatafile(namelistfile, "rt");
  if (!f) {
    // No list in the data folder: the proper names of the star name tables, as the find-object dialog lists them.
    for (const Tnamedobject& item : sortednames()) names.push_back(item.name);
    return names;
  }
  char line[256];
  std::size_t read = 0;
  while (read < maxnameslistbytes && std::fgets(line, sizeof line, f)) {
    read += std::strlen(line) + 1;
    line[std::strcspn(line, "\r\n")] = 0;
    if (line[0]) names.emplace_back(line);
  }
  std::fclose(f);
  return names;
}

void searchnamecommand() {
  const bool listed = fileexists(namelistfile);
  const std::vector<std::string> names = starnamelist();
  const int k = chooseitem("Stella", names);
  if (k < 0 || k >= static_cast<int>(names.size())) return;
  bool centred = false;
  if (listed) {
    centred = centreonstarnumber(nameindexfile, k) != nullptr;
  } else {
    const std::vector<Tnamedobject> items = sortednames();
    Tfound star;
    centred = static_cast<std::size_t>(k) < items.size() &&
              findnamedobject(false, items[static_cast<std::size_t>(k)], star) && centreonfound(star);
  }
  if (centred)
    found();
  else
    tell(uistring(ui::find_nostar));
}

void searchasteroidcommand() {
  if (asteroidlist.records.empty()) calcasteroids(currentjd);
  std::vector<std::string> items;
  items.reserve(asteroidlist.records.size());
  for (const Tminorbody& b : asteroidlist.records) {
    char line[96];
    std::snprintf(line, sizeof line, "%5d %s", b.number, b.name);
    items.emplace_back(line);
  }
  const int k = chooseitem("Asteroide", items);
  if (k < 0 || k >= static_cast<int>(asteroidlist.records.size())) return;
  // The asteroid chosen is drawn where the chart is centred, as the find-object dialog shows it: hidden asteroids
  // (the default) would leave the chart on empty sky.
  show_asteroids = 1;
  asteroidlist.records[static_cast<std::size_t>(k)].shown = 1;
  recompute_requested = 1;
  centreonminorbody(asteroidlist.records[static_cast<std::size_t>(k)]);
  found();
}
