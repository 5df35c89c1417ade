// Grid node tables and the visible-cell search.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/layers/grids.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/solarsystem/observer.h"

Tgridstate gridstate;

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

T3fvector unitvector(double longitude, double latitude) {
  const double c = std::cos(latitude);
  return {static_cast<float>(c * std::cos(longitude)), static_cast<float>(std::sin(latitude)),
          static_cast<float>(c * std::sin(longitude))};
}

int wraplongitude(int a) {
  a %= gridlongitudes;
  return a < 0 ? a + gridlongitudes : a;
}

// The refracted table follows the air of the site: rebuilt when it changed since the last build.
void ensuretables() {
  if (!gridstate.built || gridstate.builtpressure != air_pressure || gridstate.builttemperature != air_temperature)
    initaltazgrid();
}

}  // namespace

void Tgridstate::reset() {
  built = false;
  builtpressure = builttemperature = 0;
  gridmatrix = T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  gridcolour = 0;
  std::memset(cells, 0, sizeof cells);
  centrelongitude = centrelatitude = 0;
  seedlongitude = seedlatitude = 0;
  cellerrors = 0;
}

int initaltazgrid() {
  for (int i = 0; i <= 90; ++i) {
    const double l = i * degree;
    for (int j = 0; j <= 90; ++j) gridstate.plain[i][j] = unitvector(l, (j - 90) * degree);
    for (int j = 0; j <= 180; ++j) gridstate.refracted[i][j] = unitvector(l, unrefract((j - 90) * degree));
  }
  gridstate.built = true;
  gridstate.builtpressure = air_pressure;
  gridstate.builttemperature = air_temperature;
  return 0;
}

void gridnode(int a, int k, T3fvector& out, bool refracted) {
  if (!gridstate.built) initaltazgrid();
  a = wraplongitude(a);
  k = std::clamp(k, 0, gridlatitudes - 1);
  const int c = a < 180 ? a : a - 180;
  const int row = c < 90 ? c : 180 - c;
  if (refracted) {
    out = gridstate.refracted[row][k];
  } else {
    out = gridstate.plain[row][k < 90 ? k : 180 - k];
    if (k >= 90) out.y = -out.y;
  }
  if (c >= 90) out.x = -out.x;
  if (a >= 180) out.x = -out.x, out.z = -out.z;
}

void gridnodeoffset(int a, int k, T3fvector& out, bool refracted, double d1, double d2) {
  a = wraplongitude(a);
  k = std::clamp(k, 0, gridlatitudes - 1);
  T3fvector n, east;
  gridnode(a, k, n, refracted);
  if (k == 0 || k == 180)
    gridnode(a >= 270 ? a - 270 : a + 90, k == 0 ? 1 : 179, east, refracted);
  else
    gridnode(a + 1, k, east, refracted);
  T3dvector t = T3dvector(east) - T3dvector(n);
  normalize(t);
  T3dvector u = t % T3dvector(n);
  normalize(u);
  const T3dvector r = T3dvector(n) + t * d1 + u * d2;
  out = tofloat(r);
}

void gridpointoffset(double longitude, double latitude, T3dvector& out, double d1, double d2) {
  const double c = std::cos(latitude);
  const T3dvector n(c * std::cos(longitude), std::sin(latitude), c * std::sin(longitude));
  const double c2 = std::cos(latitude);
  T3dvector t = T3dvector(c2 * std::cos(longitude + 0.01), std::sin(latitude), c2 * std::sin(longitude + 0.01)) - n;
  // At a pole the two points coincide: the eastward direction of the longitude takes their place.
  if (!(norm2(t) > 1e-30)) t = T3dvector(-std::sin(longitude), 0, std::cos(longitude));
  normalize(t);
  T3dvector u = t % n;
  normalize(u);
  out = n + t * d1 + u * d2;
}

void interpolategridnode(double a, double k, T3fvector& out, bool refracted) {
  const double af = std::floor(a), kf = std::floor(k);
  const double fa = a - af, fb = k - kf;
  const int a0 = wraplongitude(static_cast<int>(af)), a1 = wraplongitude(static_cast<int>(af) + 1);
  const int k0 = std::clamp(static_cast<int>(kf), 0, gridlatitudes - 1);
  const int k1 = std::min(k0 + 1, gridlatitudes - 1);
  T3fvector p00, p10, p01, p11;
  gridnode(a0, k0, p00, refracted);
  gridnode(a1, k0, p10, refracted);
  gridnode(a0, k1, p01, refracted);
  gridnode(a1, k1, p11, refracted);
  const T3dvector r = (T3dvector(p11) * fa + T3dvector(p01) * (1 - fa)) * fb +
                      (T3dvector(p10) * fa + T3dvector(p00) * (1 - fa)) * (1 - fb);
  out = tofloat(r);
}

double roundtostep(double value, double step) { return step * std::floor(value / step + 0.5); }

void cleargridcells() { std::memset(gridstate.cells, 0, sizeof gridstate.cells); }

void setgridcell(int a, int k, int value) {
  if (a < 0 || a >= gridlongitudes || k < 0 || k >= gridlatitudes) {
    if (gridstate.cellerrors++ == 0)
      std::fprintf(stderr, "Errore nel disegno griglia di coordinate (cella %d, %d)\n", a, k);
    return;
  }
  gridstate.cells[a][k] = static_cast<std::uint8_t>(value);
}

int gridcell(int a, int k) {
  if (a < 0 || a >= gridlongitudes || k < 0 || k >= gridlatitudes) return 0;
  return gridstate.cells[a][k];
}

bool testgridnode(int a, int k, int& previouscode, bool refracted) {
  if (gridcell(a, k) != 0) return false;
  T3fvector n;
  gridnode(a, k, n, refracted);
  const T3dvector v = (T3dvector(n) * gridmatrix) * skycamera.view;
  int code = 0;
  clipcode(v, code);
  const bool pass = (previouscode | code) == clipinside;
  previouscode = code;
  return pass;
}

void floodgridcells(int a, int k, int longitudestep, int latitudestep, bool refracted) {
  ensuretables();
  if (longitudestep <= 0 || latitudestep <= 0) return;
  if (a < 0 || a >= gridlongitudes || k < 0 || k >= gridlatitudes) {
    setgridcell(a, k, 1);  // logged; a broken seed draws nothing
    return;
  }
  setgridcell(a, k, 1);
  int previous = clipinside;
  // Every step either enters an untouched cell or leaves one for good, so the walk ends after at most two
  // steps per cell.
  for (int guard = 0; guard < 4 * gridlongitudes * gridlatitudes; ++guard) {
    if (k >= latitudestep && testgridnode(a, k - latitudestep, previous, refracted)) {
      k -= latitudestep;
      setgridcell(a, k, 2);
      continue;
    }
    const int east = wraplongitude(a + longitudestep);
    if (testgridnode(east, k, previous, refracted)) {
      a = east;
      setgridcell(a, k, 3);
      continue;
    }
    if (k < gridlatitudes - latitudestep && testgridnode(a, k + latitudestep, previous, refracted)) {
      k += latitudestep;
      setgridcell(a, k, 4);
      continue;
    }
    const int west = wraplongitude(a - longitudestep);
    if (testgridnode(west, k, previous, refracted)) {
      a = west;
      setgridcell(a, k, 5);
      continue;
    }
    const int value = gridcell(a, k);
    setgridcell(a, k, 1);
    switch (value) {
      case 2: k += latitudestep; break;
      case 3: a = wraplongitude(a - longitudestep); break;
      case 4: k -= latitudestep; break;
      case 5: a = wraplongitude(a + longitudestep); break;
      default: return;  // back at the seed
    }
  }
}
