// The find-object dialog's lists and lookups (see tools/findobject.h).
#include "tools/findobject.h"

#include <cstdio>
#include <cstring>

#include "chart/view/display.h"
#include "core/base/bytes.h"
#include "chart/layers/horizon.h"
#include "chart/layers/objectcopies.h"
#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "sky/designations.h"
#include "sky/indexfiles.h"
#include "sky/names.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "sky/sectors.h"

const Tplanetlistentry planetlistorder[planetlistcount] = {
    {bodysun, 0},       {bodymercury, 0},  {bodyvenus, 0},    {bodyearth, 0},     {bodymoon, 5},
    {bodymars, 0},      {bodyphobos, 5},   {bodydeimos, 5},   {bodyjupiter, 0},   {bodyio, 5},
    {bodyeuropa, 5},    {bodyganymede, 5}, {bodycallisto, 5}, {bodysaturn, 0},    {bodymimas, 5},
    {bodyenceladus, 5}, {bodytethys, 5},   {bodydione, 5},    {bodyrhea, 5},      {bodytitan, 5},
    {bodyhyperion, 5},  {bodyiapetus, 5},  {bodyuranus, 0},   {bodymiranda, 5},   {bodyariel, 5},
    {bodyumbriel, 5},   {bodytitania, 5},  {bodyoberon, 5},   {bodyneptune, 0},   {bodytriton, 5},
    {bodynereid, 5},    {bodypluto, 0},    {bodycharon, 5},
};

namespace {

constexpr int greekcount = 24, lowercount = 26, uppercount = 17;  // upper-case A..Q
const char* const messierlistfile = "dati\\MESSIER.LST";

}  // namespace

std::vector<std::string> bayerletteritems() {
  std::vector<std::string> items;
  items.reserve(bayerlettercount);
  for (int i = 0; i < greekcount; ++i) items.emplace_back(uistring(ui::find_greekletters + i));
  for (int i = 0; i < lowercount; ++i) items.emplace_back(uistring(ui::find_lowerletters + i));
  for (int i = 0; i < uppercount; ++i) items.emplace_back(uistring(ui::find_upperletters + i));
  return items;
}

int bayerlettercode(int p) {
  if (p < 0 || p >= bayerlettercount) return -1;
  if (p < greekcount) return p;
  if (p < greekcount + lowercount) return (p + 73) | 0x80;
  return (p + 15) | 0x80;
}

std::string planetlisttext(const Tplanetlistentry& entry) {
  const char* name = entry.body >= 0 && entry.body < bodycount ? bodytable[entry.body].name : nullptr;
  return std::string(static_cast<std::size_t>(entry.indent), ' ') + (name ? name : "");
}

std::vector<Tnamedobject> namedobjects(bool deepsky) {
  std::vector<Tnamedobject> out;
  const Tnametable& table = deepsky ? skynames.deepsky : skynames.stars;
  if (!table.loaded()) return out;
  for (int s = 0; s < sectorcount; ++s) {
    const std::span<const std::uint8_t> entries = table.entries(s);
    std::size_t p = 0;
    while (p + 4 < entries.size()) {
      const std::uint32_t key = loadu32le(entries.data() + p);
      const char* text = reinterpret_cast<const char*>(entries.data() + p + 4);
      const std::size_t length = strnlen(text, entries.size() - p - 4);
      for (std::string_view name : splitnames(std::string_view(text, length)))
        if (!name.empty()) out.push_back({std::string(name), s, key});
      p += 4 + length + 1;
    }
  }
  return out;
}

std::vector<Tmessieritem> messierlist() {
  std::vector<Tmessieritem> out;
  if (std::FILE* f = opendatafile(messierlistfile, "rb")) {
    char line[256];
    int n = 0;
    while (std::fgets(line, sizeof line, f)) {
      line[std::strcspn(line, "\r\n")] = 0;
      if (line[0]) out.push_back({line, ++n});
    }
    std::fclose(f);
    return out;
  }
  // No list in the data folder: the objects of the Messier index, by their designations.
  std::FILE* index = opendatafile(messierindexfile, "rb");
  if (!index) return out;
  for (int n = 1; n <= 110; ++n) {
    Tindexentry where;
    if (!readnumberedentry(index, n, where)) continue;
    Tfound found;
    if (!foundinstore(true, where.sector, where.offset, found)) continue;
    const std::uint8_t* record = found.record.data();
    const std::uint8_t* end = record + found.record.size() - recordpairsize;
    const std::string names = deepskydesignation(record, end, designation_allnames, "@", -1, -1, 0);
    std::string text = "M " + std::to_string(n);
    // The other names after the designation: "M 42 - NGC 1976 - Nebulosa di Orione".
    for (std::string_view name : splitnames(names)) {
      if (name.empty() || name == text) continue;
      text += " - ";
      text += name;
    }
    out.push_back({text, n});
  }
  std::fclose(index);
  return out;
}

int findlistrecord(const char* listfile, int constellation, int code) {
  std::vector<std::uint8_t> bytes;
  if (!readdatafilebytes(listfile, bytes)) return -1;
  const std::vector<Tlistrecord> records = decodelistrecords(bytes.data(), bytes.size());
  for (std::size_t n = 0; n < records.size(); ++n)
    if (records[n].constellation == constellation && records[n].number == code) return static_cast<int>(n);
  return -1;
}

bool findindexentry(const char* indexfile, bool deepsky, long long n, Tfound& out) {
  out = {};
  std::FILE* f = opendatafile(indexfile, "rb");
  if (!f) {
    catalogindexmissing = 1;
    return false;
  }
  Tindexentry where;
  const bool read = readnumberedentry(f, n, where);
  std::fclose(f);
  return read && foundinstore(deepsky, where.sector, where.offset, out);
}

bool findnamedobject(bool deepsky, const Tnamedobject& item, Tfound& out) {
  return foundinstore(deepsky, item.sector, static_cast<int>(item.key), out);
}

bool findconstellation(int constellation, Tfound& out) {
  out = {};
  const std::int32_t row = constellationlabelrow(constellation);
  if (row < 0) return false;
  out.object = Object::constellation(row);
  return true;
}

bool viewbelowhorizon() {
  if (!show_horizon || observer_in_space || observer_at_centre) return false;
  const T3dvector forward(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
  return belowhorizon(forward) != 0;
}
