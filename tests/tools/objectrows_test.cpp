// The rows of the object data texts with the sky model running: which rows each kind of object gets, and the
// values of the astronomical rows against PyEphem (tests/tools/reference/objectdata_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "chart/view/display.h"
#include "core/base/bytes.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/orbits.h"
#include "sky/catalogs.h"
#include "sky/find.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "sky/positions.h"
#include "sky/sectors.h"
#include "sky/variablestars.h"
#include "tests/core/skymodeltestsupport.h"
#include "tests/core/testsupport.h"
#include "tools/objectdata.h"
#include "tests/isselements.h"

namespace {

using namespace skytest;

struct Tobjectreference {
  double instant, deltat;
  double rise, transit, set;
  double newmoon;
  double moonelongation, moonphase, moondiameter;
  double marselongation, marsphase, marsdiameter;
  double jupiterelongation, jupiterphase, jupiterdiameter;
  double cml1, cml2, cml3;
};
#include "tests/tools/objectdata_reference.inc"

constexpr double parsec = 3.085677580666308e16;

// A scene direction (x equinox, y pole) of right ascension and declination in degrees.
T3dvector radec(double ra, double dec) { return polar_d(1.0, ra * degree, dec * degree); }

// A star known by its record copy alone: the record's bytes and the pair (sector -1, offset 0).
Object starobject(const Tstarrecord& r) {
  Object o = Object::star(-1, 0);
  EXPECT_GT(encodestarrecord(r, o.record), 0);
  std::uint8_t pair[8];
  storei32le(pair, -1);
  storei32le(pair + 4, 0);
  o.record.insert(o.record.end(), pair, pair + 8);
  return o;
}

// Betelgeuse at its Hipparcos distance with PyEphem's J2000 place and proper motion.
Tstarrecord betelgeusestar() {
  Tstarrecord r;
  const double distance = parsec / 6.55e-3;
  const T3dvector p = radec(betelgeuse[0], betelgeuse[1]) * distance;
  r.position = tofloat(p);
  r.magnitude = 45;
  // Metres per day along the star's east and north.
  const double a = betelgeuse[0] * degree, d = betelgeuse[1] * degree;
  const T3dvector east(-std::sin(a), 0, std::cos(a));
  const T3dvector north(-std::sin(d) * std::cos(a), std::cos(d), -std::sin(d) * std::sin(a));
  const double masperyear = arcsec / 1000 / 365.25 * distance;
  const T3dvector pm = east * (betelgeuse[2] * masperyear) + north * (betelgeuse[3] * masperyear);
  r.mask = 1u << star_propermotion | 1u << star_spectrum | 1u << star_colourindex | 1u << star_parallaxerror;
  r.propermotion = tofloat(pm);
  r.spectrum = 62;  // "M2"
  r.colourindex = 185;
  r.parallaxerror = 83;  // 0.83 mas
  return r;
}

// The lines of a text.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}
// The first line that starts with `label`, or "" (not found).
std::string line(const std::string& text, const std::string& label) {
  for (const std::string& l : lines(text))
    if (l.compare(0, label.size(), label) == 0) return l;
  return "";
}
bool has(const std::string& text, const std::string& label) { return !line(text, label).empty(); }
// The numbers of a line after its label, in order.
std::vector<double> numbers(const std::string& l) {
  std::vector<double> out;
  const char* p = l.c_str();
  while (*p) {
    if ((*p >= '0' && *p <= '9') || ((*p == '-' || *p == '+') && p[1] >= '0' && p[1] <= '9')) {
      char* end = nullptr;
      out.push_back(std::strtod(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  return out;
}
// Minutes of the day of a Julian date (UT).
double dayminutes(double jd) { return std::fmod(jd + 0.5, 1.0) * 1440.0; }
// Difference of two clock times in minutes, across midnight.
double clockdifference(double a, double b) {
  double d = std::fmod(a - b + 720.0 + 1440.0 * 4, 1440.0) - 720.0;
  return d;
}

class ObjectRows : public SkyModelTest {
 protected:
  void SetUp() override {
    SkyModelTest::SetUp();
    displaywords.reset();
    minorbodylists.reset();
    frames = j2000matrix;
  }
  void TearDown() override {
    minorbodylists.reset();
    SkyModelTest::TearDown();
  }
  // One frame at the reference instant i (UT with PyEphem's Delta T).
  void at(int i) { frame(objectreference[i].instant + objectreference[i].deltat / 86400.0); }
  Tobjecttexts texts(const Object& o) {
    Tobjecttexts t;
    objectdatatexts(o, frames, t);
    return t;
  }
  T3x3matrix frames;
};

// Rising, transit and setting of Betelgeuse from Milan against PyEphem, to the minute the row shows (the row
// truncates to whole minutes: the time it shows lies at most a minute before PyEphem's, plus the seconds the
// two Delta T and precession models differ by).
TEST_F(ObjectRows, RisingTransitSettingOfAStar) {
  const Object star = starobject(betelgeusestar());
  for (int i = 0; i < static_cast<int>(std::size(objectreference)); ++i) {
    SCOPED_TRACE(i);
    at(i);
    const Tobjecttexts t = texts(star);
    const std::vector<std::string> summary = lines(t.summary);
    ASSERT_GE(summary.size(), 4u) << t.summary;
    EXPECT_EQ(summary[0], "Magnitudine\t0.45");
    EXPECT_EQ(summary[1], "Sorge\tculmina\ttramonta");
    const std::vector<double> n = numbers(summary[2]);
    ASSERT_EQ(n.size(), 6u) << summary[2];
    const double want[3] = {objectreference[i].rise, objectreference[i].transit, objectreference[i].set};
    for (int k = 0; k < 3; ++k) {
      const double shown = n[2 * k] * 60 + n[2 * k + 1];
      const double d = clockdifference(dayminutes(want[k]), shown);
      EXPECT_GE(d, -0.2) << k;
      EXPECT_LT(d, 1.2) << k;
    }
    // Visible from rising to setting: about 12 h 58 min at +7.4 deg from +45.5 deg.
    const std::vector<double> span = numbers(line(t.summary, "visibile per"));
    ASSERT_EQ(span.size(), 2u);
    const double spanminutes = (want[2] - want[0]) * 1440.0;
    EXPECT_NEAR(span[0] * 60 + span[1], spanminutes, 1.5);
  }
}

// A star's rows on its pages: distance with its error, magnitude, spectrum, colour index, absolute magnitude and
// luminosity, proper motion, parallax with its error, effective temperature, atlas pages.
TEST_F(ObjectRows, StarPages) {
  at(0);
  const Tobjecttexts t = texts(starobject(betelgeusestar()));
  // 1 / 6.55 mas = 152.7 pc = 498 ly; its error 0.83 mas x d^2 / pc = 19.3 pc = 63 ly.
  const std::vector<double> distance = numbers(line(t.position, "Distanza\t\t"));
  ASSERT_EQ(distance.size(), 2u) << t.position;
  EXPECT_NEAR(distance[0], 498.0, 0.2);
  EXPECT_NEAR(distance[1], 63.1, 0.2);
  EXPECT_NE(line(t.position, "Distanza\t\t").find(" a.l."), std::string::npos);
  EXPECT_EQ(line(t.magnitude, "Magnitudine\t\t"), "Magnitudine\t\t0.45");
  EXPECT_EQ(line(t.magnitude, "Spettro"), "Spettro\t\t\tM2");
  EXPECT_EQ(line(t.magnitude, "Indice di colore"), "Indice di colore B-V\t1.85");
  // M = 0.45 + 5 - 5 log10(152.67) = -5.47, +-0.00083 x 152.67 x 2.1715 = 0.28; L = 10^(0.4 (4.792 - M)) = 12718, to three figures 12700.
  const std::vector<double> absolute = numbers(line(t.magnitude, "Magnitudine assoluta"));
  ASSERT_EQ(absolute.size(), 2u);
  EXPECT_NEAR(absolute[0], -5.47, 0.01);
  EXPECT_NEAR(absolute[1], 0.28, 0.01);
  EXPECT_EQ(line(t.magnitude, "Luminosit\xE0"), "Luminosit\xE0\t\t12700 volte il Sole");
  // Proper motion back from the record: PyEphem's 27.33 and 10.86 mas/yr.
  const std::vector<double> pm = numbers(line(t.position, "Moto proprio"));
  ASSERT_EQ(pm.size(), 1u);
  EXPECT_NEAR(pm[0], 0.02733, 0.00002);
  EXPECT_NEAR(numbers(line(t.position, "\t\t   Dec"))[0], 0.01086, 0.00002);
  EXPECT_EQ(line(t.position, "Parallasse"), "Parallasse\t\t0.00655 \xB1 0.00083''");
  EXPECT_FALSE(has(t.position, "Errore posizione"));
  // M2 without a luminosity class (L = 4): about 3400 K.
  const std::vector<double> temperature = numbers(line(t.magnitude, "Temperatura eff."));
  ASSERT_EQ(temperature.size(), 1u);
  EXPECT_NEAR(temperature[0], effectivetemperature("M2"), 0.5);
  EXPECT_NE(t.magnitude.find("K\n\n"), std::string::npos);  // the temperature row and a blank line
  // Betelgeuse (5.92 h, +7.4 deg): Sky Atlas 11, Uranometria 181 (Vol. I), Millennium Star Atlas 229 (Vol. I).
  EXPECT_NE(t.position.find("Sky Atlas 11\nUranometria Vol. I 181\nMillennium Star Atlas Vol. I 229\n"),
            std::string::npos)
      << t.position;
}

// Seen from outside the planetary system a star with a parallax error shows the parallax alone, and no
// position rows; its distance carries no error.
TEST_F(ObjectRows, StarSeenFromAfar) {
  Tstarrecord r = betelgeusestar();
  r.mask |= 1u << star_positionerror | 1u << star_propermotionerror | 1u << star_positionepoch;
  r.positionerror[0] = 52;
  r.positionerror[1] = 31;
  r.propermotionerror[0] = 79;
  r.propermotionerror[1] = 55;
  const std::int16_t epoch = static_cast<std::int16_t>((1991.25 - 2000) * 100);
  storei16le(r.positionepoch.data(), epoch);
  storei16le(r.positionepoch.data() + 2, epoch);
  const Object star = starobject(r);
  at(0);
  {
    const Tobjecttexts t = texts(star);
    SCOPED_TRACE(t.position);
    EXPECT_EQ(line(t.position, "Errore posizione\t"), "Errore posizione\t\tAR 0.0052'' \tDec 0.0031''");
    // Now (2024.2) 32.95 years from 1991.25: sqrt(0.0052^2 + (0.00079 x 32.95)^2) = 0.0266.
    const std::vector<double> now = numbers(line(t.position, "Errore posizione attuale"));
    ASSERT_EQ(now.size(), 2u);
    EXPECT_NEAR(now[0], std::hypot(0.0052, 0.00079 * (2024.2044 - 1991.25)), 0.0001);
    EXPECT_NEAR(now[1], std::hypot(0.0031, 0.00055 * (2024.2044 - 1991.25)), 0.0001);
    EXPECT_EQ(line(t.position, "Epoca posizione"), "Epoca posizione\t\tAR 1991.25 \tDec 1991.25");
  }
  skycamera.position = T3dvector(3e13, 0, 0);  // 200 AU out
  const Tobjecttexts t = texts(star);
  EXPECT_FALSE(has(t.position, "Errore posizione"));
  EXPECT_FALSE(has(t.position, "Epoca posizione"));
  const std::string parallax = line(t.position, "Parallasse");
  EXPECT_EQ(parallax.find("\xB1"), std::string::npos) << parallax;
  EXPECT_NEAR(numbers(parallax)[0], 0.00655, 0.00001);
  EXPECT_EQ(line(t.position, "Distanza").find("\xB1"), std::string::npos);
}

// A variable star: the range, the GCVS types, the epoch "N.D." when it is not a number while the period is
// still shown; a variable with amplitude 0 is a microvariable and shows nothing more.
TEST_F(ObjectRows, VariableStar) {
  Tstarrecord r = betelgeusestar();
  r.mask |= 1u << star_variable;
  r.variable.typecodes = {static_cast<std::uint8_t>(gcvstypecode("SRC")), 0, 0, 0};
  r.variable.model = 7;
  r.variable.epoch = std::numeric_limits<double>::quiet_NaN();
  r.variable.period = 2335.0;
  r.variable.basemagnitude = 130;
  r.variable.amplitude = -130;
  const char spectrum[] = "M1-M2Ia-Iab";
  std::memcpy(r.variable.spectrum.data(), spectrum, sizeof spectrum);
  at(0);
  Tobjecttexts t = texts(starobject(r));
  EXPECT_NE(t.summary.find(" var.\n"), std::string::npos);
  // The bright limit first (GCVS: 0.0 to 1.3 V).
  EXPECT_EQ(line(t.magnitude, "variazione"), "variazione:\t\t0.00 - 1.30");
  EXPECT_EQ(line(t.magnitude, "classificazione GCVS"), "classificazione GCVS:\tSRC");
  EXPECT_EQ(line(t.magnitude, "epoca"), "epoca             N.D.\tperiodo 2335.000000 giorni");
  EXPECT_EQ(line(t.magnitude, "Spettro"), "Spettro\t\t\tM1-M2Ia-Iab");
  // The variable's own spectrum for the temperature: M1-M2 averaged, Ia.
  EXPECT_NEAR(numbers(line(t.magnitude, "Temperatura"))[0], effectivetemperature("M1-M2Ia-Iab"), 0.5);

  r.variable.typecodes = {0, 200, 0, 0};
  r.variable.epoch = 2451545.5;
  r.variable.period = std::numeric_limits<double>::quiet_NaN();
  t = texts(starobject(r));
  EXPECT_EQ(line(t.magnitude, "classificazione GCVS"), "classificazione GCVS:\tN. D.");
  EXPECT_EQ(line(t.magnitude, "epoca"), "epoca JD 2451545.500000\tperiodo       N.D.");

  r.variable.amplitude = 0;
  t = texts(starobject(r));
  EXPECT_TRUE(has(t.magnitude, "microvariabile"));
  EXPECT_FALSE(has(t.magnitude, "variazione"));
  EXPECT_FALSE(has(t.magnitude, "classificazione GCVS"));
  EXPECT_FALSE(has(t.magnitude, "epoca"));
}

// The generated sky's variables read from their bright limit to their faint one, as the GCVS lists them (the
// GCVS rows of stellarium-data's gcvs_hip_part.dat, V magnitudes: alpha Ori SRC 0.0 to 1.3, omicron Cet M 2.0 to
// 10.1, beta Per EA/SD 2.12 to 3.39, delta Cep DCEP 3.48 to 4.37).
TEST_F(ObjectRows, GeneratedVariablesReadFromTheBrightLimit) {
  namespace fs = std::filesystem;
  const fs::path bin = QUILMAR_BIN_DIR;
  if (!fs::exists(bin / "dati" / "skydata.txt")) QUILMAR_SKIP_UNLESS_DATA_REQUIRED("no generated sky data");
  const fs::path root = coretest::freshfolder("generatedvariables", {"user", "cache"});
  coretest::pointlocatorat(bin, root / "user", root / "cache");
  cdfolders.clear();
  cdsearch = 0;
  resetcatalogstate();
  ASSERT_EQ(allocsectorstore(), 0);
  ASSERT_EQ(loadsectorstore(), 0);
  const struct {
    const char* name;
    const char* range;
  } cases[] = {
      {"alpha Ori", "variazione:\t\t0.00 - 1.30"},
      {"omicron Cet", "variazione:\t\t2.00 - 10.10"},
      {"beta Per", "variazione:\t\t2.12 - 3.39"},
      {"delta Cep", "variazione:\t\t3.48 - 4.37"},
  };
  std::vector<Tstarrecord> records;
  for (const auto& c : cases) {
    Tfound f;
    ASSERT_EQ(findobjectbyname(c.name, f), 1) << c.name;
    Tstarrecord r;
    ASSERT_GT(decodestarrecord(f.record.data(), f.record.data() + f.record.size() - recordpairsize, r), 0) << c.name;
    records.push_back(r);
  }
  freesectorstore();
  resetcatalogstate();
  platform::setprogramfolder("");
  cdsearch = 1;
  fs::remove_all(root);
  at(0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(line(texts(starobject(records[i])).magnitude, "variazione"), cases[i].range);
  }
}

// A star at +80 deg never sets from Milan: "Oggetto circumpolare", its culmination and a blank line; one at
// -80 deg never rises.
TEST_F(ObjectRows, CircumpolarAndNeverRising) {
  at(0);
  Tstarrecord r;
  r.position = tofloat(radec(30, 80) * (100 * parsec));
  r.magnitude = 300;
  Tobjecttexts t = texts(starobject(r));
  const std::vector<std::string> summary = lines(t.summary);
  ASSERT_GE(summary.size(), 5u) << t.summary;
  EXPECT_EQ(summary[1], "Oggetto circumpolare");
  EXPECT_EQ(summary[2].rfind("Culminazione\t", 0), 0u);
  EXPECT_EQ(numbers(summary[2]).size(), 2u);
  EXPECT_EQ(summary[3], "");
  r.position = tofloat(radec(30, -80) * (100 * parsec));
  t = texts(starobject(r));
  EXPECT_EQ(lines(t.summary)[1], "Oggetto anticircumpolare");
}

// A constellation's label lies at 1e35 m: its distance is not known, and it has no magnitude and no absolute
// magnitude, only the rows every kind has.
TEST_F(ObjectRows, ConstellationRows) {
  at(0);
  Object o = Object::constellation(-1);
  encodeconstellationcopy(tofloat(radec(85, 5)), 0, 57, o.record);
  const Tobjecttexts t = texts(o);
  EXPECT_EQ(line(t.position, "Distanza"), "Distanza\t\tN.D.");
  EXPECT_FALSE(has(t.summary, "Magnitudine"));
  EXPECT_EQ(t.magnitude, "\n");
  EXPECT_TRUE(has(t.summary, "Sorge"));
  EXPECT_TRUE(has(t.position, "Dal centro schermo"));
  EXPECT_TRUE(has(t.position, "Elongazione dal Sole"));
  EXPECT_TRUE(has(t.position, "Sky Atlas"));
  EXPECT_FALSE(has(t.position, "Angolo di fase"));
}

// Minor bodies: an asteroid shows "Parametro G", a comet "Parametro K", both their orbit and distance from the
// Sun, and a phase angle.
TEST_F(ObjectRows, AsteroidAndComet) {
  at(0);
  Tminorbody ceres{};
  ceres.number = 1;
  std::strcpy(ceres.name, "Ceres");
  ceres.distance = 2.766619;
  ceres.eccentricity = 0.078636;
  ceres.inclination = 10.5868 * degree;
  ceres.node = 80.2664 * degree;
  ceres.perihelion = 73.5316 * degree;
  ceres.meananomaly = 334.3272 * degree;
  ceres.epoch = 2459800.5;
  ceres.kind = minorbodyasteroid;
  ceres.absolutemagnitude = 3.33f;
  ceres.slope = 0.12f;
  ceres.shown = 1;
  orbitmatrix(ceres);
  Tminorbody halley{};
  std::strcpy(halley.designation, "1P");
  std::strcpy(halley.name, "Halley");
  halley.distance = 0.585978;
  halley.eccentricity = 0.967143;
  halley.inclination = 162.2627 * degree;
  halley.node = 58.4201 * degree;
  halley.perihelion = 111.3325 * degree;
  halley.epoch = 2446467.3953;
  halley.kind = minorbodycomet;
  halley.absolutemagnitude = 5.5f;
  halley.slope = 8.0f;
  halley.shown = 1;
  orbitmatrix(halley);
  asteroidlist.records = {ceres};
  cometlist.records = {halley};

  Tobjecttexts t = texts(Object::asteroid(0));
  EXPECT_EQ(line(t.magnitude, "Parametro"), "Parametro G\t\t0.12");
  EXPECT_EQ(line(t.magnitude, "Mag. assoluta"), "Mag. assoluta H:\t3.33");
  EXPECT_EQ(line(t.magnitude, "Orbita"), "Orbita ellittica");
  EXPECT_NEAR(numbers(line(t.magnitude, "Anomalia media"))[0], 334.3272, 1e-4);
  EXPECT_NEAR(numbers(line(t.magnitude, "Semiasse maggiore"))[0], 2.766619, 1e-6);
  EXPECT_TRUE(has(t.position, "Distanza dal Sole"));
  EXPECT_TRUE(has(t.position, "Angolo di fase"));

  t = texts(Object::comet(0));
  EXPECT_EQ(line(t.magnitude, "Parametro"), "Parametro K\t\t8.00");
  EXPECT_EQ(line(t.magnitude, "Orbita"), "Orbita ellittica");
  EXPECT_NEAR(numbers(line(t.magnitude, "Passaggio al perielio"))[0], 2446467.3953, 1e-4);
  EXPECT_FALSE(has(t.magnitude, "Anomalia media"));
  // A hyperbolic comet names its perihelion distance.
  cometlist.records[0].eccentricity = 1.0002;
  t = texts(Object::comet(0));
  EXPECT_EQ(line(t.magnitude, "Orbita"), "Orbita iperbolica");
  EXPECT_NEAR(numbers(line(t.magnitude, "Distanza al perielio"))[0], 0.585978, 1e-6);
}

// The Moon, Mars and Jupiter against PyEphem: elongation from the Sun, phase angle, diameter; Jupiter's central
// meridians in Systems I and II; the Moon's age from the last new moon.
TEST_F(ObjectRows, BodiesAgainstPyEphem) {
  for (int i = 0; i < static_cast<int>(std::size(objectreference)); ++i) {
    SCOPED_TRACE(i);
    const Tobjectreference& ref = objectreference[i];
    at(i);
    struct Body {
      int row;
      double elongation, phase, diameter;
      double tolerance;  // degrees; the Moon is seen from Milan here, from the Earth's centre by PyEphem
    } bodies[] = {{bodymoon, ref.moonelongation, ref.moonphase, ref.moondiameter, 1.0},
                  {bodymars, ref.marselongation, ref.marsphase, ref.marsdiameter, 0.02},
                  {bodyjupiter, ref.jupiterelongation, ref.jupiterphase, ref.jupiterdiameter, 0.02}};
    for (const Body& b : bodies) {
      SCOPED_TRACE(b.row);
      const Tobjecttexts t = texts(Object::body(b.row));
      const std::vector<double> e = numbers(line(t.position, "Elongazione dal Sole"));
      ASSERT_EQ(e.size(), 2u) << t.position;
      EXPECT_NEAR(e[0] + e[1] / 60, b.elongation, b.tolerance + 1.0 / 60);
      EXPECT_NEAR(numbers(line(t.position, "Angolo di fase"))[0], b.phase, b.tolerance + 0.05);
      const std::vector<double> size = numbers(line(t.position, "Dimensioni apparenti"));
      ASSERT_FALSE(size.empty());
      EXPECT_NEAR(size[0], b.diameter, b.diameter * (b.row == bodymoon ? 0.02 : 0.01));
      EXPECT_TRUE(has(t.position, "PABL"));
      EXPECT_TRUE(has(t.position, "Parallelo centrale"));
    }
    // Jupiter: its three rotation systems on the meridian rows, against the IAU elements from PyEphem's place
    // and light time (the rows show tenths of a degree).
    const Tobjecttexts jupiter = texts(Object::body(bodyjupiter));
    const std::vector<double> cm = numbers(line(jupiter.position, "Meridiano centrale"));
    ASSERT_EQ(cm.size(), 2u) << jupiter.position;  // "Sis.I", "Sis.II" carry no digits
    const std::vector<double> third = numbers(line(jupiter.position, "\t\t\tSis.III"));
    ASSERT_EQ(third.size(), 1u) << jupiter.position;
    const auto angular = [](double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); };
    EXPECT_LT(angular(cm[0], ref.cml1), 0.1) << cm[0];
    EXPECT_LT(angular(cm[1], ref.cml2), 0.1) << cm[1];
    EXPECT_LT(angular(third[0], ref.cml3), 0.1) << third[0];
    // The Moon's age: from PyEphem's previous new moon, in whole days, hours and minutes.
    const Tobjecttexts moon = texts(Object::body(bodymoon));
    const std::vector<double> age = numbers(line(moon.magnitude, "Et\xE0 della Luna"));
    ASSERT_EQ(age.size(), 3u) << moon.magnitude;
    const double want = (ref.instant - ref.newmoon) * 1440.0;
    EXPECT_NEAR(age[0] * 1440 + age[1] * 60 + age[2], want, 3.0);
  }
}

// The Sun has no phase angle, bright limb or central meridian; the Moon has no elongation from the Moon; Mars
// is not on the Moon's "Magnitudine" page with an age.
TEST_F(ObjectRows, RowsOfTheSunAndMoon) {
  at(0);
  const Tobjecttexts sun = texts(Object::body(bodysun));
  EXPECT_FALSE(has(sun.position, "Angolo di fase"));
  EXPECT_FALSE(has(sun.position, "PABL"));
  EXPECT_FALSE(has(sun.position, "Meridiano centrale"));
  EXPECT_FALSE(has(sun.position, "Elongazione dal Sole"));
  EXPECT_TRUE(has(sun.position, "Elongazione dalla Luna"));
  EXPECT_TRUE(has(sun.position, "Dimensioni apparenti"));
  const Tobjecttexts moon = texts(Object::body(bodymoon));
  EXPECT_FALSE(has(moon.position, "Elongazione dalla Luna"));
  EXPECT_TRUE(has(moon.magnitude, "Et\xE0 della Luna"));
  const Tobjecttexts mars = texts(Object::body(bodymars));
  EXPECT_FALSE(has(mars.magnitude, "Et\xE0 della Luna"));
  // The Earth seen from the Earth: the observer's own body has no phase or face rows.
  const Tobjecttexts earth = texts(Object::body(bodyearth));
  EXPECT_FALSE(has(earth.position, "Angolo di fase"));
  EXPECT_FALSE(has(earth.position, "PABL"));
}

// The distance from the chart's centre and the position angle: the view centred on a star gives 0 and no angle;
// a star 1 deg north of the centre gives 1 deg and angle 0, one to the east 90.
TEST_F(ObjectRows, CentreDistanceAndPositionAngle) {
  at(0);
  Tstarrecord r;
  r.magnitude = 300;
  r.position = tofloat(radec(100, 20) * (50 * parsec));
  const Object centred = starobject(r);
  // Point the camera at the star's apparent direction.
  T3dvector p;
  ASSERT_TRUE(objectposition(centred, p, true));
  p += aberrationvector * length(p);
  normalize(p);
  T3dvector right = p % T3dvector(0, 1, 0);
  normalize(right);
  const T3dvector up = right % p;
  skycamera.view = T3x3matrix(right.x, right.y, right.z, up.x, up.y, up.z, p.x, p.y, p.z);
  Tobjecttexts t = texts(centred);
  for (double n : numbers(line(t.position, "Dal centro schermo"))) EXPECT_EQ(n, 0.0);
  EXPECT_FALSE(has(t.position, "Angolo di posizione"));
  // A second star one degree north (J2000) of the first, seen with the J2000 frame chosen.
  r.position = tofloat(radec(100, 21) * (50 * parsec));
  t = texts(starobject(r));
  std::vector<double> distance = numbers(line(t.position, "Dal centro schermo"));
  distance.resize(3);
  EXPECT_NEAR(distance[0] + distance[1] / 60 + distance[2] / 3600, 1.0, 2.0 / 3600);
  const double pa = numbers(line(t.position, "Angolo di posizione"))[0];
  EXPECT_LT(std::fabs(std::remainder(pa, 360.0)), 0.02);
  r.position = tofloat(radec(101, 20) * (50 * parsec));
  t = texts(starobject(r));
  EXPECT_NEAR(numbers(line(t.position, "Angolo di posizione"))[0], 90.0, 0.2);
}

// An artificial satellite's window gives its elements' epoch and their age at the chart's time, and says when they
// are too old for a valid place (the ISS's elements of 2018 January 20, a low orbit: 30 days).
TEST_F(ObjectRows, ASatellitesElementsAndTheirAge) {
  ASSERT_NO_FATAL_FAILURE(loadisselements());
  ASSERT_EQ(satellitecount, 1);
  const double epoch = satellitelist[0].epoch;  // 2018 January 20, 21:33 UT
  struct Case {
    double days;
    const char* age;
    bool outdated;
  };
  const Case cases[] = {{2.0, "2.0 giorni prima della data della carta", false},
                        {-10.0, "10.0 giorni dopo la data della carta", false},
                        {2551.0, "2551.0 giorni prima della data della carta", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    frame(epoch + c.days + 69.184 / 86400.0);
    const std::string summary = texts(Object::satellite(0)).summary;
    const std::string row = line(summary, "Elementi orbitali");
    EXPECT_EQ(row.rfind("Elementi orbitali del 20/01/2018: ", 0), 0u) << summary;
    EXPECT_NE(row.find(c.age), std::string::npos) << row;
    EXPECT_EQ(row.find("posizione non valida") != std::string::npos, c.outdated) << row;
    if (c.outdated) {
      EXPECT_NE(row.find("Carica elementi TLE"), std::string::npos) << row;
    }
  }
  freesatellites();
}


// The ISS at 54 deg over Milan (2018 January 21, 02:24 UTC, its elements of the day before): the rows give its
// pass, against PyEphem (SGP4, the same elements): rising 02:18:44, culmination 02:24:03, setting 02:29:21 UTC,
// visible for 10 minutes; not "Oggetto anticircumpolare", the rising of its present direction being hours away.
TEST_F(ObjectRows, AnArtificialSatelliteRisesCulminatesAndSetsWithItsPass) {
  ASSERT_NO_FATAL_FAILURE(loadisselements());
  for (const int shown : {1, 0}) {
    SCOPED_TRACE(shown);
    show_satellites = shown;
    frame(2458139.6 + 69.184 / 86400.0);
    const std::string summary = texts(Object::satellite(0)).summary;
    EXPECT_FALSE(has(summary, "anticircumpolare")) << summary;
    const std::vector<std::string> rows = lines(summary);
    const auto header = std::find(rows.begin(), rows.end(), "Sorge\tculmina\ttramonta");
    ASSERT_NE(header, rows.end()) << summary;
    ASSERT_NE(header + 1, rows.end());
    const std::vector<double> n = numbers(*(header + 1));
    ASSERT_EQ(n.size(), 6u) << *(header + 1);
    const double want[3] = {2458139.59634573, 2458139.600039508, 2458139.6037141415};
    for (int k = 0; k < 3; ++k) {
      const double d = clockdifference(dayminutes(want[k]), n[2 * k] * 60 + n[2 * k + 1]);
      EXPECT_GE(d, -0.1) << k;  // the row truncates to the minute
      EXPECT_LT(d, 1.1) << k;
    }
    const std::vector<double> span = numbers(line(summary, "visibile per"));
    ASSERT_EQ(span.size(), 2u) << summary;
    EXPECT_EQ(span[0] * 60 + span[1], 10.0);
  }
  show_satellites = 0;
  freesatellites();
}

}  // namespace
