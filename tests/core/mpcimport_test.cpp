/*
 * Checks that text files of orbital elements (MPCORB, ASTORB, one-line comets and user-defined
 * columns) turn into the right records, and that unusable files leave the stored data as it was.
 * Most import tests write a file, run an importer on it and inspect the global asteroidlist or
 * cometlist; some then reset the state and reload the table the importer saved. Lists, filter and
 * column format are shared globals, so loops over several imports either reset them or rely on
 * their staying unchanged. Lines made by the data generator are parsed back to prove writer and
 * reader agree. The position tests need a fixed order: ephemerides loaded, frames and Earth
 * computed for the date, camera placed, and only then the body's place.
 */
#include "core/solarsystem/mpcimport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base/calendar.h"
#include "core/base/frames.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "datagen/minorbodies/mpcwriter.h"
#include "tests/core/fuzz/minorbodyfuzz.h"
#include "tests/core/minorbodytestsupport.h"
#include "tests/statusassert.h"

namespace {

namespace fs = std::filesystem;
constexpr double kDegree = 0.017453292519943295;  // radians
constexpr double kArcsecond = kDegree / 3600;
// Body positions come out in metres while the element and reference distances are in AU, so
// comparisons multiply or divide by this.
constexpr double kAu = 149597870660.0;            // metres

// ---- Fixtures: published element lines --------------------------------------------------------------------------
// MPCORB lines. Ceres and Vesta: MPCORB.DAT of 2007 (epoch K107N), as quoted in the documentation of the
// Pan-STARRS MOPS Perl module PS::MOPS::MPC. Eros, (620057) 2005 CG81 and 2004 PC112 (no H, no G): the MPC's
// NEA.txt and Distant.txt of September 2026, as quoted in the tests of the Go package astrogo.
const char* const kCeres =
    "00001    3.34  0.12 K107N 113.41048   72.58976   80.39321   10.58682  0.0791382  0.21432817   2.7653485  0 "
    "MPO110568  6063  94 1802-2006 0.61 M-v 30h MPCW       0000      (1) Ceres              20061025";
const char* const kVesta =
    "00004    3.20  0.32 K107N 307.80111  149.83731  103.90970    7.13407  0.0886225  0.27152411   2.3619124  0 "
    "MPO135420  6449  82 1827-2007 0.60 M-v 18h MPCW       0000      (4) Vesta              20070808";
const char* const kEros =
    "00433   10.39  0.15 K2669  62.51145  178.91814  304.26797   10.82855  0.2228780  0.55970463   1.4582437  0 "
    "E2026-R13 18046  59 1893-2026 0.61 M-v 3Ek MPCORBFIT  1804    (433) Eros               20260902";
// The tilde form of a packed number: four base-62 digits added to 620000. Here v is 57, so ~000v
// is 620057.
const char* const kCg81 =
    "~000v    6.39  0.15 K2669 345.61933   56.19354  134.59964   26.11425  0.2400784  0.00247747  54.0916422  4 "
    "MPO733961    93  13 2005-2023 0.19 M-v 3Ek Pan        000A (620057) 2005 CG81          20230318";
// H and G are blank and the designation is a packed provisional one, so this line covers the
// unknown-magnitude and no-number paths (NaN, NaN and 0).
const char* const kPc112 =
    "K04PB2C             K048N   0.03358  277.30161   69.53412    2.35778  0.0417836  0.00333727  44.3481040  E "
    "MPO 70391     4   1   29 days 0.23         MPCM       200A          2004 PC112         20040911";

// The head of MPCORB.DAT (shortened), down to its rule of dashes.
const std::string kMpcorbHeader =
    "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n"
    "\n"
    "This file contains published orbital elements for all numbered and unnumbered\n"
    "multi-opposition minor planets for which it is possible to make reasonable\n"
    "predictions.\n"
    "\n"
    "The elements contained within MPCORB are divided into three sections,\n"
    "separated by blank lines.\n"
    "\n"
    "Des'n     H     G   Epoch     M        Peri.      Node       Incl.       e            n           a        "
    "Reference #Obs #Opp    Arc    rms  Perts   Computer\n"
    "\n" +
    std::string(160, '-') + "\n";

// ASTORB: the two sample records of Lowell Observatory's description of astorb.dat (epoch 1996 April 27).
const char* const kAstorbCeres =
    "     1 Ceres              E. Bowell        3.34  0.12 0.72 913.0 G?      0   0   0   0   0   0 56959 4750 "
    "19960427  80.477333  71.802404  80.659857 10.600303 0.07604100   2.76788714 19960414 2.3E-02  1.4E-04 19960416 "
    "2.7E-02 19960530 3.1E-02 20040111 3.1E-02 20040111";
const char* const kAstorbHertzsprung =
    "  1693 Hertzsprung        E. Bowell       10.97  0.15 0.74  39.5 C       0   0   0   0   0   0 20972   25 "
    "19960427 322.276332 234.698906  70.393559 11.942428 0.27460300   2.79629204 19950513 9.0E-01  7.9E-03 19960416 "
    "1.2E+00 19960610 1.3E+00 20010812 9.0E-01 20010813";

// One-line comet elements: the MPC's CometEls.txt of September 2026, as quoted in the tests of astrogo; the
// last line is the data generator's line for C/-43 K1 (JPL elements), whose designation cannot be packed.
const char* const kComets[] = {
    "0001P         2061 08  2.3518  0.571051  0.968024  112.1785   59.2781  162.1895  20260922   5.5  3.2  "
    "1P/Halley                                                MPC191592",
    "0001I         2017 09  9.4886  0.255240  1.199252  241.6845   24.5997  122.6778  20170904  23.0  2.0  "
    "1I/`Oumuamua                                             MPC107687",
    "0003D      a  2024 12  2.1391  0.827575  0.767046  192.1556  276.6851    7.2142  20260922  11.0  6.0  "
    "3D-A/Biela                                                76, 1135",
    "0332P      b  2016 03 17.1650  1.572891  0.489707  152.3711    3.8028    9.3805            19.0  4.0  "
    "332P-B/Ikeya-Murakami                                    MPEC 2016-EI8",
    "    CK14R030  2016 08  8.3994  7.266681  1.000000  113.3732  333.9781   90.7547  20260922   6.5  4.0  "
    "C/2014 R3 (PANSTARRS)                                    MPC194139",
    "    CK14UR1N  2031 01 16.6358 10.959407  1.004072  326.0935  190.0054   95.4459  20260922   2.5  3.2  "
    "C/2014 UN271 (Bernardinelli-Bernstein)                   MPEC 2026-RA1",
    "C/-43 K1       -43 05 25.0000  0.220000  1.000000   17.0000  170.0000  110.0000   -430525        4.0  "
    "C/-43 K1",
};

// Each item gets its own line end, the last one included. An empty item therefore becomes a blank
// line, which the tests use as the MPCORB section separator.
std::string lines(std::initializer_list<std::string> items) {
  std::string out;
  for (const std::string& item : items) out += item + "\n";
  return out;
}

// Exact, case-sensitive search that returns the first match, or null if there is none. The pointer
// goes into the list's own records, so it must not be kept across another import or reset.
const Tminorbody* findbody(const Tminorbodylist& list, const char* name) {
  for (const Tminorbody& body : list.records)
    if (std::strcmp(body.name, name) == 0) return &body;
  return nullptr;
}

// Adds nothing to its base; it only gives the tests that work on files and the global lists a
// suite name of their own.
class MinorBodyImport : public MinorBodyTest {};

// ---- Text helpers --------------------------------------------------------------------------------------------
TEST(MinorBodyText, PackedDates) {
  // A packed date is a century letter, two year digits, a month character and a day character,
  // with letters going on from 9. K107N reads as K = 20, year 10, month 7 and N = 23, hence 2010
  // July 23. Digits after the day are a decimal fraction: A5 adds 0.5 day and A25 adds 0.25.
  struct Case {
    const char* packed;
    double jd;  // NaN: not a packed date
  } cases[] = {
      {"K249A", 2460563.5},   // 2024 September 10
      {"K107N", 2455400.5},   // 2010 July 23
      {"K2669", 2461200.5},   // 2026 June 9
      {"J949P", 2449620.5},   // 1994 September 25
      {"I801V", 2407745.5},   // 1880 January 31
      {"K048N", 2453240.5},   // 2004 August 23
      {"K249A5", 2460564.0},  // a day fraction follows
      {"K249A25", 2460563.75},
      {"K24", NAN},
      {"K2#9A", NAN},
      {"k249A", NAN},
      {"K24?A", NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    const double jd = packeddatejd(c.packed);
    // NaN compares unequal to everything, itself included, so the rejected strings need their own
    // check and cannot go through EXPECT_EQ.
    if (std::isnan(c.jd)) EXPECT_TRUE(std::isnan(jd)) << jd;
    else EXPECT_EQ(jd, c.jd);
  }
  // Ties the packed form to the calendar routine, so that a Julian date typed wrongly in the table
  // above cannot hide a disagreement between the two.
  EXPECT_EQ(packeddatejd("K249A"), jdfromymd(2024, 9, 10));
}

TEST(MinorBodyText, PackedNumbers) {
  // The first character counts ten-thousands in base 62: A is 10, a is 36 and z is 61, so A1955 is
  // 101955 and z9999 is 619999. After a tilde come four base-62 digits on top of 620000, so the
  // largest, ~zzzz, is 620000 + 62^4 - 1 = 15396335.
  struct Case {
    const char* packed;
    std::int32_t number;
  } cases[] = {
      {"00001", 1},       {"99999", 99999},   {"A0000", 100000},   {"A1955", 101955}, {"a0001", 360001},
      {"z9999", 619999},  {"~0000", 620000},  {"~000v", 620057},   {"~zzzz", 15396335},
      {"00001  ", 1},     {"K24A00A", 0},     {"J95X00A", 0},      {"", 0},           {"~00-0", 0},
      {"A00x0", 0},       {"1234", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    // Zero means that the text holds no minor planet number. That covers packed provisional
    // designations, strings of the wrong length and characters that are no digit in their place.
    EXPECT_EQ(unpackminorplanetnumber(c.packed), c.number);
    // The data generator packs them back.
    if (c.number > 0 && std::strlen(c.packed) == 5) {
      // The way back is tried only for the exact five-character form; the entry with trailing
      // spaces is seven long and could not compare equal.
      EXPECT_EQ(packnumber(c.number), c.packed);
    }
  }
}

TEST(MinorBodyText, TrimAndSplit) {
  // Only spaces are trimmed, and only at the two ends: the leading tab and the inner space of the
  // last two entries survive. A text of spaces alone becomes empty.
  struct Trim {
    const char* text;
    const char* want;
  } trims[] = {{"  Ceres  ", "Ceres"}, {"Ceres", "Ceres"}, {"   ", ""}, {"", ""}, {"\tx ", "\tx"}, {" a b ", "a b"}};
  for (const Trim& t : trims) {
    SCOPED_TRACE(t.text);
    // trimspaces works in place, so it needs a writable copy and cannot be given the literal.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", t.text);
    trimspaces(buffer);
    EXPECT_STREQ(buffer, t.want);
  }

  // The first closed pair of parentheses is cut out of the source and its content goes to the
  // target; a second pair stays where it is. Without an opening parenthesis followed by a closing
  // one, both strings must be left alone.
  struct Split {
    const char* source;
    const char* target;         // the target after the call (it starts as "old")
    const char* sourceafter;
  } splits[] = {
      {"Ceres (1)", "1", "Ceres "},
      {"(433) Eros", "433", " Eros"},
      {"no parentheses", "old", "no parentheses"},
      {"only ( open", "old", "only ( open"},
      {"wrong ) order (", "old", "wrong ) order ("},
      {"a (b) c (d)", "b", "a  c (d)"},
      {"(a very long parenthesised text)", "a very", ""},
  };
  for (const Split& s : splits) {
    SCOPED_TRACE(s.source);
    // The target holds six characters and the terminator, which makes the last entry overflow it:
    // only "a very" is kept, while the source still loses the whole parenthesised text.
    char source[64], target[7];
    std::snprintf(source, sizeof source, "%s", s.source);
    // The preset text shows whether the call wrote to the target at all, which an empty buffer
    // could not tell.
    std::snprintf(target, sizeof target, "old");
    splitparenthesis(target, sizeof target, source);
    EXPECT_STREQ(target, s.target);
    EXPECT_STREQ(source, s.sourceafter);
  }
}

// ---- MPCORB -------------------------------------------------------------------------------------------------------
TEST_F(MinorBodyImport, MpcorbWithHeaderAndSections) {
  // The blank line before the last body stands for the gap between MPCORB sections. If it ended
  // the import, four bodies would be found instead of five.
  const std::string path = writefile("MPCORB.DAT", kMpcorbHeader + lines({kCeres, kVesta, kEros, kCg81, "", kPc112}));
  ASSERT_EQ(importmpcasteroids(path.c_str(), monitor()).code, 0);
  // Asserted rather than expected, because the loop below indexes the records by the position of
  // each case.
  ASSERT_EQ(asteroidlist.records.size(), 5u);

  struct Case {
    const char* name;
    std::int32_t number;
    const char* designation;
    double h, g, epoch, m, peri, node, incl, e, a;  // angles in degrees; NaN: no value
  } cases[] = {
      {"(1) Ceres", 1, "00001", 3.34, 0.12, 2455400.5, 113.41048, 72.58976, 80.39321, 10.58682, 0.0791382, 2.7653485},
      {"(4) Vesta", 4, "00004", 3.20, 0.32, 2455400.5, 307.80111, 149.83731, 103.90970, 7.13407, 0.0886225, 2.3619124},
      {"(433) Eros", 433, "00433", 10.39, 0.15, 2461200.5, 62.51145, 178.91814, 304.26797, 10.82855, 0.2228780,
       1.4582437},
      {"(620057) 2005 CG81", 620057, "~000v", 6.39, 0.15, 2461200.5, 345.61933, 56.19354, 134.59964, 26.11425,
       0.2400784, 54.0916422},
      {"2004 PC112", 0, "K04PB2C", NAN, NAN, 2453240.5, 0.03358, 277.30161, 69.53412, 2.35778, 0.0417836, 44.3481040},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const Tminorbody& b = asteroidlist.records[i];
    EXPECT_STREQ(b.name, c.name);
    EXPECT_EQ(b.number, c.number);
    // The designation keeps the packed text of the first columns as it stands, while the number is
    // unpacked from it and the name comes from the readable column.
    EXPECT_STREQ(b.designation, c.designation);
    EXPECT_EQ(b.kind, minorbodyasteroid);
    EXPECT_EQ(b.shown, 0);
    // Blank H and G must arrive as NaN and not as 0, since 0 would be a real and very bright
    // magnitude.
    if (std::isnan(c.h)) {
      EXPECT_TRUE(std::isnan(b.absolutemagnitude));
      EXPECT_TRUE(std::isnan(b.slope));
    } else {
      // The record stores H and G in single precision. The expected double has to be narrowed in
      // the same way, because 3.34 as a float and 3.34 as a double are different values.
      EXPECT_EQ(b.absolutemagnitude, static_cast<float>(c.h));
      EXPECT_EQ(b.slope, static_cast<float>(c.g));
    }
    EXPECT_EQ(b.epoch, c.epoch);
    // For an asteroid both epochs are the date of the elements. They differ for comets, where
    // epoch holds the perihelion time.
    EXPECT_EQ(b.osculationepoch, c.epoch);
    // Angles are converted to radians on import, so a few units of rounding are allowed here.
    // Eccentricity and distance are stored as read and must match exactly.
    EXPECT_DOUBLE_EQ(b.meananomaly, c.m * kDegree);
    EXPECT_DOUBLE_EQ(b.perihelion, c.peri * kDegree);
    EXPECT_DOUBLE_EQ(b.node, c.node * kDegree);
    EXPECT_DOUBLE_EQ(b.inclination, c.incl * kDegree);
    EXPECT_EQ(b.eccentricity, c.e);
    EXPECT_EQ(b.distance, c.a);
    // Recomputing the orbit matrix on a copy and comparing all nine terms proves that the importer
    // filled it from the final angles; a stale matrix would differ.
    Tminorbody copy = b;
    orbitmatrix(copy);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(b.orbit.m[k], copy.orbit.m[k]);
  }
  // The import saved the table (version 1).
  EXPECT_EQ(readfile(usertable("asteroid.tab")).substr(0, 11), "ASTERTABLE1");
  // The state is reset first so that the five bodies counted afterwards come from the saved table
  // and not from the import still in memory.
  resetstate();
  ASSERT_EQ(loadasteroidtable(), 0);
  EXPECT_EQ(asteroidlist.records.size(), 5u);
}

// Subset files start directly with an element line, so the importer must not insist on the header
// and its rule of dashes. Records keep the order of the file: Eros stays first although its number
// is higher.
TEST_F(MinorBodyImport, MpcorbSubsetWithoutHeader) {
  const std::string path = writefile("NEA.txt", lines({kEros, kCeres}));
  ASSERT_EQ(importmpcasteroids(path.c_str(), monitor()).code, 0);
  ASSERT_EQ(asteroidlist.records.size(), 2u);
  EXPECT_STREQ(asteroidlist.records[0].name, "(433) Eros");
}

// An import whose first element line cannot be read must fail as a whole, with the list in memory
// and the table on disk both unchanged. The two bodies imported here are the state that each bad
// file is measured against.
TEST_F(MinorBodyImport, BadFilesKeepTheDatabase) {
  const std::string good = writefile("good.txt", lines({kCeres, kVesta}));
  ASSERT_EQ(importmpcasteroids(good.c_str(), monitor()).code, 0);
  // The table is kept as a byte string, so even a rewrite with different content but the same
  // number of bodies would be noticed.
  const std::string table = readfile(usertable("asteroid.tab"));

  struct Case {
    const char* name;
    // The edited lines swap a field for text of the same width, for example nine characters for
    // 113.41048, so that the following columns stay in place and only the named field is wrong.
    // The epoch sits at offset 20, five characters wide.
    std::string content;
    // The importers share this signature, which lets one table drive the MPCORB and the ASTORB
    // reader.
    Tstatus (*import)(const char*, const Timportmonitor&);
    int result;
  } cases[] = {
      {"garbage", "Questo non \xe8 un file di elementi.\nNemmeno questa riga.\n", importmpcasteroids, importbadformat},
      {"header without its rule", "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n\nDes'n H G\n" + std::string(kCeres) + "\n",
       importmpcasteroids, importbadformat},
      {"header only", kMpcorbHeader, importmpcasteroids, importbadformat},
      {"empty file", "", importmpcasteroids, importbadformat},
      {"MPCORB lines given as ASTORB", lines({kCeres}), importastorb, importbadformat},
      {"comet lines given as MPCORB", lines({kComets[0]}), importmpcasteroids, importbadformat},
      {"ASTORB with a blank first line", lines({"", kAstorbCeres}), importastorb, importbadformat},
      {"first line cut before a", std::string(kCeres).substr(0, 90) + "\n", importmpcasteroids, importbadformat},
      {"bad packed epoch", std::string(kCeres).replace(20, 5, "K1?7N") + "\n", importmpcasteroids, importbadformat},
      // Elements that are no numbers cannot place a body (a NaN mean anomaly used to be taken).
      {"NaN mean anomaly", std::string(kCeres).replace(std::string(kCeres).find("113.41048"), 9, "      nan") + "\n",
       importmpcasteroids, importbadformat},
      {"blank mean anomaly", std::string(kCeres).replace(std::string(kCeres).find("113.41048"), 9, "         ") + "\n",
       importmpcasteroids, importbadformat},
      {"infinite inclination",
       std::string(kCeres).replace(std::string(kCeres).find("10.58682"), 8, "     inf") + "\n", importmpcasteroids,
       importbadformat},
      {"NaN eccentricity in ASTORB",
       std::string(kAstorbCeres).replace(std::string(kAstorbCeres).find("0.07604100"), 10, "       nan") + "\n",
       importastorb, importbadformat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writefile("bad.txt", c.content);
    EXPECT_EQ(c.import(path.c_str(), monitor()).code, c.result);
    // There is no reset between the cases on purpose: the same two bodies have to outlive every
    // bad file in turn. The assertion also guards the index on the next line.
    ASSERT_EQ(asteroidlist.records.size(), 2u);
    EXPECT_STREQ(asteroidlist.records[1].name, "(4) Vesta");
    EXPECT_EQ(readfile(usertable("asteroid.tab")), table);
  }
  // A file that cannot be opened has its own code, distinct from one that opens but holds no
  // usable elements.
  EXPECT_EQ(importmpcasteroids((root / "none.txt").c_str(), monitor()).code, importcannotopen);
  // A device or a FIFO is no element file: /dev/zero was read for ever, a FIFO waited for a writer.
  const fs::path fifo = root / "fifo.txt";
  // The FIFO has no writer, so a plain blocking open for reading would hang the test instead of
  // failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Two character devices, a FIFO and a directory: none is a regular file, so each of the three
  // importers has to refuse them before it reads a line.
  for (const char* path : {"/dev/zero", "/dev/null", fifo.c_str(), root.c_str()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(importmpcasteroids(path, monitor()).code, importcannotopen);
    EXPECT_EQ(importmpccomets(path, monitor()).code, importcannotopen);
    EXPECT_EQ(importastorb(path, monitor()).code, importcannotopen);
  }
  ASSERT_EQ(asteroidlist.records.size(), 2u);
}

// The counterpart of the test above: once at least one body has been read, an unreadable line ends
// the import but keeps what came before it, reports success and saves the table.
TEST_F(MinorBodyImport, ABadLineLaterEndsTheImportQuietly) {
  // Reading stops at the bad line and does not skip it: with garbage between Ceres and Vesta only
  // one body remains. A blank line ends an ASTORB file in the same way, though in MPCORB it merely
  // separates sections.
  struct Case {
    const char* name;
    std::string content;
    Tstatus (*import)(const char*, const Timportmonitor&);
    std::size_t bodies;
  } cases[] = {
      {"MPCORB cut inside the last line", lines({kCeres, kVesta, std::string(kEros).substr(0, 90)}),
       importmpcasteroids, 2},
      {"MPCORB garbage line", lines({kCeres, "garbage", kVesta}), importmpcasteroids, 1},
      {"ASTORB blank line in the middle", lines({kAstorbCeres, "", kAstorbHertzsprung}), importastorb, 1},
      {"ASTORB last line without a line end", std::string(kAstorbCeres) + "\n" + kAstorbHertzsprung, importastorb, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty state, otherwise bodies of the previous case could make up
    // the count.
    resetstate();
    const std::string path = writefile("part.txt", c.content);
    EXPECT_TRUE(c.import(path.c_str(), monitor()).ok());
    EXPECT_EQ(asteroidlist.records.size(), c.bodies);
    resetstate();
    ASSERT_EQ(loadasteroidtable(), 0);  // what was read is saved
    EXPECT_EQ(asteroidlist.records.size(), c.bodies);
  }
}

// The filter is applied as the lines are read, so bodies that fail it do not enter the list at
// all. A body whose value is unknown passes.
TEST_F(MinorBodyImport, FilterAppliesWhileImporting) {
  const std::string path = writefile("MPCORB.DAT", kMpcorbHeader + lines({kCeres, kVesta, kEros, kCg81, "", kPc112}));
  minorbodyfilter.on = 1;
  // Two switches are needed: the filter as a whole and this one criterion.
  minorbodyfilter.enabled[filterabsolutemagnitude] = 1;
  minorbodyfilter.minimum[filterabsolutemagnitude] = -2000;  // no lower limit
  // With H at most 4, Ceres (3.34) and Vesta (3.20) stay, while Eros (10.39) and 2005 CG81 (6.39)
  // are dropped.
  minorbodyfilter.maximum[filterabsolutemagnitude] = 4;
  ASSERT_EQ(importmpcasteroids(path.c_str(), monitor()).code, 0);
  ASSERT_EQ(asteroidlist.records.size(), 3u);  // Ceres, Vesta, and 2004 PC112 whose H is unknown
  EXPECT_STREQ(asteroidlist.records[1].name, "(4) Vesta");
  EXPECT_STREQ(asteroidlist.records[2].name, "2004 PC112");
}

TEST_F(MinorBodyImport, TextImportsMakeAnUndatedTable) {
  // The flag and a date are set beforehand, so the test sees the import clear them; starting from
  // an undated state it would prove nothing.
  asteroidtabledated = 1;
  asteroidtabledate = Tdatetime{2020, 1, 0, 1, 0, 0, 0, 0};
  const std::string path = writefile("NEA.txt", lines({kEros}));
  ASSERT_EQ(importmpcasteroids(path.c_str(), monitor()).code, 0);
  // The flag in memory and the tag in the file must agree: an undated list is saved with the
  // version 1 tag.
  EXPECT_EQ(asteroidtabledated, 0);
  EXPECT_EQ(readfile(usertable("asteroid.tab")).substr(0, 11), "ASTERTABLE1");
}

// ---- ASTORB ---------------------------------------------------------------------------------------------------------
TEST_F(MinorBodyImport, Astorb) {
  const std::string path = writefile("astorb.dat", lines({kAstorbCeres, kAstorbHertzsprung}));
  ASSERT_EQ(importastorb(path.c_str(), monitor()).code, 0);
  ASSERT_EQ(asteroidlist.records.size(), 2u);
  const Tminorbody& ceres = asteroidlist.records[0];
  EXPECT_EQ(ceres.number, 1);
  // Unlike MPCORB, ASTORB gives the number as plain text and the name without it, so the
  // designation is "1" and not "00001", and the name has no "(1)" in front.
  EXPECT_STREQ(ceres.designation, "1");
  EXPECT_STREQ(ceres.name, "Ceres");
  EXPECT_EQ(ceres.absolutemagnitude, 3.34f);
  EXPECT_EQ(ceres.slope, 0.12f);
  // The epoch is written as the digits 19960427 and stands for 0 h of that day, hence the half in
  // the Julian date.
  EXPECT_EQ(ceres.epoch, 2450200.5);  // 1996 April 27
  EXPECT_EQ(ceres.osculationepoch, 2450200.5);
  EXPECT_DOUBLE_EQ(ceres.meananomaly, 80.477333 * kDegree);
  EXPECT_DOUBLE_EQ(ceres.perihelion, 71.802404 * kDegree);
  EXPECT_DOUBLE_EQ(ceres.node, 80.659857 * kDegree);
  EXPECT_DOUBLE_EQ(ceres.inclination, 10.600303 * kDegree);
  EXPECT_EQ(ceres.eccentricity, 0.07604100);
  EXPECT_EQ(ceres.distance, 2.76788714);
  // The second record has a four-digit number and a longer name, which shows that the fields are
  // taken by column and not by counting words.
  const Tminorbody& hertzsprung = asteroidlist.records[1];
  EXPECT_EQ(hertzsprung.number, 1693);
  EXPECT_STREQ(hertzsprung.name, "Hertzsprung");
  EXPECT_DOUBLE_EQ(hertzsprung.meananomaly, 322.276332 * kDegree);
  EXPECT_EQ(hertzsprung.distance, 2.79629204);
}

// ---- MPC comets --------------------------------------------------------------------------------------------------
TEST_F(MinorBodyImport, MpcComets) {
  std::string content;
  for (const char* line : kComets) content += std::string(line) + "\n";
  const std::string path = writefile("CometEls.txt", content);
  ASSERT_EQ(importmpccomets(path.c_str(), monitor()).code, 0);
  // Every line has to be accepted, including the one with a blank epoch and the one whose unpacked
  // designation starts in the first column and which has no H.
  ASSERT_EQ(cometlist.records.size(), std::size(kComets));

  // The designation loses its outer spaces but keeps the inner ones, as in "0003D      a" with its
  // fragment letter. An osculation of 0 stands for a blank epoch column, and a NaN h for a blank
  // magnitude.
  struct Case {
    const char* name;
    std::int32_t number;
    const char* designation;
    double perihelionjd, q, e, osculation, h, k;
  } cases[] = {
      {"1P/Halley", 1, "0001P", 2474038.8518, 0.571051, 0.968024, 2461305.5, 5.5, 3.2},
      {"1I/`Oumuamua", 1, "0001I", 2458005.9886, 0.255240, 1.199252, jdfromymd(2017, 9, 4), 23.0, 2.0},
      {"3D-A/Biela", 3, "0003D      a", jdfromymd(2024, 12, 2.1391), 0.827575, 0.767046, 2461305.5, 11.0, 6.0},
      {"332P-B/Ikeya-Murakami", 332, "0332P      b", jdfromymd(2016, 3, 17.1650), 1.572891, 0.489707, 0, 19.0, 4.0},
      {"C/2014 R3 (PANSTARRS)", 0, "CK14R030", 2457608.8994, 7.266681, 1.0, 2461305.5, 6.5, 4.0},
      {"C/2014 UN271 (Bernardinelli-Bernstein)", 0, "CK14UR1N", jdfromymd(2031, 1, 16.6358), 10.959407, 1.004072,
       2461305.5, 2.5, 3.2},
      {"C/-43 K1", 0, "C/-43 K1", 1705496.5, 0.22, 1.0, jdfromymd(-43, 5, 25), NAN, 4.0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const Tminorbody& b = cometlist.records[i];
    EXPECT_STREQ(b.name, c.name);
    EXPECT_EQ(b.number, c.number);
    EXPECT_STREQ(b.designation, c.designation);
    EXPECT_EQ(b.kind, minorbodycomet);
    // Perihelion on 2061 August 2.3518 gives 2474038.8518. Near 2.4 million, neighbouring doubles
    // lie about 5e-10 apart, so the tolerance is some two steps.
    EXPECT_NEAR(b.epoch, c.perihelionjd, 1e-9);  // T
    // The epoch is the moment of perihelion itself, where the mean anomaly is zero by definition.
    EXPECT_EQ(b.meananomaly, 0);
    // Must be exact, since it decides what distance means on the next check. For 1P/Halley
    // 0.571051 / (1 - 0.968024) gives a of about 17.859 AU, while 1I with 1.199252 keeps its q of
    // 0.255240.
    EXPECT_EQ(b.eccentricity, c.e);
    // a = q / (1 - e) for ellipses; q itself for parabolas and hyperbolas.
    EXPECT_DOUBLE_EQ(b.distance, c.e < 1 ? c.q / (1 - c.e) : c.q);
    EXPECT_EQ(b.osculationepoch, c.osculation);
    if (std::isnan(c.h)) EXPECT_TRUE(std::isnan(b.absolutemagnitude));
    else EXPECT_EQ(b.absolutemagnitude, static_cast<float>(c.h));
    // For a comet the slope field holds the K of the magnitude law and not an asteroid's G, though
    // both use the same member.
    EXPECT_EQ(b.slope, static_cast<float>(c.k));
  }
  // The case table has no angles, so they are checked on the first comet alone. The line gives
  // them in the order perihelion, node, inclination, and three distinct values reveal any swap.
  EXPECT_DOUBLE_EQ(cometlist.records[0].perihelion, 112.1785 * kDegree);
  EXPECT_DOUBLE_EQ(cometlist.records[0].node, 59.2781 * kDegree);
  EXPECT_DOUBLE_EQ(cometlist.records[0].inclination, 162.1895 * kDegree);
}

TEST_F(MinorBodyImport, CometLineWithoutItsPerihelionDayFails) {
  std::string line = kComets[0];
  // Nine spaces replace the nine characters of the day field, so q and all later columns keep
  // their places. Being the only line of the file, its failure fails the whole import.
  line.replace(21, 9, "         ");
  const std::string path = writefile("c.txt", lines({line}));
  EXPECT_EQ(importmpccomets(path.c_str(), monitor()).code, importbadformat);
  EXPECT_TRUE(cometlist.records.empty());
}

// A comet's magnitude follows its published slope: Hale-Bopp with the MPC's H -2.0 and K 4.0 (C/1995 O1, as in
// PyEphem's documentation and tests) seen from the Earth's centre on 1997-04-01 0h is PyEphem's -1.64 (r 0.9309
// AU, delta 1.3623 AU) for the same elements; it was observed near -0.7 to -0.8. The same comet with the slope
// K 2.0 of another line is 0.16 mag fainter (the 2.5 K log10 r term at r 0.93).
TEST_F(MinorBodyImport, CometMagnitudeTakesItsPublishedSlope) {
  platform::setprogramfolder("");
  // The load has to fall between the two folder changes: the empty setting lets the series tables
  // be found, and the fixture's folder is put back right after.
  ASSERT_TRUE(succeeded(loadephemerides()));
  platform::setprogramfolder((root / "prog").string());
  Tcometelements halebopp;
  halebopp.designation = "C/1995 O1 (Hale-Bopp)";
  halebopp.perihelionjd = jdfromymd(1997, 3, 30.4376);
  // The published element is the semi-major axis, but the line carries q = a (1 - e): 186.4302 *
  // 0.0049912 is about 0.9305 AU.
  halebopp.q = 186.4302 * (1 - 0.99500880);
  halebopp.eccentricity = 0.99500880;
  halebopp.inclination = 89.3918;
  halebopp.node = 282.4192;
  halebopp.perihelion = 130.8382;
  halebopp.epochjd = NAN;
  halebopp.h = -2.0;
  halebopp.slope = 4.0;
  // A full copy in which only the designation and K change, so any difference in brightness comes
  // from the slope.
  Tcometelements flatter = halebopp;
  flatter.designation = "C/1995 O1 (Hale-Bopp) K2";
  flatter.slope = 2.0;
  // The elements go through a written line and the importer instead of straight into a record, so
  // the test also covers the column in which K travels.
  const std::string path = writefile("CometEls.txt", lines({mpccometline(halebopp), mpccometline(flatter)}));
  ASSERT_EQ(importmpccomets(path.c_str(), monitor()).code, 0);
  ASSERT_EQ(cometlist.records.size(), 2u);
  const double jd = jdfromymd(1997, 4, 1.0);
  // Order matters: the frames for the date come first, then the Earth, then the camera, because
  // the magnitude depends on the distance from the observer as well as from the Sun.
  calcframesfor(jd);
  updatebody(jd, bodyearth);
  skycamera.position = *bodytable[bodyearth].position;
  // With the flag at 0 the body is placed geometrically at jd, without light time.
  observer_near_flag = 0;
  // minorbodyposition writes place and magnitude into the record it is given, so it gets a copy
  // and the list keeps its imported state.
  Tminorbody body = cometlist.records[0];
  EXPECT_EQ(body.slope, 4.0f);
  minorbodyposition(body, jd);
  // Magnitudes are stored in hundredths, so -1.64 is about -164 here.
  EXPECT_NEAR(body.magnitude / 100.0, -1.64, 0.02);
  EXPECT_NEAR(body.magnitude / 100.0, -0.75, 1.0);  // observed
  Tminorbody flat = cometlist.records[1];
  minorbodyposition(flat, jd);
  // With r below 1 AU the logarithm is negative, so a smaller K makes the comet fainter: 2.5 * (2
  // - 4) * log10(0.9309) is about +0.16.
  EXPECT_NEAR((flat.magnitude - body.magnitude) / 100.0, -5 * std::log10(0.9309), 0.02);
}

// The table the imports save reads back whole: a near-parabolic comet whose six-decimal eccentricity makes its
// semi-major axis a million times its perihelion distance is kept by both (C/1933 D1 (Peltier), JPL SBDB
// elements, q 1.000678651794773 AU, e 0.9999987288461322, written with e 0.999999), and a body the reader
// would refuse (perihelion distance 2e-5 AU) is kept by neither, so that no table warns at its first reading.
TEST_F(MinorBodyImport, ImportedCometsReadBackWhole) {
  Tcometelements peltier;
  peltier.designation = "C/1933 D1 (Peltier)";
  peltier.perihelionjd = 2427110.196802978693;
  peltier.q = 1.000678651794773;
  peltier.eccentricity = 0.9999987288461322;
  peltier.inclination = 86.68037351127141;
  peltier.perihelion = 135.9842118215669;
  peltier.node = 312.4667769514201;
  // A modified Julian day turned into a Julian date: 2427132.5.
  peltier.epochjd = 27132 + 2400000.5;
  peltier.h = 11.3;
  peltier.slope = 4.0;
  Tcometelements grazer = peltier;
  grazer.designation = "C/2099 A1 (Grazer)";
  // With an eccentricity of 1 the distance is q itself, so this puts 2e-5 AU straight into the
  // record.
  grazer.q = 0.00002;
  grazer.eccentricity = 1.0;
  const std::string path =
      writefile("CometEls.txt", lines({kComets[0], mpccometline(peltier), mpccometline(grazer)}));
  ASSERT_EQ(importmpccomets(path.c_str(), monitor()).code, 0);
  // Three lines went in and two bodies come out: the refused comet is left out without failing the
  // import or stopping it.
  ASSERT_EQ(cometlist.records.size(), 2u);
  EXPECT_STREQ(cometlist.records[1].name, "C/1933 D1 (Peltier)");
  // The line carries six decimals, so q is 1.000679 and 1 - e is 0.000001, which makes a about
  // 1000679 AU. Subtracting numbers this close loses digits, hence the tolerance of 1 AU.
  EXPECT_NEAR(cometlist.records[1].distance, 1.000679 / 1e-6, 1);

  std::vector<std::string> notices;
  // Collects the warnings that the table reader would otherwise show, so that their absence can be
  // tested.
  platform::setmessagehandler([&](const std::string& text, const std::string&) { notices.push_back(text); });
  // Emptied by hand so that both comets counted below have been read from the saved table.
  cometlist = Tminorbodylist{};
  ASSERT_EQ(loadcomettable(), 0);
  EXPECT_EQ(cometlist.records.size(), 2u);
  // The streamed text is evaluated only if the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(notices.empty()) << notices.front();
}

// ---- User column formats ---------------------------------------------------------------------------------------------
// A line with each text starting at its column (1 = first).
std::string columns(std::initializer_list<std::pair<int, const char*>> fields) {
  std::string line;
  for (const auto& [column, text] : fields) {
    // Columns count from 1 and string offsets from 0: text at column 12 starts at offset 11.
    const std::size_t at = static_cast<std::size_t>(column - 1), n = std::strlen(text);
    // The line is only ever widened, with spaces, so fields may come in any order and gaps stay
    // blank. Text placed over an earlier field replaces it.
    if (line.size() < at + n) line.resize(at + n, ' ');
    line.replace(at, n, text);
  }
  return line;
}

TEST_F(MinorBodyImport, UserColumnFormats) {
  // Columns: 1 name (10), 12 a or q (10), 23 e, 34 argument of perihelion, 45 inclination, 56 node (10 each),
  // 67 epoch (12), 80 month (5), 86 day (7), 94 M (10), 105 H (5), 111 G (5).
  const auto field = [](int column, int width) { return Tcolumnfield{column, width}; };
  Tcolumnformat base;
  // The order of this array is fixed: a or q, eccentricity, argument of perihelion, inclination,
  // node. Inclination comes before node here, the reverse of MPCORB lines.
  base.elements = {field(12, 10), field(23, 10), field(34, 10), field(45, 10), field(56, 10)};
  base.name = field(1, 10);
  base.epoch = field(67, 12);
  base.hasmagnitude = 1;
  base.magnitude = field(105, 5);
  base.month = field(80, 5);  // used only with epoch kind 2
  base.day = field(86, 7);

  struct Case {
    const char* name;
    Tcolumnformat format;
    bool comet;
    std::string line;
    const char* bodyname;
    const char* designation;
    std::int32_t number;
    // The list initialisers below fill these by position: epoch, mean anomaly, H, slope,
    // semi-major axis or q, eccentricity.
    double epoch, m, h, g, a, e;
  };
  std::vector<Case> cases;
  {
    // With no slope column an asteroid gets 0.023 and a comet 6.25, and a missing mean anomaly
    // becomes 0. The number in parentheses is taken out of the name and also serves as the
    // designation.
    Case c{"name with its number in parentheses; decimal year; no M, no G", base, false,
           columns({{1, "Ceres (1)"}, {12, "2.7653485"}, {23, "0.0791382"}, {34, "72.58976"}, {45, "10.58682"},
                    {56, "80.39321"}, {67, "2000.0"}, {105, "3.34"}}),
           "Ceres", "1", 1, 2451545.0, 0, 3.34, 0.023, 2.7653485, 0.0791382};
    // Epoch kind 1 reads a decimal year, counted in years of 365.25 days: 2000.0 is 2415020 + 100
    // * 365.25 = 2451545.0.
    c.format.epochkind = 1;
    // Tells the reader that the first element is a; left at 0, the column is taken as the
    // perihelion distance q.
    c.format.semimajoraxis = 1;
    cases.push_back(c);
  }
  {
    // The year 2061.5 becomes 2415020 + 161.5 * 365.25 = 2474007.875. The column holds q, so the
    // record must hold a = q / (1 - e), about 17.859 AU.
    Case c{"comet on an ellipse given q; no G", base, true,
           columns({{1, "Halley"}, {12, "0.571051"}, {23, "0.968024"}, {34, "72.58976"}, {45, "10.58682"},
                    {56, "80.39321"}, {67, "2061.5"}, {105, "5.5"}}),
           "Halley", "", 0, 2415020.0 + 161.5 * 365.25, 0, 5.5, 6.25, 0.571051 / (1 - 0.968024), 0.968024};
    c.format.epochkind = 1;
    cases.push_back(c);
  }
  {
    // The format stays as in base: epoch kind 0 reads the number as a Julian date. The magnitude
    // column is declared but empty, which gives 0 and not NaN.
    Case c{"comet on a hyperbola keeps q; Julian-date epoch", base, true,
           columns({{1, "Oumuamua"}, {12, "0.255240"}, {23, "1.199252"}, {34, "72.58976"}, {45, "10.58682"},
                    {56, "80.39321"}, {67, "2458005.9886"}}),
           "Oumuamua", "", 0, 2458005.9886, 0, 0, 6.25, 0.255240, 1.199252};
    cases.push_back(c);
  }
  {
    // Year, month and day; M and G columns; the number column holds the name in parentheses.
    Case c{"number with its name in parentheses; year, month, day", base, false,
           columns({{1, "1 (Ceres)"}, {12, "2.7653485"}, {23, "0.0791382"}, {34, "72.58976"}, {45, "10.58682"},
                    {56, "80.39321"}, {67, "2000"}, {80, "7"}, {86, "23.5"}, {94, "113.41048"}, {105, "3.34"},
                    {111, "0.12"}}),
           "Ceres", "1", 1, 2451749.0, 113.41048 * kDegree, 3.34, 0.12, 2.7653485, 0.0791382};
    // The roles are swapped: the number has the column and the name has none, so the text in
    // parentheses has to supply the name.
    c.format.number = field(1, 10);
    c.format.name = field(0, 0);
    c.format.semimajoraxis = 1;
    // Kind 2 joins three columns: year 2000, month 7 and day 23.5 make 2451749.0, with the half
    // day taken from the day field.
    c.format.epochkind = 2;
    c.format.hasmeananomaly = 1;
    c.format.meananomaly = field(94, 10);
    c.format.hasslope = 1;
    c.format.slope = field(111, 5);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    // The column importers take their layout from this global and not from an argument, so it has
    // to be set before each call.
    columnformat = c.format;
    const std::string path = writefile("user.txt", c.line + "\n");
    ASSERT_TRUE((c.comet ? importcometcolumns(path.c_str(), monitor()) : importasteroidcolumns(path.c_str(), monitor())).ok());
    const Tminorbodylist& list = c.comet ? cometlist : asteroidlist;
    ASSERT_EQ(list.records.size(), 1u);
    const Tminorbody& b = list.records[0];
    EXPECT_STREQ(b.name, c.bodyname);
    EXPECT_STREQ(b.designation, c.designation);
    EXPECT_EQ(b.number, c.number);
    EXPECT_DOUBLE_EQ(b.epoch, c.epoch);
    // A column format describes a single epoch, so both members get it, for comets as well. This
    // differs from the MPC comet lines, which carry two dates.
    EXPECT_EQ(b.osculationepoch, b.epoch);
    EXPECT_DOUBLE_EQ(b.meananomaly, c.m);
    EXPECT_EQ(b.absolutemagnitude, static_cast<float>(c.h));
    EXPECT_EQ(b.slope, static_cast<float>(c.g));
    EXPECT_DOUBLE_EQ(b.distance, c.a);
    EXPECT_EQ(b.eccentricity, c.e);
    EXPECT_EQ(b.kind, c.comet ? minorbodycomet : minorbodyasteroid);
    // The three angles are the same in each case line and so are written out here; their distinct
    // values would show up any mix of columns.
    EXPECT_DOUBLE_EQ(b.perihelion, 72.58976 * kDegree);
    EXPECT_DOUBLE_EQ(b.inclination, 10.58682 * kDegree);
    EXPECT_DOUBLE_EQ(b.node, 80.39321 * kDegree);
  }

  // Radians, a Julian-date epoch, two header lines.
  resetstate();
  Tcolumnformat radians = base;
  // Angles already in radians are stored without a conversion, which is why the checks below can
  // demand exact equality.
  radians.angleunit = 1;
  radians.semimajoraxis = 1;
  // Both lines in front must be skipped unread. Taken as data, the first would fail the whole
  // import as an unreadable first line.
  radians.headerlines = 2;
  columnformat = radians;
  const std::string radianline = columns({{1, "Prova"}, {12, "2.5"}, {23, "0.1"}, {34, "1.0"}, {45, "0.5"},
                                          {56, "2.0"}, {67, "2451545.25"}});
  const std::string radianpath = writefile("user.txt", "intestazione\n----\n" + radianline + "\n");
  ASSERT_EQ(importasteroidcolumns(radianpath.c_str(), monitor()).code, 0);
  ASSERT_EQ(asteroidlist.records.size(), 1u);
  EXPECT_EQ(asteroidlist.records[0].perihelion, 1.0);
  EXPECT_EQ(asteroidlist.records[0].inclination, 0.5);
  EXPECT_EQ(asteroidlist.records[0].node, 2.0);
  EXPECT_EQ(asteroidlist.records[0].epoch, 2451545.25);
  EXPECT_EQ(asteroidlist.records[0].absolutemagnitude, 0.0f);  // an H column without text gives 0

  // A line without one of the five elements fails; as the first line, the whole import fails.
  resetstate();
  columnformat = base;
  const std::string missing =
      writefile("user.txt", columns({{1, "Prova"}, {12, "2.5"}, {23, "0.1"}, {67, "2451545.25"}}) + "\n");
  // The line has a name, q, e and an epoch but none of the three angles. Blank elements must not
  // be read as 0, unlike a blank magnitude.
  EXPECT_EQ(importasteroidcolumns(missing.c_str(), monitor()).code, importbadformat);
  EXPECT_TRUE(asteroidlist.records.empty());
}

// Values no calendar or float can hold: the line fails, or H becomes an infinity; nothing undefined.
TEST(MinorBodyColumns, HugeValues) {
  Tcolumnformat f;
  f.elements = {Tcolumnfield{1, 5}, Tcolumnfield{7, 5}, Tcolumnfield{13, 5}, Tcolumnfield{19, 5}, Tcolumnfield{25, 5}};
  // Year, month and day are read apart, so the year column can hold a number far beyond any
  // calendar.
  f.epochkind = 2;
  f.epoch = {31, 14};
  f.month = {46, 3};
  f.day = {50, 3};
  f.hasmagnitude = 1;
  f.magnitude = {54, 8};
  // parsecolumnline is called directly on a local format, without a file or the global
  // columnformat, so the format is prepared here by hand.
  preparecolumnformat(f);
  Tminorbody b{};
  // -1 reports a line that cannot be used: the year 444404000000 is refused instead of being
  // forced into an integer or a date.
  EXPECT_EQ(parsecolumnline(f, false, "2.5   0.1   1     2     3     444404000000   7   23  5", b), -1);
  // 1 reports a good line. A magnitude of 1e300 is a valid double but far above the float limit of
  // about 3.4e38, so it becomes an infinity while the rest of the record stays usable.
  EXPECT_EQ(parsecolumnline(f, false, "2.5   0.1   1     2     3     2000           7   23  1e300", b), 1);
  EXPECT_TRUE(std::isinf(b.absolutemagnitude));
  EXPECT_EQ(b.epoch, jdfromymd(2000, 7, 23));
}

// Preparing a format clears the columns whose option is off and limits the widths of the text
// fields, so leftovers of another setting cannot be read by mistake.
TEST(MinorBodyColumns, PreparingTheFormat) {
  Tcolumnformat f;
  // Only kind 2 uses separate month and day columns, so with kind 1 both must be cleared.
  f.epochkind = 1;
  f.month = {10, 2};
  f.day = {13, 2};
  f.hasmeananomaly = 0;
  f.meananomaly = {20, 5};
  f.hasmagnitude = 1;
  f.magnitude = {30, 5};
  f.hasslope = 0;
  f.slope = {40, 5};
  f.name = {1, 200};
  // 64 is just one over the limit of 63 and tests the boundary, while the 200 above tests a width
  // far beyond it.
  f.number = {2, 64};
  preparecolumnformat(f);
  EXPECT_EQ(f.month.width, 0);
  EXPECT_EQ(f.day.column, 0);
  EXPECT_EQ(f.meananomaly.width, 0);
  // The one option that is switched on keeps its width, which shows that the clearing is
  // selective.
  EXPECT_EQ(f.magnitude.width, 5);
  EXPECT_EQ(f.slope.column, 0);
  EXPECT_EQ(f.name.width, 63);
  EXPECT_EQ(f.number.width, 63);
}

// ---- The data generator's writers, read back by the importers -------------------------------------------------------
TEST(MinorBodyWriters, MpcorbLinesReadBack) {
  struct Case {
    // Filled by position: number, name, designation, H, G, epoch, then mean anomaly, perihelion,
    // node and inclination in degrees, eccentricity and a.
    Tasteroidelements body;
    const char* packed;
    const char* readable;
  } cases[] = {
      {{1, "Ceres", "A801 AA", 3.33, 0.12, 2459800.5, 334.3271698971151, 73.53162522557164, 80.2664361119415,
        10.58679512153367, 0.07863575691875528, 2.766619044655007},
       "00001", "(1) Ceres"},
      {{101955, "Bennu", "1999 RQ36", 20.21, 0.15, 2459800.5, 101.7, 66.2, 2.06, 6.03, 0.2037, 1.126},
       "A1955", "(101955) Bennu"},
      {{620057, "", "2005 CG81", 6.39, 0.15, 2459800.5, 345.6, 56.2, 134.6, 26.1, 0.24, 54.09}, "~000v",
       "(620057) 2005 CG81"},
      {{0, "", "2022 HK5", 18.0, NAN, 2459800.5, 10.0, 20.0, 30.0, 4.0, 0.1, 2.2}, "K22H05K", "2022 HK5"},
      // An epoch at 12 h: written at 0 h with the mean anomaly carried back half a day.
      {{0, "", "2022 OU15", 18.0, 0.15, 2459801.0, 10.0, 20.0, 30.0, 4.0, 0.1, 1.0}, "K22O15U", "2022 OU15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readable);
    const std::string line = mpcorbline(c.body);
    // The full record width is asserted first, since a shorter line would shift or cut the columns
    // read back below.
    ASSERT_EQ(line.size(), 202u);
    // The packed designation is padded to seven characters: a five-character number is followed by
    // two spaces, a provisional designation fills the field.
    EXPECT_EQ(line.substr(0, 7), std::string(c.packed) + std::string(7 - std::strlen(c.packed), ' '));
    Tminorbody b{};
    ASSERT_EQ(parsempcorbline(line.c_str(), b), 1);
    EXPECT_EQ(b.number, c.body.number);
    EXPECT_STREQ(b.name, c.readable);
    EXPECT_NEAR(b.distance, c.body.a, 1e-7);
    // The tolerances follow from the written decimals: seven for the eccentricity and five for the
    // angles, so half a unit of the last place plus a little slack.
    EXPECT_NEAR(b.eccentricity, c.body.eccentricity, 0.6e-7);
    EXPECT_NEAR(b.perihelion, c.body.perihelion * kDegree, 0.6e-5 * kDegree);
    EXPECT_NEAR(b.inclination, c.body.inclination * kDegree, 0.6e-5 * kDegree);
    EXPECT_NEAR(b.node, c.body.node * kDegree, 0.6e-5 * kDegree);
    // The mean anomaly at the written epoch, compared at the list's epoch.
    const double motion = 0.01720209895 / (c.body.a * std::sqrt(c.body.a));  // radians per day
    // Moves the anomaly that was read forward to the original epoch before comparing. For 2022
    // OU15 with a = 1 the motion is about 0.9856 degrees a day, so 10 degrees at 12 h are written
    // as about 9.5072 at 0 h and the half day gives them back.
    EXPECT_NEAR(b.meananomaly + motion * (c.body.epochjd - b.epoch), c.body.meananomaly * kDegree, 0.6e-5 * kDegree);
    // The written date may lie before the original epoch by up to half a day; the small extra
    // absorbs floating-point rounding.
    EXPECT_LE(c.body.epochjd - b.epoch, 0.5 + 1e-9);
    if (std::isnan(c.body.g)) {
      EXPECT_TRUE(std::isnan(b.slope));
    }
  }
  EXPECT_EQ(packdate(2024, 9, 10), "K249A");
  // The cycle count 271 is packed as R1, with R standing for 27, and moves between the two
  // letters: U, R1, N. A comet such as 1995 O1 ends in 0 instead of a second letter.
  EXPECT_EQ(packprovisional("2014 UN271"), "K14UR1N");
  EXPECT_EQ(packprovisional("1995 O1"), "J95O010");
  // Text that does not have the form of a provisional designation gives an empty string, not a
  // partly packed one.
  EXPECT_EQ(packprovisional("A/2018 W3"), "");
}

TEST(MinorBodyWriters, CometLinesReadBack) {
  struct Case {
    const char* designation;
    // A fragment letter is written in lower case, right-aligned in columns 11 and 12 (b or ba), or
    // takes the place of the final 0 of a provisional designation. Names with a negative year
    // cannot be packed and are written as they are from column 1.
    const char* columns;  // columns 1-14 as written
    double perihelionjd, q, e;
  } cases[] = {
      {"1P/Halley", "0001P         ", 2446467.395317050925, 0.585978111516909, 0.967142908462304},
      {"73P/Schwassmann-Wachmann 3-B", "0073P      b  ", 2453894.424427309021, 0.9391110367239190, 0.69328552082638},
      {"73P/Schwassmann-Wachmann 3-BA", "0073P     ba  ", 2453893.0, 0.94, 0.68},
      {"C/1995 O1 (Hale-Bopp)", "    CJ95O010  ", 2450539.43, 0.914, 0.995},
      {"C/1882 R1-A (Great September comet)", "    CI82R01a  ", 2408706.22, 0.00775, 0.999899},
      {"C/2014 UN271 (Bernardinelli-Bernstein)", "    CK14UR1N  ", 2462888.43, 10.9537, 0.99957},
      {"C/-43 K1", "C/-43 K1      ", 1705496.5, 0.22, 1.0},
      {"C/-146 P1", "C/-146 P1     ", 1667909.5, 0.43, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.designation);
    Tcometelements comet;
    comet.designation = c.designation;
    comet.perihelionjd = c.perihelionjd;
    comet.q = c.q;
    comet.eccentricity = c.e;
    comet.perihelion = 10;
    comet.node = 20;
    comet.inclination = 30;
    comet.epochjd = c.perihelionjd;
    // An unknown H is written blank and has to come back as NaN at the end of the loop.
    comet.h = NAN;
    comet.slope = 4.0;
    const std::string line = mpccometline(comet);
    EXPECT_EQ(line.substr(0, 14), c.columns);
    Tminorbody b{};
    ASSERT_EQ(parsempccometline(line.c_str(), b), 1);
    // The day of perihelion has four decimals, so rounding moves it by at most 0.5e-4 day.
    EXPECT_NEAR(b.epoch, c.perihelionjd, 0.51e-4);
    // Undoes the importer's a = q / (1 - e) with the eccentricity as read, so the rounding of e
    // cancels out and only the six decimals of q remain.
    EXPECT_NEAR(c.e < 1 ? b.distance * (1 - b.eccentricity) : b.distance, c.q, 0.51e-6);
    EXPECT_STREQ(b.name, c.designation);
    EXPECT_TRUE(std::isnan(b.absolutemagnitude));
  }
}

// ---- Garbage never crashes a reader: the fuzz bodies over mutated fixtures ---------------------------------------------
TEST_F(MinorBodyImport, FuzzBodiesOverMutatedInputs) {
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(20240917);
  const auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  const auto mutate = [&](std::string text) {
    // An empty text would make the remainders below divide by zero.
    if (text.empty()) return text;
    // Overwrites up to eight characters; fewer if the same position is drawn twice.
    for (int k = 0; k < 8; ++k) text[random() % text.size()] = static_cast<char>(random() % 256);
    // About one text in three is also cut at a random length, possibly down to nothing, to reach
    // the handling of short lines.
    if (random() % 3 == 0) text.resize(random() % text.size());
    return text;
  };
  std::vector<std::string> seeds = {kMpcorbHeader + lines({kCeres, kVesta, "", kPc112}),
                                    lines({kAstorbCeres, kAstorbHertzsprung})};
  for (const char* line : kComets) seeds.push_back(std::string(line) + "\n");
  // A valid table (the one an import of the MPCORB seed saves), its tag replaced by an odd byte.
  const std::string mpcorb = writefile("seed.txt", seeds[0]);
  ASSERT_EQ(importmpcasteroids(mpcorb.c_str(), monitor()).code, 0);
  // Drops the eleven characters of the version tag and puts a single byte in front of the body of
  // the table.
  const std::string table = "\x01" + readfile(usertable("asteroid.tab")).substr(11);
  seeds.push_back(table);
  const std::string input = (root / "input").string();

  for (int round = 0; round < 300; ++round) {
    std::string text = mutate(seeds[static_cast<std::size_t>(round) % seeds.size()]);
    if (round % 5 == 0) {
      // Every fifth round throws the seed away and uses up to 299 random bytes, which have no line
      // structure to lean on.
      text.resize(random() % 300);
      for (char& c : text) c = static_cast<char>(random() % 256);
    }
    const std::vector<std::uint8_t> data = bytes(text);
    // Names the round and the seed, so that a failure can be traced to its input.
    const std::string name = "round " + std::to_string(round) + " of seed " + std::to_string(round % seeds.size());
    // An empty result means that the run passed; otherwise the returned text is shown by the
    // failed comparison.
    EXPECT_EQ(fuzzreplay::run(name, [&] { minorbodyfuzz::parselines(data.data(), data.size()); }), "");
    EXPECT_EQ(fuzzreplay::run(name, [&] { minorbodyfuzz::importfile(data.data(), data.size(), input); }), "");
  }
  // The valid table itself, and every cut of it.
  for (std::size_t cut = 1; cut <= table.size(); cut += 5) {
    // The cuts grow by five bytes, 1, 6, 11 and so on, so the data ends at many different places
    // inside a record.
    const std::vector<std::uint8_t> data = bytes(table.substr(0, cut));
    EXPECT_EQ(fuzzreplay::run("the table cut at " + std::to_string(cut),
                              [&] { minorbodyfuzz::importfile(data.data(), data.size(), input); }),
              "");
  }
  // Steps of five from 1 reach the full length only for some table sizes, so the uncut table gets
  // a run of its own.
  const std::vector<std::uint8_t> whole = bytes(table);
  EXPECT_EQ(fuzzreplay::run("the whole table", [&] { minorbodyfuzz::importfile(whole.data(), whole.size(), input); }),
            "");
}

// ---- Positions of imported bodies against PyEphem --------------------------------------------------------------------
// Rows printed by tests/core/reference/minorbodies_reference.py (PyEphem 4.1.4): TT Julian day; the light-time
// instant; PyEphem's heliocentric J2000 ecliptic longitude and latitude (radians) at that instant and the
// distance from the Sun (AU); the Earth's heliocentric J2000 equatorial position (AU, usual x, y, z axes); the
// astrometric geocentric right ascension and declination (J2000, radians) and distance (AU).
struct Treference {
  const char* name;
  // The retarded instant is jdtt less the light time. For the first row 2.0020 AU take about
  // 0.01156 day, so .5 becomes .4884.
  double jdtt, retarded, longitude, latitude, sundistance;
  double earth[3];
  double rightascension, declination, earthdistance;
};
const Treference kReference[] = {
  {"(1) Ceres", 2455400.500000, 2455400.4884374505, 4.784705119640, -0.044396677008, 2.8661706448, {0.506698389139, -0.807886741216, -0.350240029826}, 4.543821572085, -0.467643534073, 2.0019934177},
  {"(1) Ceres", 2455340.250000, 2455340.2390251257, 4.575767370994, -0.005802349522, 2.8215363026, {-0.469775617653, -0.822947653462, -0.356763760170}, 4.761624955747, -0.417279329562, 1.9002405405},
  {"(1) Ceres", 2455480.750000, 2455480.7323789606, 5.054862917654, -0.091015113938, 2.9170272350, {0.951271526188, 0.278090204239, 0.120556244584}, 4.721432322112, -0.496083838138, 3.0509884357},
  {"(4) Vesta", 2455400.500000, 2455400.4842908736, 3.367814432876, 0.124496128596, 2.2461812496, {0.506698389139, -0.807886741216, -0.350240029826}, 3.052873465980, 0.150306761414, 2.7199509144},
  {"(4) Vesta", 2455300.500000, 2455300.4901680644, 2.863483013105, 0.108138460927, 2.3415138721, {-0.917578913255, -0.371353531020, -0.160990824488}, 2.565938154101, 0.389904338653, 1.7023469210},
  {"(4) Vesta", 2455450.125000, 2455450.1074473984, 3.633580243132, 0.120704069959, 2.2066910267, {0.983655529928, -0.197523718898, -0.085632450597}, 3.427767757884, -0.027052299354, 3.0391387939},
  {"(433) Eros", 2461200.500000, 2461200.4940794837, 3.678551013180, -0.188649221488, 1.3732118607, {-0.213964610297, -0.910369571472, -0.394628454928}, 2.759492929911, -0.113498154949, 1.0251055956},
  {"(433) Eros", 2461150.500000, 2461150.4959640810, 3.064796880747, -0.148249310000, 1.2216256857, {-0.873698547801, -0.454807335272, -0.197148247433}, 2.066797190302, 0.098133567148, 0.6987977028},
  {"(433) Eros", 2461260.250000, 2461260.2409393182, 4.250676189015, -0.165319875757, 1.5591502190, {0.715579960103, -0.659260713043, -0.285784764313}, 3.485676700968, -0.322566363788, 1.5688084364},
  {"1P/Halley", 2461041.500000, 2461041.3023348767, 2.188820650893, -0.285752363776, 35.0748405457, {-0.174281369942, 0.887925040895, 0.384897698397}, 2.171421700334, 0.042501646564, 34.2246551514},
  {"1P/Halley", 2474000.500000, 2474000.4901524703, 0.525452040935, 0.155333340752, 0.9874117970, {0.055703091521, -0.931179330357, -0.403562157556}, 1.032272701108, 0.447867832927, 1.7050468922},
  {"1P/Halley", 2474060.250000, 2474060.2433336731, 4.351784615938, 0.056065304852, 0.7376901507, {0.878205582282, -0.459864635258, -0.199307118106}, 3.306050102660, -0.031970313647, 1.1542387009},
  {"1I/`Oumuamua", 2458005.500000, 2458005.4930479168, 2.894498595686, -0.773231308621, 0.2559077144, {0.978456833895, -0.219318013626, -0.095077424947}, 2.862319665274, -0.042458565646, 1.2037159204},
  {"1I/`Oumuamua", 2458045.500000, 2458045.4987307135, 0.445153870789, -0.024640190766, 1.2142016888, {0.898661220877, 0.394248040107, 0.170901014336}, 0.458584591371, 0.043496840037, 0.2197701335},
  {"1I/`Oumuamua", 2457990.250000, 2457990.2424099864, 3.884209469573, 0.447876038533, 0.5942559242, {0.888529801350, -0.442344974461, -0.191764767382}, 3.135625065954, 0.217661881893, 1.3141701221},
};

// Angle between two directions given as longitude and latitude (radians).
double separation(double lon1, double lat1, double lon2, double lat2) {
  // The haversine form keeps its precision for tiny angles: the cosine of one arcsecond differs
  // from 1 by only about 1e-11. It is also indifferent to full turns, which matters because atan2
  // gives -1.49848 where the reference says 4.78471.
  const double s = std::sin((lat2 - lat1) / 2), t = std::sin((lon2 - lon1) / 2);
  return 2 * std::asin(std::sqrt(s * s + std::cos(lat1) * std::cos(lat2) * t * t));
}

// Measured: 0.11" to 0.74" heliocentric (PyEphem keeps elements in single precision and gives its places on
// the ecliptic of date, taken back to J2000 with its own precession). The geocentric places are seen from the
// program's own Earth (the body table at the TT date), light time included, against PyEphem's astrometric
// places: 0.11" to 0.73", and 3.4" for 1I/`Oumuamua 0.22 AU from the Earth. The Earth of the table (PyEphem's,
// from its place of the Sun) lies within 60 km of the program's, and the heliocentric places differ by 174 km
// there; the rest is PyEphem's own: the Earth it uses for a body's place disagrees with its Sun by a few
// hundred kilometres. So the geocentric tolerance is 2", or 700 km at the body's distance where that is more.
TEST_F(MinorBodyImport, ImportedBodiesAgreeWithPyEphem) {
  // The series tables live in the installed data folder, which the fixture has moved away.
  platform::setprogramfolder("");
  ASSERT_TRUE(succeeded(loadephemerides()));
  platform::setprogramfolder((root / "prog").string());
  // Only the asteroids named in kReference are needed; each further body would lengthen the import
  // without being checked.
  const std::string asteroids = writefile("MPCORB.DAT", kMpcorbHeader + lines({kCeres, kVesta, kEros}));
  std::string comets;
  for (const char* line : kComets) comets += std::string(line) + "\n";
  const std::string cometpath = writefile("CometEls.txt", comets);
  ASSERT_EQ(importmpcasteroids(asteroids.c_str(), monitor()).code, 0);
  ASSERT_EQ(importmpccomets(cometpath.c_str(), monitor()).code, 0);

  // These maxima are gathered for the report at the end; the pass or fail decisions are made row
  // by row.
  double worsthelio = 0, worstgeo = 0, worstearth = 0;  // radians, radians, metres
  for (const Treference& r : kReference) {
    SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(r.jdtt));
    const Tminorbody* found = findbody(asteroidlist, r.name);
    // The two imports fill separate lists, so a name not found among the asteroids is looked up
    // among the comets.
    if (!found) found = findbody(cometlist, r.name);
    ASSERT_NE(found, nullptr);
    // Both calls of minorbodyposition below overwrite the working values, so they act on a copy.
    Tminorbody body = *found;
    // The program's Earth; PyEphem's (in the scene frame, y to the pole) for comparison only.
    calcframesfor(r.jdtt);
    // The Earth is computed for the TT date of the row, not for the retarded instant: the observer
    // stands where the light arrives.
    updatebody(r.jdtt, bodyearth);
    const T3dvector earth = *bodytable[bodyearth].position;
    // The reference has z towards the pole and the scene has y, so the second and third components
    // change places: (0.507, -0.808, -0.350) becomes (0.507, -0.350, -0.808). The gap is only
    // reported.
    worstearth = std::max(worstearth, length(earth - T3dvector(r.earth[0], r.earth[2], r.earth[1]) * kAu));
    skycamera.position = earth;

    // Heliocentric: the geometric place at PyEphem's light-time instant, on the J2000 ecliptic.
    observer_near_flag = 0;
    // The instant already has the light time taken off, so the flag is 0 here; correcting once
    // more would place the body too early on its orbit.
    minorbodyposition(body, r.retarded);
    const T3dvector ecliptic = eclipticj2000matrix * body.position;
    // As y points to the pole, longitude is measured in the x-z plane and latitude is the height
    // of y above it.
    const double longitude = std::atan2(ecliptic.z, ecliptic.x);
    const double latitude = std::atan2(ecliptic.y, std::hypot(ecliptic.x, ecliptic.z));
    const double helio = separation(longitude, latitude, r.longitude, r.latitude);
    EXPECT_LT(helio, 1 * kArcsecond) << helio / kArcsecond << " arcsec";
    // The tolerance is relative, because the rows reach from 0.26 AU to 35 AU: for the farthest it
    // allows about 7e-5 AU.
    EXPECT_NEAR(length(body.position) / kAu, r.sundistance, 2e-6 * r.sundistance);
    worsthelio = std::max(worsthelio, helio);

    // Geocentric: seen from the Earth one light time earlier.
    observer_near_flag = 1;
    // Now the program has to find the light time by itself from the TT date. Subtracting the Earth
    // at that same date gives the astrometric direction.
    minorbodyposition(body, r.jdtt);
    const T3dvector v = body.position - earth;
    const double ra = std::atan2(v.z, v.x), dec = std::atan2(v.y, std::hypot(v.x, v.z));
    const double geo = separation(ra, dec, r.rightascension, r.declination);
    // The two limits are equal at about 0.48 AU. Only the 1I row at 0.2198 AU lies closer, where
    // 700 km is about 4.4 arcsec; the other rows use 2 arcsec.
    const double tolerance = std::fmax(2 * kArcsecond, 700e3 / (r.earthdistance * kAu));
    EXPECT_LT(geo, tolerance) << geo / kArcsecond << " arcsec";
    // The same 700 km applies along the line of sight, at any distance.
    EXPECT_NEAR(length(v), r.earthdistance * kAu, 700e3);
    worstgeo = std::max(worstgeo, geo);
  }
  std::printf("PyEphem's Earth lies up to %.0f km from the program's\n", worstearth / 1000);
  // Recorded as test properties in arcseconds as well as printed, so the measured figures quoted
  // above the test can be compared with a new run.
  RecordProperty("worst_heliocentric_arcsec", std::to_string(worsthelio / kArcsecond));
  RecordProperty("worst_geocentric_arcsec", std::to_string(worstgeo / kArcsecond));
  std::printf("largest differences from PyEphem: %.3f arcsec heliocentric, %.3f arcsec geocentric\n",
              worsthelio / kArcsecond, worstgeo / kArcsecond);
}

}  // namespace
