// Night vision inside the program's own windows.
#include "raster/nightvision.h"

#include <cmath>

Tnightvisionhooks nightvisionhooks;
Tnightvisionstate nightvisionstate;

const std::array<std::uint32_t, 32> nightcolours = [] {
  std::array<std::uint32_t, 32> c{};
  for (int e : {0, 1, 3, 4, 5, 11, 16, 21, 24, 30}) c[static_cast<std::size_t>(e)] = 0x40;
  for (int e : {2, 6, 10, 13, 15, 17, 19, 28, 29}) c[static_cast<std::size_t>(e)] = 0x70;
  for (int e : {12, 27}) c[static_cast<std::size_t>(e)] = 0xA0;
  for (int e : {7, 8, 9, 14, 18, 20, 22, 23}) c[static_cast<std::size_t>(e)] = 0xF0;
  c[25] = 0xFF0000;
  c[26] = 0xFF00;
  c[31] = 0xFFFF00;
  return c;
}();

const std::array<Tnightcursor, 14> nightcursors = {{
    {32650, 1711, 111, "AppStarting"}, {32512, 1700, 100, "Arrow"},    {32515, 1703, 103, "Crosshair"},
    {32513, 1701, 101, "IBeam"},       {32641, 1714, 114, "Icon"},     {32648, 1709, 109, "No"},
    {32640, 1710, 110, "Size"},        {32646, 1708, 108, "SizeAll"},  {32643, 1706, 106, "SizeNESW"},
    {32645, 1708, 108, "SizeNS"},      {32642, 1705, 105, "SizeNWSE"}, {32644, 1707, 107, "SizeWE"},
    {32516, 1704, 104, "UpArrow"},     {32514, 1702, 102, "Wait"},
}};

Tgammaramp Tnightvisionstate::identityramp() {
  Tgammaramp r{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) r[static_cast<std::size_t>(256 * c + i)] = static_cast<std::uint16_t>(256 * i);
  return r;
}

namespace {

bool getramp(Tgammaramp& r) {
  if (nightvisionhooks.getramp) return nightvisionhooks.getramp(r);
  r = nightvisionstate.lastramp;
  return true;
}
bool setramp(const Tgammaramp& r) {
  if (nightvisionhooks.setramp) return nightvisionhooks.setramp(r);
  nightvisionstate.lastramp = r;
  return true;
}

std::uint16_t toword(double v) { return static_cast<std::uint16_t>(std::clamp(std::trunc(v), 0.0, 65535.0)); }

// Searches the darkest exponent, then the lowest cap, that the presentation accepts for channel c (1 green,
// 2 blue); returns whether the last ramp set was accepted.
bool darken(Tgammaramp& r, int c) {
  const auto fill = [&](double e) {
    for (int i = 0; i < 256; ++i) r[static_cast<std::size_t>(256 * c + i)] = toword(std::pow(i / 255.0, e) * 65280);
  };
  bool accepted = true;
  double e = 1.0, good = 1.0;
  while (e < 4.0) {
    e *= 1.01;
    fill(e);
    if (!setramp(r)) {
      accepted = false;
      break;
    }
    accepted = true;
    good = e;
  }
  fill(good);
  int cap = 65535, goodcap = 65535;
  const Tgammaramp base = r;
  while (cap > 16383) {
    cap -= 356;
    for (int i = 0; i < 256; ++i) {
      std::uint16_t& v = r[static_cast<std::size_t>(256 * c + i)];
      v = std::min<std::uint16_t>(base[static_cast<std::size_t>(256 * c + i)], static_cast<std::uint16_t>(cap));
    }
    if (!setramp(r)) {
      accepted = false;
      break;
    }
    accepted = true;
    goodcap = cap;
  }
  for (int i = 0; i < 256; ++i) {
    std::uint16_t& v = r[static_cast<std::size_t>(256 * c + i)];
    v = std::min<std::uint16_t>(base[static_cast<std::size_t>(256 * c + i)], static_cast<std::uint16_t>(goodcap));
  }
  return accepted;
}

}  // namespace

bool buildnightramp() {
  Tgammaramp saved;
  if (!getramp(saved)) return false;
  nightvisionstate.savedgammaramp = saved;
  Tgammaramp r{};
  for (int i = 0; i < 256; ++i) {
    r[static_cast<std::size_t>(i)] = toword(std::pow(i / 255.0, 0.7) * 256 * 255);
    r[static_cast<std::size_t>(256 + i)] = r[static_cast<std::size_t>(512 + i)] = static_cast<std::uint16_t>(i * 255);
  }
  darken(r, 1);
  const bool last = darken(r, 2);
  // Set the final ramp (the searches leave the last accepted values in place).
  const bool accepted = setramp(r);
  return last && accepted;
}

bool restoregammaramp() {
  Tgammaramp current;
  if (!getramp(current)) return false;
  return setramp(nightvisionstate.savedgammaramp);
}

void setnightcursors() {
  if (!nightvisionhooks.setcursorresource) return;
  for (const Tnightcursor& c : nightcursors) nightvisionhooks.setcursorresource(c.cursor, c.nightresource);
}

void restoreusercursors() {
  if (!nightvisionhooks.setcursorresource) return;
  for (const Tnightcursor& c : nightcursors) {
    const std::string file = nightvisionhooks.usercursor ? nightvisionhooks.usercursor(c.setting) : std::string();
    if (!file.empty() && nightvisionhooks.setcursorfile && nightvisionhooks.setcursorfile(c.cursor, file)) continue;
    nightvisionhooks.setcursorresource(c.cursor, c.standardresource);
  }
}

void setnightvision(bool on) {
  Tnightvisionstate& s = nightvisionstate;
  if ((s.nightvision != 0) == on) return;
  if (on) {
    s.nightvision = 1;
    buildnightramp();
    if (nightvisionhooks.setpalette) nightvisionhooks.setpalette(true);
    if (nightvisionhooks.getcolours) nightvisionhooks.getcolours(s.savedcolours);
    if (nightvisionhooks.setcolours) nightvisionhooks.setcolours(nightcolours);
    if (nightvisionhooks.seticons) nightvisionhooks.seticons(32002, 32003);
    setnightcursors();
  } else {
    restoregammaramp();
    s.nightvision = 0;
    if (nightvisionhooks.setpalette) nightvisionhooks.setpalette(false);
    if (nightvisionhooks.setcolours) nightvisionhooks.setcolours(s.savedcolours);
    if (nightvisionhooks.seticons) nightvisionhooks.seticons(32000, 32001);
    restoreusercursors();
  }
  if (nightvisionhooks.refresh) nightvisionhooks.refresh();
}
