// Star and deep-sky records: field tables, record walks, codecs and the spectral type table.
#include "sky/records.h"

#include <array>
#include <bit>
#include <cstring>

// Defined constexpr (the declaration in records.h gives them external linkage) so that the walk below
// takes its field sizes from these tables.
constexpr Tfielddesc starfields[starfieldcount] = {
    {1u << 0, 12, "Proper motion"},
    {1u << 1, 2, "Spectrum"},
    {1u << 2, 4, "SAO number"},
    {1u << 3, 4, "Bayer letter"},
    {1u << 4, 4, "Flamsteed number"},
    {1u << 5, 4, "PPM number"},
    {1u << 6, 4, "BD number"},
    {1u << 7, 4, "HD number"},
    {1u << 8, 4, "CD number"},
    {1u << 9, 4, "CP number"},
    {1u << 10, 4, "Harvard Revised number"},
    {1u << 11, 24, "Precise position (3xdouble)"},
    {1u << 12, 4, "AC2000 number"},
    {1u << 13, -1, "Proper name"},
    {1u << 14, 4, "GSC or TYCHO ID"},
    {1u << 15, -1, "String catalog designation (WDS, Wolf, Luyten ...)"},
    {1u << 16, 4, "Position error 1/10000'' RA,Dec"},
    {1u << 17, 4, "Proper motion error 1/100000''/yr RA,Dec"},
    {1u << 18, 2, "Parallax error 1/100000''"},
    {1u << 19, 15, "TYCHO photometry (only for high-quality stars)"},
    {1u << 20, 4, "Hipparcos star (with ID)"},
    {1u << 21, 4, "Position epoch"},
    {1u << 22, 2, "Color index B-V (or U-B, if blue mag.)"},
    {1u << 23, 55, "Variable data"},
    {1u << 24, 48, "Double data"},
    {1u << 25, 0, "Variable star"},
    {1u << 26, 0, "Double star"},
    {1u << 27, 0, "Mag. is blue"},
    {1u << 28, 0, "GSC non stellar"},
    {1u << 29, 0, "GSC prob. defect"},
    {1u << 30, 0, "Flag not used 1"},
    {1u << 31, 0, "Tycho star (with F_GSCID)"},
};

constexpr Tfielddesc deepskyfields[deepskyfieldcount] = {
    {1u << 0, 24, "Size"},
    {1u << 1, 4, "Messier number"},
    {1u << 2, 4, "NCG number"},
    {1u << 3, 4, "IC number"},
    {1u << 4, 4, "UGC number"},
    {1u << 5, 4, "PGC number"},
    {1u << 6, 4, "Outline data number"},
    {1u << 7, -1, "String catalog designation"},
    {1u << 8, 0, "Abell object flag (plan-galcl)"},
    {1u << 9, 0, "Sharpless object flag"},
    {1u << 10, 0, "Barnard object flag"},
    {1u << 11, 0, "van den Bergh object flag"},
    {1u << 12, 0, "PK object flag"},
    {1u << 13, 0, "Mel object flag"},
    {1u << 14, 0, "Collinder object flag"},
    {1u << 15, 0, "UGCA object flag"},
    {1u << 16, 0, "MCG object flag"},
    {1u << 17, 0, "ESO object flag (plan-galax)"},
    {1u << 18, 0, "IRAS object flag"},
    {1u << 19, 0, "Vistane flag"},
};

// Weights: red, green, blue in 1/1000, as stored (the painter rescales them at start-up).
const Tspectraltype spectraltypes[spectraltypecount + 1] = {
    {"O0", 0, 500, 1050, 1450},
    {"O1", 0, 520, 1050, 1430},
    {"O2", 0, 540, 1050, 1410},
    {"O3", 1, 560, 1050, 1390},
    {"O4", 1, 580, 1050, 1370},
    {"O5", 1, 600, 1050, 1350},
    {"O6", 1, 620, 1050, 1330},
    {"O7", 1, 640, 1050, 1310},
    {"O8", 2, 660, 1050, 1290},
    {"O9", 2, 680, 1050, 1270},
    {"B0", 2, 700, 1050, 1250},
    {"B1", 2, 720, 1045, 1235},
    {"B2", 2, 740, 1045, 1215},
    {"B3", 3, 760, 1045, 1195},
    {"B4", 3, 780, 1040, 1180},
    {"B5", 3, 800, 1040, 1160},
    {"B6", 3, 820, 1040, 1140},
    {"B7", 3, 840, 1035, 1125},
    {"B8", 4, 860, 1035, 1105},
    {"B9", 4, 880, 1035, 1085},
    {"A0", 4, 900, 1030, 1070},
    {"A1", 4, 910, 1030, 1060},
    {"A2", 4, 920, 1030, 1050},
    {"A3", 5, 930, 1025, 1045},
    {"A4", 5, 940, 1025, 1035},
    {"A5", 5, 950, 1025, 1025},
    {"A6", 5, 960, 1020, 1020},
    {"A7", 5, 970, 1015, 1015},
    {"A8", 6, 980, 1010, 1010},
    {"A9", 6, 990, 1005, 1005},
    {"F0", 6, 1000, 1000, 1000},
    {"F1", 6, 1005, 1005, 990},
    {"F2", 6, 1010, 1010, 980},
    {"F3", 7, 1015, 1015, 970},
    {"F4", 7, 1020, 1020, 960},
    {"F5", 7, 1025, 1025, 950},
    {"F6", 7, 1030, 1030, 940},
    {"F7", 7, 1035, 1035, 930},
    {"F8", 8, 1040, 1040, 920},
    {"F9", 8, 1045, 1045, 910},
    {"G0", 8, 1050, 1050, 900},
    {"G1", 8, 1055, 1055, 890},
    {"G2", 8, 1060, 1060, 880},
    {"G3", 9, 1065, 1065, 870},
    {"G4", 9, 1070, 1070, 860},
    {"G5", 9, 1080, 1070, 850},
    {"G6", 9, 1100, 1060, 840},
    {"G7", 9, 1120, 1050, 830},
    {"G8", 10, 1140, 1040, 820},
    {"G9", 10, 1160, 1030, 810},
    {"K0", 10, 1180, 1020, 800},
    {"K1", 10, 1200, 1010, 790},
    {"K2", 10, 1220, 1000, 780},
    {"K3", 11, 1240, 990, 770},
    {"K4", 11, 1260, 980, 760},
    {"K5", 11, 1280, 970, 750},
    {"K6", 11, 1300, 960, 740},
    {"K7", 11, 1330, 950, 720},
    {"K8", 12, 1360, 940, 700},
    {"K9", 12, 1390, 930, 680},
    {"M0", 12, 1420, 920, 660},
    {"M1", 12, 1450, 910, 640},
    {"M2", 12, 1480, 900, 620},
    {"M3", 13, 1510, 890, 600},
    {"M4", 13, 1540, 880, 580},
    {"M5", 13, 1570, 870, 560},
    {"M6", 13, 1600, 860, 540},
    {"M7", 14, 1630, 850, 520},
    {"M8", 14, 1660, 840, 500},
    {"M9", 14, 1690, 830, 480},
    {"R0", 13, 1540, 880, 580},
    {"R1", 13, 1570, 870, 560},
    {"R2", 13, 1600, 860, 540},
    {"R3", 14, 1630, 850, 520},
    {"R4", 14, 1660, 840, 500},
    {"R5", 14, 1690, 830, 480},
    {"R6", 14, 1720, 820, 460},
    {"R7", 16, 1750, 810, 440},
    {"R8", 16, 1780, 800, 420},
    {"R9", 16, 1810, 790, 400},
    {"N0", 15, 1720, 820, 460},
    {"N1", 15, 1750, 810, 440},
    {"N2", 15, 1780, 800, 420},
    {"N3", 17, 1810, 790, 400},
    {"N4", 17, 1830, 780, 390},
    {"N5", 17, 1850, 770, 380},
    {"N6", 17, 1870, 760, 370},
    {"N7", 18, 1890, 750, 360},
    {"N8", 18, 1910, 740, 350},
    {"N9", 18, 1930, 730, 340},
    {"S0", 19, 1540, 880, 580},
    {"S1", 13, 1570, 870, 560},
    {"S2", 13, 1600, 860, 540},
    {"S3", 14, 1630, 850, 520},
    {"S4", 14, 1660, 840, 500},
    {"S5", 14, 1690, 830, 480},
    {"S6", 14, 1720, 820, 460},
    {"S7", 16, 1750, 810, 440},
    {"S8", 16, 1780, 800, 420},
    {"S9", 16, 1810, 790, 400},
    {"W0", 20, 700, 1050, 1250},
    {"W1", 20, 720, 1045, 1235},
    {"W2", 20, 740, 1045, 1215},
    {"W3", 20, 760, 1045, 1195},
    {"W4", 20, 780, 1040, 1180},
    {"W5", 20, 800, 1040, 1160},
    {"W6", 20, 820, 1040, 1140},
    {"W7", 20, 840, 1035, 1125},
    {"W8", 20, 860, 1035, 1105},
    {"W9", 20, 880, 1035, 1085},
    {"O", 1, 600, 1050, 1350},
    {"B", 3, 800, 1040, 1160},
    {"A", 5, 950, 1025, 1025},
    {"F", 7, 1025, 1025, 950},
    {"G", 9, 1080, 1070, 850},
    {"K", 11, 1280, 970, 750},
    {"M", 13, 1570, 870, 560},
    {"R", 14, 1690, 830, 480},
    {"N", 17, 1850, 770, 380},
    {"S", 14, 1690, 830, 480},
    {"W", 20, 800, 1040, 1160},
    {"?", 6, 1000, 1000, 1000},
    {nullptr, 6, 0, 2000, 0},
};

namespace {

// The field sizes of a field table as a compact table for the walk.
template <std::size_t N>
constexpr std::array<std::int8_t, N> fieldsizes(const Tfielddesc (&fields)[N]) {
  std::array<std::int8_t, N> sizes{};
  for (std::size_t i = 0; i < N; ++i) sizes[i] = static_cast<std::int8_t>(fields[i].size);
  return sizes;
}
constexpr std::array<std::int8_t, starfieldcount> kStarSizes = fieldsizes(starfields);
constexpr std::array<std::int8_t, deepskyfieldcount> kDeepskySizes = fieldsizes(deepskyfields);

// Masks of the fields that occupy bytes; the flags are skipped without looking at them.
constexpr std::uint32_t sizedmask(const std::int8_t* sizes, int count) {
  std::uint32_t m = 0;
  for (int i = 0; i < count; ++i)
    if (sizes[i] != 0) m |= 1u << i;
  return m;
}
constexpr std::uint32_t kStarSized = sizedmask(kStarSizes.data(), starfieldcount);
constexpr std::uint32_t kDeepskySized = sizedmask(kDeepskySizes.data(), deepskyfieldcount);
static_assert(kStarSized == 0x01FFFFFFu);
static_assert(kDeepskySized == 0xFFu);

// The common walk: from the first byte after the head, past every present sized field below n.
inline const std::uint8_t* walk(const std::uint8_t* record, int n, const std::uint8_t* end, int head,
                                const std::int8_t* sizes, std::uint32_t sized, int count) {
  if (record == nullptr || end - record < head) return nullptr;
  if (n < 0 || n > count) n = count;
  std::uint32_t mask = loadu32le(record) & sized;
  if (n < 32) mask &= (1u << n) - 1u;
  const std::uint8_t* p = record + head;
  // At most 32 steps: one per set bit.
  while (mask != 0) {
    const int i = std::countr_zero(mask);
    mask &= mask - 1u;
    const int size = sizes[i];
    if (size > 0) {
      if (end - p < size) return nullptr;
      p += size;
    } else {
      const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
      if (nul == nullptr) return nullptr;
      p = static_cast<const std::uint8_t*>(nul) + 1;
    }
  }
  return p;
}

inline const std::uint8_t* field(const std::uint8_t* record, int bit, const std::uint8_t* end, int head,
                                 const std::int8_t* sizes, std::uint32_t sized, int count) {
  if (bit < 0 || bit >= count || record == nullptr || end - record < head) return nullptr;
  if (((loadu32le(record) >> bit) & 1u) == 0) return nullptr;
  const std::uint8_t* p = walk(record, bit, end, head, sizes, sized, count);
  if (p == nullptr) return nullptr;
  const int size = sizes[bit];
  if (size > 0 && end - p < size) return nullptr;
  if (size < 0 && std::memchr(p, 0, static_cast<std::size_t>(end - p)) == nullptr) return nullptr;
  return p;
}

// ---- Decoding helpers: each reads a fixed field at p (bounds already checked). ----

Tdurchmusterungfield getdm(const std::uint8_t* p) {
  return {static_cast<std::int8_t>(p[0]), loadu16le(p + 1), p[3]};
}

Tngcfield getngc(const std::uint8_t* p) { return {loadu16le(p), p[2], p[3]}; }

template <std::size_t N>
void getbytes(const std::uint8_t* p, std::array<std::uint8_t, N>& a) {
  std::memcpy(a.data(), p, N);
}

Tvariablefield getvariable(const std::uint8_t* p) {
  Tvariablefield v;
  getbytes(p, v.reserved0);
  getbytes(p + 4, v.typecodes);
  v.model = p[8];
  std::memcpy(v.spectrum.data(), p + 9, v.spectrum.size());
  v.epoch = loadf64le(p + 26);
  v.period = loadf64le(p + 34);
  v.duration = loadf32le(p + 42);
  v.altmagnitude = loadi16le(p + 46);
  getbytes(p + 48, v.reserved48);
  v.basemagnitude = loadi16le(p + 50);
  v.amplitude = loadi16le(p + 52);
  v.reserved54 = p[54];
  return v;
}

Torbitfield getorbit(const std::uint8_t* p) {
  Torbitfield o;
  o.p = loadf3le(p);
  o.q = loadf3le(p + 12);
  o.periastron = loadf64le(p + 24);
  o.period = loadf64le(p + 32);
  o.semimajoraxis = loadf32le(p + 40);
  o.eccentricity = loadf32le(p + 44);
  return o;
}

// ---- Encoding helpers ----

void putf3(std::vector<std::uint8_t>& out, const T3fvector& v) {
  appendf32le(out, v.x);
  appendf32le(out, v.y);
  appendf32le(out, v.z);
}

void putdm(std::vector<std::uint8_t>& out, const Tdurchmusterungfield& d) {
  appendu8(out, static_cast<std::uint8_t>(d.zone));
  appendu16le(out, d.number);
  appendu8(out, d.suffix);
}

void putngc(std::vector<std::uint8_t>& out, const Tngcfield& n) {
  appendu16le(out, n.number);
  appendu8(out, n.suffix);
  appendu8(out, n.suffix2);
}

void puttext(std::vector<std::uint8_t>& out, const std::string& text) {
  appendbytes(out, text.data(), text.size());
  appendu8(out, 0);
}

void putvariable(std::vector<std::uint8_t>& out, const Tvariablefield& v) {
  appendbytes(out, v.reserved0.data(), 4);
  appendbytes(out, v.typecodes.data(), 4);
  appendu8(out, v.model);
  appendbytes(out, v.spectrum.data(), v.spectrum.size());
  appendf64le(out, v.epoch);
  appendf64le(out, v.period);
  appendf32le(out, v.duration);
  appendi16le(out, v.altmagnitude);
  appendbytes(out, v.reserved48.data(), 2);
  appendi16le(out, v.basemagnitude);
  appendi16le(out, v.amplitude);
  appendu8(out, v.reserved54);
}

void putorbit(std::vector<std::uint8_t>& out, const Torbitfield& o) {
  putf3(out, o.p);
  putf3(out, o.q);
  appendf64le(out, o.periastron);
  appendf64le(out, o.period);
  appendf32le(out, o.semimajoraxis);
  appendf32le(out, o.eccentricity);
}

bool hasnul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace

const std::uint8_t* starfieldptr(const std::uint8_t* record, int n, const std::uint8_t* end) {
  return walk(record, n, end, starheadsize, kStarSizes.data(), kStarSized, starfieldcount);
}

const std::uint8_t* deepskyfieldptr(const std::uint8_t* record, int n, const std::uint8_t* end) {
  return walk(record, n, end, deepskyheadsize, kDeepskySizes.data(), kDeepskySized, deepskyfieldcount);
}

const std::uint8_t* starfield(const std::uint8_t* record, int bit, const std::uint8_t* end) {
  return field(record, bit, end, starheadsize, kStarSizes.data(), kStarSized, starfieldcount);
}

const std::uint8_t* deepskyfield(const std::uint8_t* record, int bit, const std::uint8_t* end) {
  return field(record, bit, end, deepskyheadsize, kDeepskySizes.data(), kDeepskySized, deepskyfieldcount);
}

int decodestarrecord(const std::uint8_t* record, const std::uint8_t* end, Tstarrecord& out) {
  const std::uint8_t* recordend = starfieldptr(record, starfieldcount, end);
  if (recordend == nullptr) return -1;
  out = Tstarrecord{};
  out.mask = recordmask(record);
  out.position = recordposition(record);
  out.magnitude = starrecordmagnitude(record);
  // The walk above proved every present field lies inside the record; read them in bit order.
  const std::uint8_t* p = record + starheadsize;
  for (int bit = 0; bit < starfieldcount; ++bit) {
    if (!out.has(bit)) continue;
    switch (bit) {
      case star_propermotion: out.propermotion = loadf3le(p); break;
      case star_spectrum: out.spectrum = loadu16le(p); break;
      case star_sao: out.sao = loadi32le(p); break;
      case star_bayer: out.bayer = {p[0], p[1], p[2], p[3]}; break;
      case star_flamsteed: out.flamsteed = {p[0], p[1], p[2], p[3]}; break;
      case star_ppm: out.ppm = loadi32le(p); break;
      case star_bd: out.bd = getdm(p); break;
      case star_hd: out.hd = loadi32le(p); break;
      case star_cd: out.cd = getdm(p); break;
      case star_cp: out.cp = getdm(p); break;
      case star_hr: out.hr = loadi32le(p); break;
      case star_preciseposition:
        out.preciseposition = {loadf64le(p), loadf64le(p + 8), loadf64le(p + 16)};
        break;
      case star_ac2000: out.ac2000 = loadi32le(p); break;
      case star_propername: out.propername = reinterpret_cast<const char*>(p); break;
      case star_gsctycho: out.gsctycho = loadu32le(p); break;
      case star_designation: out.designation = reinterpret_cast<const char*>(p); break;
      case star_positionerror:
        out.positionerror[0] = loadi16le(p);
        out.positionerror[1] = loadi16le(p + 2);
        break;
      case star_propermotionerror:
        out.propermotionerror[0] = loadi16le(p);
        out.propermotionerror[1] = loadi16le(p + 2);
        break;
      case star_parallaxerror: out.parallaxerror = loadi16le(p); break;
      case star_tychophotometry: getbytes(p, out.tychophotometry); break;
      case star_hipparcos: out.hipparcos = loadu32le(p); break;
      case star_positionepoch: getbytes(p, out.positionepoch); break;
      case star_colourindex: out.colourindex = loadi16le(p); break;
      case star_variable: out.variable = getvariable(p); break;
      case star_double: out.orbit = getorbit(p); break;
      default: break;  // flags
    }
    const int size = kStarSizes[bit];
    if (size > 0) p += size;
    else if (size < 0) p += std::strlen(reinterpret_cast<const char*>(p)) + 1;
  }
  return static_cast<int>(recordend - record);
}

int decodedeepskyrecord(const std::uint8_t* record, const std::uint8_t* end, Tdeepskyrecord& out) {
  const std::uint8_t* recordend = deepskyfieldptr(record, deepskyfieldcount, end);
  if (recordend == nullptr) return -1;
  out = Tdeepskyrecord{};
  out.mask = recordmask(record);
  out.position = recordposition(record);
  out.type = record[16];
  out.spare = record[17];
  out.magnitude = deepskyrecordmagnitude(record);
  const std::uint8_t* p = record + deepskyheadsize;
  for (int bit = 0; bit < deepskyfieldcount; ++bit) {
    if (!out.has(bit)) continue;
    switch (bit) {
      case deepsky_size:
        out.halfaxis[0] = loadf3le(p);
        out.halfaxis[1] = loadf3le(p + 12);
        break;
      case deepsky_messier: out.messier = loadi32le(p); break;
      case deepsky_ngc: out.ngc = getngc(p); break;
      case deepsky_ic: out.ic = getngc(p); break;
      case deepsky_ugc: out.ugc = loadi32le(p); break;
      case deepsky_pgc: out.pgc = loadi32le(p); break;
      case deepsky_outline: out.outline = loadi32le(p); break;
      case deepsky_designation: out.designation = reinterpret_cast<const char*>(p); break;
      default: break;  // flags
    }
    const int size = kDeepskySizes[bit];
    if (size > 0) p += size;
    else if (size < 0) p += std::strlen(reinterpret_cast<const char*>(p)) + 1;
  }
  return static_cast<int>(recordend - record);
}

int encodestarrecord(const Tstarrecord& r, std::vector<std::uint8_t>& out) {
  if ((r.has(star_propername) && hasnul(r.propername)) || (r.has(star_designation) && hasnul(r.designation)))
    return -1;
  const std::size_t start = out.size();
  appendu32le(out, r.mask);
  putf3(out, r.position);
  appendi16le(out, r.magnitude);
  for (int bit = 0; bit < starfieldcount; ++bit) {
    if (!r.has(bit)) continue;
    switch (bit) {
      case star_propermotion: putf3(out, r.propermotion); break;
      case star_spectrum: appendu16le(out, r.spectrum); break;
      case star_sao: appendi32le(out, r.sao); break;
      case star_bayer:
        for (std::uint8_t b : {r.bayer.constellation, r.bayer.letter, r.bayer.superscript, r.bayer.component})
          appendu8(out, b);
        break;
      case star_flamsteed:
        for (std::uint8_t b : {r.flamsteed.constellation, r.flamsteed.number, r.flamsteed.spare,
                               r.flamsteed.component})
          appendu8(out, b);
        break;
      case star_ppm: appendi32le(out, r.ppm); break;
      case star_bd: putdm(out, r.bd); break;
      case star_hd: appendi32le(out, r.hd); break;
      case star_cd: putdm(out, r.cd); break;
      case star_cp: putdm(out, r.cp); break;
      case star_hr: appendi32le(out, r.hr); break;
      case star_preciseposition:
        appendf64le(out, r.preciseposition.x);
        appendf64le(out, r.preciseposition.y);
        appendf64le(out, r.preciseposition.z);
        break;
      case star_ac2000: appendi32le(out, r.ac2000); break;
      case star_propername: puttext(out, r.propername); break;
      case star_gsctycho: appendu32le(out, r.gsctycho); break;
      case star_designation: puttext(out, r.designation); break;
      case star_positionerror:
        appendi16le(out, r.positionerror[0]);
        appendi16le(out, r.positionerror[1]);
        break;
      case star_propermotionerror:
        appendi16le(out, r.propermotionerror[0]);
        appendi16le(out, r.propermotionerror[1]);
        break;
      case star_parallaxerror: appendi16le(out, r.parallaxerror); break;
      case star_tychophotometry: appendbytes(out, r.tychophotometry.data(), r.tychophotometry.size()); break;
      case star_hipparcos: appendu32le(out, r.hipparcos); break;
      case star_positionepoch: appendbytes(out, r.positionepoch.data(), r.positionepoch.size()); break;
      case star_colourindex: appendi16le(out, r.colourindex); break;
      case star_variable: putvariable(out, r.variable); break;
      case star_double: putorbit(out, r.orbit); break;
      default: break;  // flags
    }
  }
  return static_cast<int>(out.size() - start);
}

int encodedeepskyrecord(const Tdeepskyrecord& r, std::vector<std::uint8_t>& out) {
  if (r.has(deepsky_designation) && hasnul(r.designation)) return -1;
  const std::size_t start = out.size();
  appendu32le(out, r.mask);
  putf3(out, r.position);
  appendu8(out, r.type);
  appendu8(out, r.spare);
  appendi16le(out, r.magnitude);
  for (int bit = 0; bit < deepskyfieldcount; ++bit) {
    if (!r.has(bit)) continue;
    switch (bit) {
      case deepsky_size:
        putf3(out, r.halfaxis[0]);
        putf3(out, r.halfaxis[1]);
        break;
      case deepsky_messier: appendi32le(out, r.messier); break;
      case deepsky_ngc: putngc(out, r.ngc); break;
      case deepsky_ic: putngc(out, r.ic); break;
      case deepsky_ugc: appendi32le(out, r.ugc); break;
      case deepsky_pgc: appendi32le(out, r.pgc); break;
      case deepsky_outline: appendi32le(out, r.outline); break;
      case deepsky_designation: puttext(out, r.designation); break;
      default: break;  // flags
    }
  }
  return static_cast<int>(out.size() - start);
}

const Tspectraltype& spectraltype(unsigned code) {
  return spectraltypes[code < static_cast<unsigned>(spectraltypecount) ? code : spectraltypecount - 1];
}
