// The search commands (see shell/search.h).
#include "shell/search.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "chart/frame/painter.h"
#include "core/base/datafiles.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/orbits.h"
#include "shell/pointing.h"
#include "shell/prompter.h"
#include "shell/skyview.h"

Tsearchhooks searchhooks;

namespace {


void found() {
  view_dirty = 1;
  invalidateview();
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
  if (!searchhooks.asknumber || !searchhooks.asknumber(sao ? "Stella SAO" : "Stella PPM", text)) return;
  const long long n = leadingnumber(text);
  if (n <= 0 || n > maximum) {
    char message[256];
    std::snprintf(message, sizeof message, uistring(ui::numberrange), maximum);
    shownotice(message);
    return;
  }
  if (centreonstarnumber(sao ? "SAO.SCH" : "PPM.SCH", n))
    found();
  else
    shownotice(uistring(ui::nostar));
}

std::vector<std::string> starnamelist() {
  std::vector<std::string> names;
  std::FILE* f = opendatafile("dati\\NAMES.LST", "rt");
  if (!f) return names;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    line[std::strcspn(line, "\r\n")] = 0;
    if (line[0]) names.emplace_back(line);
  }
  std::fclose(f);
  return names;
}

void searchnamecommand() {
  if (!searchhooks.chooseitem) return;
  const int k = searchhooks.chooseitem("Stella", starnamelist());
  if (k < 0) return;
  if (centreonstarnumber("NAMES.SCH", k))
    found();
  else
    shownotice(uistring(ui::nostar));
}

void searchasteroidcommand() {
  if (!searchhooks.chooseitem) return;
  if (asteroidlist.records.empty()) calcasteroids(currentjd);
  std::vector<std::string> items;
  items.reserve(asteroidlist.records.size());
  for (const Tminorbody& b : asteroidlist.records) {
    char line[96];
    std::snprintf(line, sizeof line, "%5d %s", b.number, b.name);
    items.emplace_back(line);
  }
  const int k = searchhooks.chooseitem("Asteroide", items);
  if (k < 0 || k >= static_cast<int>(asteroidlist.records.size())) return;
  centreonminorbody(asteroidlist.records[static_cast<std::size_t>(k)]);
  found();
}
