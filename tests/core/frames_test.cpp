// Reference frames: nutation, precession and obliquity against ERFA, the frame conventions, the constant
// frames, the constellation lookup against Roman's table, and rayellipsoid.
#include "core/base/frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/timescales.h"
#include "core/gen/frametables.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kArcsec = kPi / 648000;
constexpr double kDeg = kPi / 180;
constexpr double kHour = kPi / 12;

struct Tv3 {
  double x, y, z;
};

// Angle (radians) between two directions.
double separation(const T3dvector& a, const T3dvector& b) {
  return std::atan2(length(a % b), a * b);
}
T3dvector column(const T3x3matrix& m, int j) { return {m[j], m[3 + j], m[6 + j]}; }
T3dvector vec(const Tv3& v) { return {v.x, v.y, v.z}; }

// ---- Nutation --------------------------------------------------------------------------------------------

// {jd TT, dpsi, deps} from erfa.nut80(jd, 0.0), radians; tests/core/reference/frames_reference.py
// (/usr/bin/python3, Debian python3-erfa 2.0.0).
struct Tnutationcase {
  double jd, dpsi, deps;
};
const Tnutationcase kNutation[] = {
    {2451545.00, -6.7502476175324775e-05, -2.7992212383770132e-05},
    {2433282.50, -1.6025705416766619e-05, 4.0317701745728347e-05},
    {2469807.50, 7.3530450850939355e-05, -2.5849577175475714e-05},
    {2415020.50, 8.4486212563782958e-05, -1.1113048496350755e-05},
    {2488069.50, 1.5924045265335153e-05, 4.1487352018822516e-05},
    {2305447.50, 7.3176974289649438e-05, 2.0391824458980797e-05},
    {2597641.50, 6.7448766617724009e-05, 2.5597109062407613e-05},
    {2378496.50, -4.1348603039628037e-05, 3.5010547483179741e-05},
    {2524593.50, 5.3724111132162577e-05, -3.8865285840339531e-05},
    {2460676.25, 7.5738927004905526e-07, 4.1139820927682698e-05},
    {1721057.50, 7.9635453641883693e-05, 1.1815525159929696e-05},
    {2816787.50, 6.2551396102090721e-05, -3.457182666688408e-05},
    {1000000.50, 5.2372754955201611e-05, 3.2308742766852747e-05},
    {3500000.50, -5.6076364837265633e-05, 2.9417371205046529e-05},
};

TEST(Frames, NutationMatchesErfaNut80) {
  for (const auto& c : kNutation) {
    computenutation(c.jd);
    EXPECT_NEAR(nutation.longitude, c.dpsi, 1e-10) << "jd " << c.jd;
    EXPECT_NEAR(nutation.obliquity, c.deps, 1e-10) << "jd " << c.jd;
  }
}

// ---- Precession and the frames of date ------------------------------------------------------------------

// {jd TT, rows of erfa.numat(mean obliquity of date as modelled here, *erfa.nut80(jd, 0.0))}, the rotation
// from mean to true equator of date in equatorial axes X, Y, Z; same script.
struct Tmatrixcase {
  double jd;
  double r[9];
};
const Tmatrixcase kNutationMatrix[] = {
    {2451545.00, {0.99999999772170789, 6.1932316433993486e-05, 2.6850930412169511e-05, -6.1933068026676216e-05, 0.99999999769038894, 2.7991380899816676e-05, -2.6849196779094989e-05, -2.7993043796470385e-05, 0.99999999924775507}},
    {2433282.50, {0.99999999987158839, 1.4702574751641685e-05, 6.3763257253206082e-06, -1.4702317660893284e-05, 0.9999999990791606, -4.0317748608187376e-05, -6.3769184941617658e-06, 4.0317654856236729e-05, 0.99999999916691074}},
    {2469807.50, {0.99999999729663636, -6.7466195647783545e-05, -2.9241060812035651e-05, 6.7466951494301136e-05, 0.99999999739003032, 2.584859076998347e-05, 2.9239316829635267e-05, -2.5850563505402935e-05, 0.99999999923840532}},
    {2415020.50, {0.99999999643103998, -7.7506959058420773e-05, -3.3624267931149098e-05, 7.7507332721754894e-05, 0.9999999969345712, 1.1111745432446085e-05, 3.3623406590478001e-05, -1.1114351520069565e-05, 0.9999999993729688}},
    {2488069.50, {0.99999999987321242, -1.4611464949580106e-05, -6.3309011695177651e-06, 1.4611202284680137e-05, 0.99999999903265424, -4.148739825793335e-05, 6.3315073550590898e-06, 4.1487305750598225e-05, 0.99999999911935777}},
    {2305447.50, {0.99999999732256517, -6.7112121520511566e-05, -2.9169036693828157e-05, 6.7111526696682214e-05, 0.99999999754008828, -2.0392803246893632e-05, 2.9170405226364549e-05, 2.0390845613671438e-05, 0.99999999936665041}},
};

// Equatorial (X, Y, Z) to scene axes (x = X, y = Z, z = Y).
T3dvector toscene(double x, double y, double z) { return {x, z, y}; }

TEST(Frames, NutationMatrixMatchesErfaNumat) {
  for (const auto& c : kNutationMatrix) {
    calcframesfor(c.jd);
    // equatormatrix = N * precessionmatrix, so N = equatormatrix * transpose(precessionmatrix). N * v takes
    // mean-of-date coordinates to true-of-date coordinates, as R does in equatorial axes.
    const T3x3matrix n = equatormatrix * transpose(precessionmatrix);
    for (int k = 0; k < 3; ++k) {
      const double e[3] = {k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
      const T3dvector want = toscene(c.r[0] * e[0] + c.r[1] * e[1] + c.r[2] * e[2],
                                     c.r[3] * e[0] + c.r[4] * e[1] + c.r[5] * e[2],
                                     c.r[6] * e[0] + c.r[7] * e[1] + c.r[8] * e[2]);
      const T3dvector got = n * toscene(e[0], e[1], e[2]);
      EXPECT_LT(length(got - want), 1e-12) << "jd " << c.jd << " axis " << k;
    }
  }
}

// {jd TT, equinox of date, pole of date} in J2000 scene axes: erfa.bp06(jd, 0.0)[1] (IAU 2006 precession
// without frame bias), same script.
struct Tframecase {
  double jd;
  Tv3 equinox, pole;
};
const Tframecase kIau2006[] = {
    {2378496.50, {0.99881253030211314, 0.01943342117220314, 0.044675177146083649}, {-0.01943342562786142, 0.99981105884652544, -0.00043425402265935423}},
    {2415020.50, {0.99970295391331621, 0.0097175818407545505, 0.022351119438585667}, {-0.0097175842111050185, 0.99995277727639886, -0.00010850952395410074}},
    {2433282.50, {0.99992571736497871, 0.0048586981406723347, 0.011178229041775253}, {-0.0048586988120789334, 0.9999881960861432, -2.7096768951001624e-05}},
    {2442413.50, {0.99998142611114005, 0.0024293306560639956, 0.0055897929562404823}, {-0.0024293308288786055, 0.99999704914866705, -6.7588751317963519e-06}},
    {2460676.50, {0.99998142202883245, -0.0024290705330045235, -0.0055906362374612273}, {0.0024290703600833249, 0.99999704978097792, -6.8210179663372349e-06}},
    {2469807.50, {0.99992568470993759, -0.004857657669641015, -0.011181601822936604}, {0.0048576569973896849, 0.99998820114419551, -2.7219323540646465e-05}},
    {2488069.50, {0.99970269270734824, -0.0097134194984067595, -0.022364607649702418}, {0.0097134171215514375, 0.99995281773854683, -0.00010874080788010143}},
    {2524593.50, {0.99881044145334907, -0.019416762879545409, -0.044729088555939399}, {0.019416758379933494, 0.99981138251754953, -0.00043460598431419359}},
};
// The same from erfa.ltp (Vondrak et al. 2011, long-term precession), -4000 to +8000.
const Tframecase kLongTerm[] = {
    {260424.50, {0.12564937771129522, 0.40699453885065345, 0.90474730130932601}, {-0.40296441050754012, 0.85429258620162696, -0.32833498294462377}},
    {990557.50, {0.56781552142555958, 0.33405897223573505, 0.75232315975053166}, {-0.33312292076466404, 0.92901976546820075, -0.1610943668494608}},
    {1355817.50, {0.74738725535650208, 0.26833710099715147, 0.60778901829427556}, {-0.26802487346936815, 0.95884069324903398, -0.093740024383616893}},
    {1721057.50, {0.88445267651836856, 0.1876082493393896, 0.42725473406306896}, {-0.18754470524351088, 0.98132882024456469, -0.042670013973931734}},
    {2086302.50, {0.97055695402168107, 0.096415947170669772, 0.22073324201700784}, {-0.096412100797219485, 0.9952827223302122, -0.01081709068227036}},
    {2816787.50, {0.97029888126841624, -0.095992202664825749, -0.22204859386362932}, {0.095996126135628121, 0.99532310555001102, -0.01080089464971622}},
    {3182030.50, {0.8824618833226977, -0.18582630529385077, -0.43212221505425308}, {0.18589084069637105, 0.98164986530926679, -0.042522197538400454}},
    {3547272.50, {0.74106438382902839, -0.26403029141258771, -0.61734235577731622}, {0.26434796526138493, 0.95991182088702987, -0.093217216132603309}},
    {4277757.50, {0.33255828310232266, -0.36707326607541607, -0.86871295930978387}, {0.3692542944771306, 0.89828018342599891, -0.23820994537245957}},
    {5008242.50, {-0.15897787343434719, -0.37928640842986383, -0.91151953140822339}, {0.3862164734385698, 0.82579406845302861, -0.41097565883208848}},
};

TEST(Frames, PrecessionAgreesWithIau2006Over1800To2200) {
  // The models (Williams 1994 with Laskar's terms, and IAU 2006) differ by under 0.01 arcsec here (measured:
  // equinox 0.0087", pole 0.0036" at 1800 and 2200).
  for (const auto& c : kIau2006) {
    calcframesfor(c.jd);
    EXPECT_LT(separation(column(precessionmatrix, 0), vec(c.equinox)), 0.012 * kArcsec) << "jd " << c.jd;
    EXPECT_LT(separation(column(precessionmatrix, 1), vec(c.pole)), 0.005 * kArcsec) << "jd " << c.jd;
  }
}

TEST(Frames, LongTermPrecessionAgreesWithVondrak) {
  // The models part ways slowly far from J2000 (measured, equinox: 0.44" at year 0, 0.64" at 4000, 3.7" at
  // -2000, 2.7" at 5000, 19" at -4000, 54" at 9000).
  for (const auto& c : kLongTerm) {
    calcframesfor(c.jd);
    const double years = std::fabs(c.jd - 2451545.0) / 365.25;
    const double tolerance = (years < 2100 ? 1.0 : years < 4100 ? 5.0 : 60.0) * kArcsec;
    EXPECT_LT(separation(column(precessionmatrix, 0), vec(c.equinox)), tolerance) << "jd " << c.jd;
    EXPECT_LT(separation(column(precessionmatrix, 1), vec(c.pole)), tolerance) << "jd " << c.jd;
  }
}

// {jd TT, erfa.obl06(jd, 0.0)} radians, same script.
struct Tobliquitycase {
  double jd, obliquity;
};
const Tobliquitycase kObliquity[] = {
    {2378496.50, 0.40954665211724006},
    {2415020.50, 0.40931965795344111},
    {2433282.50, 0.40920613469634765},
    {2442413.50, 0.40914936971350607},
    {2460676.50, 0.40903583137666999},
    {2469807.50, 0.40897906606062212},
    {2488069.50, 0.40886554146680076},
    {2524593.50, 0.408638541893313},
};

TEST(Frames, MeanObliquityAgreesWithIau2006) {
  for (const auto& c : kObliquity) {
    calcframesfor(c.jd);
    // Measured: within 0.006" from 1800 to 2200.
    EXPECT_NEAR(meanobliquity, c.obliquity, 0.008 * kArcsec) << "jd " << c.jd;
    EXPECT_EQ(meanobliquitysin, std::sin(meanobliquity));
    EXPECT_EQ(meanobliquitycos, std::cos(meanobliquity));
  }
}

// Ecliptic pole of date as a J2000 scene vector, erfa.ltpecl(epj), same script.
struct Tpolecase {
  double jd;
  Tv3 pole;
};
const Tpolecase kEclipticPole[] = {
    {2378496.50, {-3.6944497803034543e-05, 0.91730111772364875, -0.39819424664106928}},
    {2415020.50, {-1.9415967729535174e-05, 0.91739174907087939, -0.39798539968156216}},
    {2433282.50, {-9.9436310028992978e-06, 0.91743697564128845, -0.39788113253494456}},
    {2442413.50, {-5.0307830010821544e-06, 0.91745956632899039, -0.39782903881706788}},
};

TEST(Frames, EclipticOfDateHasThePoleOfDate) {
  for (const auto& c : kEclipticPole) {
    calcframesfor(c.jd);
    EXPECT_LT(separation(column(eclipticmatrix, 1), vec(c.pole)), 0.005 * kArcsec) << "jd " << c.jd;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(eclipticdatematrix[i], eclipticmatrix[i], 1e-15) << i;
  }
}

TEST(Frames, TruePoleIsTheNutatedPoleOfDate) {
  // The middle column of equatormatrix is the true pole: the mean pole of date (IAU 2006 precession)
  // turned by the nutation (erfa.numat), i.e. row 2 of numat * bp06.rp.
  const double jd = 2469807.5;
  const Tframecase& p = kIau2006[5];
  ASSERT_EQ(p.jd, jd);
  const Tmatrixcase& n = kNutationMatrix[2];
  ASSERT_EQ(n.jd, jd);
  // Row 2 of (numat * rp) = sum_k numat[2][k] * rp[k][.]; rp's rows are the equinox, the Y axis and the
  // pole of date. Y = Z x X in equatorial axes; the scene's axis order (X, Z, Y) flips the cross product.
  const T3dvector eq = vec(p.equinox), pole = vec(p.pole);
  const T3dvector yaxis = eq % pole;
  const T3dvector want = n.r[6] * eq + n.r[7] * yaxis + n.r[8] * pole;
  calcframesfor(jd);
  EXPECT_LT(separation(column(equatormatrix, 1), want), 0.005 * kArcsec);
  // The nutation moves the pole by some 8 arcsec that day.
  EXPECT_GT(separation(column(equatormatrix, 1), pole), 5 * kArcsec);
  EXPECT_LT(separation(column(precessionmatrix, 1), pole), 0.005 * kArcsec);
}

TEST(Frames, AtJ2000PrecessionIsIdentityAndNutationOfTheDate) {
  calcframesfor(2451545.0);
  EXPECT_EQ(frameepoch, 0.0);
  EXPECT_EQ(meanobliquity, obliquityj2000);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(precessionmatrix[i], identitymatrix[i], 1e-18) << i;
  // Nutation of J2000.0: delta psi about -14 arcsec, delta epsilon about -6 arcsec.
  EXPECT_NEAR(nutation.longitude / kArcsec, -13.92, 0.01);
  EXPECT_NEAR(nutation.obliquity / kArcsec, -5.77, 0.01);
  // The equinox of date moves by delta psi along the ecliptic: x component about cos(dpsi).
  EXPECT_NEAR(equatormatrix[0], std::cos(nutation.longitude), 1e-15);
}

TEST(Frames, CalcframesFollowsTheChartClock) {
  const double saved = currentjd;
  currentjd = 2469807.5;
  calcframes();
  const T3x3matrix atclock = equatormatrix;
  calcframesfor(2451545.0);
  calcframesfor(2469807.5);
  EXPECT_EQ(equatormatrix, atclock);
  EXPECT_DOUBLE_EQ(frameepoch, (2469807.5 - 2451545.0) / 365250.0);
  currentjd = saved;
}

TEST(Frames, FrameMatricesAreRotations) {
  for (double jd : {2451545.0, 2460000.5, 1000000.5, -2000000.0, 6000000.0, 30000000.0}) {
    calcframesfor(jd);
    for (const T3x3matrix* m : {&precessionmatrix, &equatormatrix, &eclipticmatrix, &eclipticdatematrix}) {
      const T3x3matrix i = *m * transpose(*m);
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(i[k], identitymatrix[k], 1e-14) << "jd " << jd;
      EXPECT_NEAR(det(*m), 1.0, 1e-14);
    }
  }
}

TEST(Frames, ObliquityBlendsIntoItsOscillationFarOut) {
  // Beyond JD 5373484.5 + 1e6 days: 84381.406173" - 3600" sin(2 pi T / 41).
  for (double jd : {5373484.5 + 1e6, 8000000.0, -1931442.5 - 2e6}) {
    calcframesfor(jd);
    const double t = (jd - 2451545.0) / 365250.0;
    EXPECT_NEAR(meanobliquity, (84381.406173 - 3600 * std::sin(2 * kPi * t / 41)) * kArcsec, 1e-14) << jd;
  }
  // Inside the range the blend does nothing: continuity at the limit.
  calcframesfor(5373484.5);
  const double at = meanobliquity;
  calcframesfor(5373484.5 + 1);
  EXPECT_NEAR(meanobliquity, at, 1e-8);
}

TEST(Frames, PrecessionBlendsContinuouslyBeyondTenMillennia) {
  // No jump where the blend starts (10 millennia) or ends (14 millennia).
  for (double t : {10.0, 14.0, -10.0, -14.0}) {
    const double jd = 2451545.0 + t * 365250.0;
    calcframesfor(jd - 0.5);
    const T3x3matrix before = precessionmatrix;
    calcframesfor(jd + 0.5);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(precessionmatrix[k], before[k], 1e-6) << "T " << t;
  }
  // Fully blended, the ecliptic of date is inclined by pi_A = 5e-5 degrees to the ecliptic of J2000.
  calcframesfor(2451545.0 + 20 * 365250.0);
  EXPECT_NEAR(separation(column(eclipticmatrix, 1), column(eclipticj2000matrix, 1)), 5e-5 * kDeg, 1e-12);
}

// ---- Constant frames ---------------------------------------------------------------------------------------

TEST(Frames, J2000EclipticIsSetBeforeStartUpAndByIt) {
  const T3x3matrix before = eclipticj2000matrix;
  const double s = obliquityj2000sin, c = obliquityj2000cos;
  initj2000ecliptic();
  EXPECT_EQ(obliquityj2000, 0.40909260143931053);
  EXPECT_EQ(obliquityj2000sin, s);
  EXPECT_EQ(obliquityj2000cos, c);
  EXPECT_EQ(eclipticj2000matrix, before);
  EXPECT_EQ(eclipticj2000matrix, T3x3matrix(1, 0, 0, 0, c, s, 0, -s, c));
  // The ecliptic pole of J2000 (middle column) lies at RA 270 deg, Dec 90 deg - obliquity.
  const T3dvector pole = column(eclipticj2000matrix, 1);
  EXPECT_NEAR(pole.y, std::cos(obliquityj2000), 1e-16);
  EXPECT_NEAR(pole.z, -std::sin(obliquityj2000), 1e-16);
  EXPECT_EQ(j2000matrix, identitymatrix);
}

// Galactic north pole, centre (l = 0) and l = 90 deg as J2000 scene vectors, from erfa.g2icrs; same script.
const Tv3 kGalactic[] = {
    {-0.86766614901900474, 0.45598377617506691, -0.1980763734312013},
    {-0.054875560416215649, -0.48383501554871328, -0.87343709023488503},
    {0.4941094278755836, 0.74698224449721884, -0.44482962996001124},
};

TEST(Frames, GalacticFrameMatchesTheIauDefinition) {
  // The constant is the B1950 definition carried to J2000 with the FK4 precession; the ICRS form used by
  // ERFA differs from it by well under an arcsecond.
  for (int axis = 0; axis < 3; ++axis) {
    const int col = axis == 0 ? 1 : axis == 1 ? 0 : 2;  // pole = y, centre = x, l = 90 deg = z
    EXPECT_LT(separation(column(galacticmatrix, col), vec(kGalactic[axis])), 1.0 * kArcsec) << axis;
  }
}

// B1875.0 {equinox, pole} in J2000 scene axes, erfa.bp06 at erfa.epb2jd(1875.0); same script.
const Tv3 kB1875[2] = {
    {0.99953592704082805, 0.012146982005256424, 0.027935307100445422},  // jd 2405889.258550475
    {-0.01214698534034357, 0.99992620827144618, -0.00016958487439755303},
};

TEST(Frames, B1875FrameIsThePrecessedEquator) {
  EXPECT_LT(separation(column(b1875matrix, 0), vec(kB1875[0])), 1.0 * kArcsec);
  EXPECT_LT(separation(column(b1875matrix, 1), vec(kB1875[1])), 1.0 * kArcsec);
}

// ---- Constellations -------------------------------------------------------------------------------------------

std::string readsource(const std::string& relative) {
  std::ifstream in(std::string(QUILMAR_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The published table as it stands (hours, hours, degrees, abbreviation) and the names, read plainly.
struct Tromanrow {
  double ralow, rahigh, declow;
  std::string abbreviation;
};
std::vector<Tromanrow> romantable() {
  std::vector<Tromanrow> rows;
  std::istringstream in(readsource("core/data/constellations_roman1987.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Tromanrow row;
    words >> row.ralow >> row.rahigh >> row.declow >> row.abbreviation;
    rows.push_back(row);
  }
  return rows;
}
std::map<std::string, int> constellationindex() {
  std::map<std::string, int> index;
  std::istringstream in(readsource("core/data/constellation_names.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    int i;
    std::string abbreviation;
    words >> i >> abbreviation;
    index[abbreviation] = i;
  }
  return index;
}
// Roman's rule on the published numbers: the first row with RA_low <= RA < RA_high and Dec >= Dec_low.
std::string romanlookup(const std::vector<Tromanrow>& rows, double rahours, double decdegrees) {
  for (const auto& r : rows)
    if (r.ralow <= rahours && rahours < r.rahigh && decdegrees >= r.declow) return r.abbreviation;
  return "";
}

TEST(Constellations, TableIsRomansTableInOrder) {
  const auto rows = romantable();
  const auto index = constellationindex();
  ASSERT_EQ(rows.size(), 357u);
  ASSERT_EQ(index.size(), 88u);
  for (int i = 0; i < constellationboundarycount; ++i) {
    const auto& t = constellationboundaries[i];
    EXPECT_NEAR(t.ralow, rows[i].ralow * 3600, 0.5) << i;
    EXPECT_NEAR(t.rahigh, rows[i].rahigh * 3600, 0.5) << i;
    EXPECT_NEAR(t.declow, rows[i].declow * 240, 0.5) << i;
    EXPECT_EQ(t.constellation, index.at(rows[i].abbreviation)) << i;
  }
  EXPECT_EQ(index.at("And"), 1);
  EXPECT_EQ(index.at("UMi"), 84);
  EXPECT_EQ(index.at("Vul"), 88);
}

TEST(Constellations, RomansPublishedTestPoints) {
  // Roman (1987), CDS VI/42: positions for the equinox B1950 and their constellations. They are taken to
  // J2000 with b1950matrix and looked up through the B1875 frame.
  struct Tpoint {
    double rahours, decdegrees;
    const char* constellation;
  };
  const Tpoint points[] = {{9.0, 65.0, "UMa"},       {23.5, -20.0, "Aqr"},    {5.12, 9.12, "Ori"},
                           {9.4555, -19.9, "Hya"},   {12.8888, 22.0, "Com"},  {15.6687, -12.1234, "Lib"},
                           {19.0, -40.0, "CrA"},     {6.2222, -81.1234, "Men"}};
  const auto index = constellationindex();
  for (const auto& p : points) {
    const T3dvector b1950 = polar_d(1, p.rahours * kHour, p.decdegrees * kDeg);
    const T3dvector j2000 = b1950 * b1950matrix;
    const T3fvector direction(static_cast<float>(j2000.x), static_cast<float>(j2000.y),
                              static_cast<float>(j2000.z));
    EXPECT_EQ(constellationof(direction), index.at(p.constellation)) << p.constellation;
  }
}

TEST(Constellations, PointsOnAndNearBoundaries) {
  // B1875 positions. A position on a lower declination limit belongs to that row; one just south of it
  // does not, south of the equator too (16.3 h, -19.2505 deg is Oph, not Sco).
  struct Tpoint {
    double rahours, decdegrees;
    const char* constellation;
  };
  const Tpoint points[] = {
      {16.3, -19.25, "Sco"},      {16.3, -19.2505, "Oph"},  {16.3, -19.2495, "Sco"},
      {5.0, -11.0, "Eri"},        {5.0, -11.001, "Lep"},    {10.0, -26.5, "Hya"},
      {10.0, -26.5001, "Ant"},    {6.2416, 3.0, "Ori"},     {6.24171, 3.0, "Mon"},
      {6.0 + 14.5 / 60, 3.0, "Mon"}, {22.0, 86.1666, "Cep"}, {22.0, 86.0 + 10.0 / 60, "UMi"},
      {0.0, 90.0, "UMi"},         {12.0, -90.0, "Oct"},     {12.0, 0.0, "Vir"},
      {5.5, 0.0, "Ori"},          {23.99999, 0.0, "Psc"},   {0.0, 0.0, "Psc"},
  };
  const auto index = constellationindex();
  for (const auto& p : points)
    EXPECT_EQ(constellationat(p.rahours * kHour, p.decdegrees * kDeg), index.at(p.constellation))
        << p.rahours << " h " << p.decdegrees << " deg";
  // Right ascension is taken modulo 24 h.
  EXPECT_EQ(constellationat(-0.1, 0.2), constellationat(2 * kPi - 0.1, 0.2));
  EXPECT_EQ(constellationat(2 * kPi, -0.3), constellationat(0, -0.3));
  EXPECT_EQ(constellationat(5 * kPi, 0.1), constellationat(kPi, 0.1));
}

TEST(Constellations, AgreesWithRomansRuleOnRandomPoints) {
  // Uniform random B1875 positions, away from the sub-second rounding of the integer table.
  const auto rows = romantable();
  const auto index = constellationindex();
  std::mt19937_64 random(1987);
  std::uniform_real_distribution<double> ra(0, 24), sindec(-1, 1);
  int compared = 0;
  for (int n = 0; n < 20000; ++n) {
    const double h = ra(random), d = std::asin(sindec(random)) / kDeg;
    bool nearedge = false;
    for (const auto& r : rows)
      nearedge = nearedge || std::fabs(h - r.ralow) < 1e-3 || std::fabs(h - r.rahigh) < 1e-3 ||
                 std::fabs(d - r.declow) < 1e-3;
    if (nearedge) continue;
    ++compared;
    ASSERT_EQ(constellationat(h * kHour, d * kDeg), index.at(romanlookup(rows, h, d))) << h << " h " << d;
  }
  EXPECT_GT(compared, 15000);
}

TEST(Constellations, DirectionsGoThroughTheB1875Frame) {
  // The scene pole: its B1875 place is a little off the pole, still in the first row (UMi).
  EXPECT_EQ(constellationof(T3fvector(0, 1, 0)), 84);
  // The zero vector is taken as RA 0, Dec 0.
  EXPECT_EQ(constellationof(T3fvector(0, 0, 0)), constellationat(0, 0));
  // A direction and its B1875 coordinates agree.
  for (const T3dvector v : {T3dvector(0.3, -0.5, 0.8), T3dvector(-0.9, 0.1, 0.2), T3dvector(0.1, -0.95, -0.2)}) {
    T3dvector u = v;
    normalize(u);
    const T3dvector b = b1875matrix * u;
    const T3fvector f(static_cast<float>(u.x), static_cast<float>(u.y), static_cast<float>(u.z));
    EXPECT_EQ(constellationof(f),
              constellationat(std::atan2(b.z, b.x), std::atan2(b.y, std::sqrt(b.x * b.x + b.z * b.z))));
  }
}

// ---- Table readers ---------------------------------------------------------------------------------------------

TEST(FrameTables, CompiledNutationTableIsThePublishedSeries) {
  EXPECT_EQ(nutationterms[0].omega, 2);
  EXPECT_EQ(nutationterms[0].sine, 2062);
  EXPECT_EQ(nutationterms[0].sinerate, 2);
  EXPECT_EQ(nutationterms[0].cosine, -895);
  EXPECT_EQ(nutationterms[0].cosinerate, 5);
  // Term 9: 2F - 2D + 2 Omega, -13187 - 1.6 T, 5736 - 3.1 T.
  const Tnutationterm& t9 = nutationterms[7];
  EXPECT_EQ(t9.f, 2);
  EXPECT_EQ(t9.d, -2);
  EXPECT_EQ(t9.omega, 2);
  EXPECT_EQ(t9.sine, -13187);
  EXPECT_EQ(t9.sinerate, -16);
  EXPECT_EQ(t9.cosinerate, -31);
  const Tnutationterm& last = nutationterms[nutationtermcount - 1];
  EXPECT_EQ(last.lprime, 1);
  EXPECT_EQ(last.d, 1);
  EXPECT_EQ(last.sine, 1);
}

std::string goodnames() {
  return readsource("core/data/constellation_names.txt");
}

TEST(FrameTables, ShippedTablesRead) {
  std::string error;
  std::vector<Tnutationterm> terms;
  EXPECT_EQ(parsenutationtable(readsource("core/data/nutation_iau1980.txt"), "n.txt", terms, error), 0) << error;
  EXPECT_EQ(terms.size(), 105u);
  std::vector<std::string> names;
  EXPECT_EQ(parseconstellationnames(goodnames(), "names.txt", names, error), 0) << error;
  std::vector<Tconstellationboundary> rows;
  EXPECT_EQ(parseconstellationboundaries(readsource("core/data/constellations_roman1987.txt"), "b.txt", names,
                                         rows, error),
            0)
      << error;
  ASSERT_EQ(rows.size(), 357u);
  for (int i = 0; i < 357; ++i) {
    EXPECT_EQ(rows[i].ralow, constellationboundaries[i].ralow);
    EXPECT_EQ(rows[i].declow, constellationboundaries[i].declow);
    EXPECT_EQ(rows[i].constellation, constellationboundaries[i].constellation);
  }
}

// Replaces line `line` (from 1) of a text.
std::string withline(const std::string& text, int line, const std::string& replacement) {
  std::istringstream in(text);
  std::string out, l;
  for (int n = 1; std::getline(in, l); ++n) out += (n == line ? replacement : l) + "\n";
  return out;
}

TEST(FrameTables, MalformedNutationTablesNameFileAndLine) {
  const std::string good = readsource("core/data/nutation_iau1980.txt");
  // Line 8 holds term 1, line 9 term 2 (after seven comment lines).
  struct Tcase {
    int line;
    const char* replacement;
    const char* message;
  };
  const Tcase cases[] = {
      {9, "  2   0   0   0   0   2     2062.0     0.2    -895.0", "line 9: expected 10 columns"},
      {9, "  2   0   0   0   0   2     2O62.0     0.2    -895.0    0.5", "line 9: coefficient '2O62.0'"},
      {9, "  3   0   0   0   0   2     2062.0     0.2    -895.0    0.5", "line 9: term number 3 out of order"},
      {9, "  2   0   0   0   0   7     2062.0     0.2    -895.0    0.5", "line 9: argument multiplier '7'"},
      {9, "  2   0   0   0   0   2    99999.0     0.2    -895.0    0.5", "line 9: a coefficient does not fit"},
      {9, "  2   0   0   0   0   2     2062.0     0.25   -895.0    0.5", "line 9: a coefficient does not fit"},
      {8, "  1   0   0   0   0   1  -171996.0  -174.0   92025.0    8.9", "line 8: term 1 must be"},
      {113, "", "105 terms found"},
  };
  for (const auto& c : cases) {
    std::vector<Tnutationterm> terms;
    std::string error;
    EXPECT_EQ(parsenutationtable(withline(good, c.line, c.replacement), "dati/nut.txt", terms, error), -1)
        << c.message;
    EXPECT_NE(error.find("dati/nut.txt"), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(terms.empty());
  }
  std::vector<Tnutationterm> terms;
  std::string error;
  EXPECT_EQ(parsenutationtable("", "empty.txt", terms, error), -1);
  EXPECT_EQ(error, "empty.txt: 0 terms found, the series has 106");
}

TEST(FrameTables, MalformedBoundaryTablesNameFileAndLine) {
  std::vector<std::string> names;
  std::string error;
  ASSERT_EQ(parseconstellationnames(goodnames(), "names.txt", names, error), 0);
  const std::string good = readsource("core/data/constellations_roman1987.txt");
  // Line 5 holds the first row, line 6 the second.
  struct Tcase {
    int line;
    const char* replacement;
    const char* message;
  };
  const Tcase cases[] = {
      {6, "  8.0000  14.5000   86.5000", "line 6: expected 4 columns"},
      {6, "  8.0000  14.5000   86.5000 Xyz", "line 6: unknown constellation abbreviation 'Xyz'"},
      {6, "  8.0000  14,5000   86.5000 UMi", "line 6: right ascension or declination is not a number"},
      {6, "  8.0000  25.5000   86.5000 UMi", "line 6: right ascension range 8.0000 to 25.5000 h"},
      {6, "  8.0000  14.5000   96.5000 UMi", "line 6: declination 96.5000"},
      {6, "  8.0000  14.5000   88.5000 UMi", "line 6: lower declination rises"},
      {6, "  8.0000   8.0001   86.5000 UMi", "line 6: right ascension range 8.0000 to 8.0001 h is empty"},
      {6, "", "356 boundary rows found"},
  };
  for (const auto& c : cases) {
    std::vector<Tconstellationboundary> rows;
    EXPECT_EQ(parseconstellationboundaries(withline(good, c.line, c.replacement), "b.txt", names, rows, error), -1)
        << c.message;
    EXPECT_EQ(error.rfind("b.txt: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(rows.empty());
  }
  // Names: a duplicate abbreviation, a missing line.
  std::vector<std::string> bad;
  EXPECT_EQ(parseconstellationnames(withline(goodnames(), 5, " 2 And Antlia"), "names.txt", bad, error), -1);
  EXPECT_NE(error.find("names.txt: line 5: abbreviation 'And'"), std::string::npos) << error;
  EXPECT_EQ(parseconstellationnames(withline(goodnames(), 91, ""), "names.txt", bad, error), -1);
  EXPECT_EQ(error, "names.txt: 87 constellations found, there are 88");
}

TEST(FrameTables, MissingTableFileIsNamed) {
  std::string text, error;
  EXPECT_EQ(readtablefile("/nonexistent/quilmar/nutation.txt", text, error), -1);
  EXPECT_EQ(error, "/nonexistent/quilmar/nutation.txt: cannot open the table file");
}

// ---- rayellipsoid ---------------------------------------------------------------------------------------------

TEST(Frames, RayEllipsoid) {
  constexpr double a = 6378137, b = 6356755;  // Earth, y polar
  T3dvector hit;
  // From outside along -x: the near side of the equator.
  EXPECT_TRUE(rayellipsoid(a, b, a, {2e7, 0, 0}, {-1, 0, 0}, hit));
  EXPECT_NEAR(length(hit - T3dvector(a, 0, 0)), 0, 1e-6);
  // Down onto the pole: the polar radius.
  EXPECT_TRUE(rayellipsoid(a, b, a, {0, 1e7, 0}, {0, -3, 0}, hit));
  EXPECT_NEAR(hit.y, b, 1e-6);
  // From the centre: the line's nearer intersection lies behind the origin.
  EXPECT_TRUE(rayellipsoid(a, b, a, {0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.z, -a, 1e-6);
  // Pointing away: the smaller root, far behind the origin.
  EXPECT_TRUE(rayellipsoid(a, b, a, {2e7, 0, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.x, -a, 1e-6);
  // A miss: the closest approach of the line, here straight above the pole.
  EXPECT_FALSE(rayellipsoid(a, b, a, {-1e7, 7e6, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(length(hit - T3dvector(0, 7e6, 0)), 0, 1e-6);
  // A grazing line on the scaled sphere: one point of contact.
  EXPECT_TRUE(rayellipsoid(2, 1, 1, {-5, 1, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(length(hit - T3dvector(0, 1, 0)), 0, 1e-7);
  // Every hit lies on the surface.
  EXPECT_TRUE(rayellipsoid(a, b, a, {1e7, 3e6, -4e6}, {-0.8, -0.1, 0.3}, hit));
  EXPECT_NEAR(hit.x * hit.x / (a * a) + hit.y * hit.y / (b * b) + hit.z * hit.z / (a * a), 1, 1e-12);
}

}  // namespace
