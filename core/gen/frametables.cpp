// Readers of the published text tables behind the compiled-in frame tables.
#include "core/gen/frametables.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/gen/tabletext.h"

namespace {

// One data line of a table: its number (from 1) and its blank-separated fields.
struct Tline {
  int number;
  std::vector<std::string> fields;
};

// The data lines of a text: '#' lines and blank lines are not data. CR before LF is ignored.
std::vector<Tline> datalines(const std::string& text) {
  std::vector<Tline> lines;
  std::size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Tline data{number, tablefields(line)};
    if (data.fields.empty() || data.fields[0][0] == '#') continue;
    lines.push_back(std::move(data));
  }
  return lines;
}

std::string where(const std::string& filename, int line) {
  return filename + ": line " + std::to_string(line) + ": ";
}

// The whole field as a decimal number; false when any character is left over or none is a number.
bool number(const std::string& field, double& value) {
  const char* first = field.data();
  const char* last = first + field.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last && std::isfinite(value);
}

bool integer(const std::string& field, long& value) {
  const char* first = field.data();
  const char* last = first + field.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

// value * scale as an int16 when it is a whole number (to 1e-6) inside the int16 range.
bool scaledint16(double value, double scale, std::int16_t& out) {
  const double scaled = value * scale;
  const double whole = std::round(scaled);
  if (std::fabs(scaled - whole) > 1e-6 || whole < -32768 || whole > 32767) return false;
  out = static_cast<std::int16_t>(whole);
  return true;
}

}  // namespace

int readtablefile(const std::string& path, std::string& text, std::string& error) {
  std::string reason;
  if (readwholefile(path, text, reason)) return 0;
  error = path + ": cannot open the table file";
  return -1;
}

int parsenutationtable(const std::string& text, const std::string& filename, std::vector<Tnutationterm>& terms,
                       std::string& error) {
  terms.clear();
  std::vector<Tnutationterm> parsed;
  // Largest multiple of each argument the evaluation prepares: l 3, l' 2, F 4, D 4, Omega 2.
  static constexpr int kMaxMultiple[5] = {3, 2, 4, 4, 2};
  const std::vector<Tline> lines = datalines(text);
  int expected = 1;
  for (const Tline& line : lines) {
    const std::string at = where(filename, line.number);
    if (line.fields.size() != 10) {
      error = at + "expected 10 columns (k l l' F D Om S St C Ct), found " + std::to_string(line.fields.size());
      return -1;
    }
    long k = 0;
    if (!integer(line.fields[0], k) || k != expected) {
      error = at + "term number " + line.fields[0] + " out of order (expected " + std::to_string(expected) + ")";
      return -1;
    }
    ++expected;
    long multiple[5];
    for (int j = 0; j < 5; ++j) {
      if (!integer(line.fields[1 + j], multiple[j]) || multiple[j] < -kMaxMultiple[j] ||
          multiple[j] > kMaxMultiple[j]) {
        error = at + "argument multiplier '" + line.fields[1 + j] + "' is not an integer from " +
                std::to_string(-kMaxMultiple[j]) + " to " + std::to_string(kMaxMultiple[j]);
        return -1;
      }
    }
    double coefficient[4];
    for (int j = 0; j < 4; ++j) {
      if (!number(line.fields[6 + j], coefficient[j])) {
        error = at + "coefficient '" + line.fields[6 + j] + "' is not a number";
        return -1;
      }
    }
    if (k == 1) {
      // The largest term is evaluated by the code itself; the table must agree with it.
      const bool omegaonly =
          multiple[0] == 0 && multiple[1] == 0 && multiple[2] == 0 && multiple[3] == 0 && multiple[4] == 1;
      if (!omegaonly || coefficient[0] != -171996.0 || coefficient[1] != -174.2 || coefficient[2] != 92025.0 ||
          coefficient[3] != 8.9) {
        error = at + "term 1 must be the Omega term 0 0 0 0 1 -171996 -174.2 92025 8.9";
        return -1;
      }
      continue;
    }
    Tnutationterm term{};
    // Coefficients stay in 1e-4 arcsec; rates go from 1e-4 to 1e-5 arcsec per century.
    if (!scaledint16(coefficient[0], 1, term.sine) || !scaledint16(coefficient[1], 10, term.sinerate) ||
        !scaledint16(coefficient[2], 1, term.cosine) || !scaledint16(coefficient[3], 10, term.cosinerate)) {
      error = at + "a coefficient does not fit a 16-bit integer in 1e-4 arcsec (rates 1e-5 arcsec per century)";
      return -1;
    }
    term.l = static_cast<std::int16_t>(multiple[0]);
    term.lprime = static_cast<std::int16_t>(multiple[1]);
    term.f = static_cast<std::int16_t>(multiple[2]);
    term.d = static_cast<std::int16_t>(multiple[3]);
    term.omega = static_cast<std::int16_t>(multiple[4]);
    parsed.push_back(term);
  }
  if (expected - 1 != nutationtermcount + 1) {
    error = filename + ": " + std::to_string(expected - 1) + " terms found, the series has " +
            std::to_string(nutationtermcount + 1);
    return -1;
  }
  terms = std::move(parsed);
  return 0;
}

int parseconstellationnames(const std::string& text, const std::string& filename,
                            std::vector<std::string>& abbreviations, std::string& error) {
  abbreviations.clear();
  std::vector<std::string> parsed;
  std::set<std::string> seen;
  for (const Tline& line : datalines(text)) {
    const std::string at = where(filename, line.number);
    long index = 0;
    if (line.fields.size() < 3) {
      error = at + "expected index, abbreviation and Latin name";
      return -1;
    }
    if (!integer(line.fields[0], index) || index != static_cast<long>(parsed.size()) + 1) {
      error = at + "index " + line.fields[0] + " out of order (expected " + std::to_string(parsed.size() + 1) + ")";
      return -1;
    }
    const std::string& abbreviation = line.fields[1];
    if (abbreviation.size() != 3 || !seen.insert(abbreviation).second) {
      error = at + "abbreviation '" + abbreviation + "' is not a new three-letter abbreviation";
      return -1;
    }
    parsed.push_back(abbreviation);
  }
  if (parsed.size() != 88) {
    error = filename + ": " + std::to_string(parsed.size()) + " constellations found, there are 88";
    return -1;
  }
  abbreviations = std::move(parsed);
  return 0;
}

int parseconstellationboundaries(const std::string& text, const std::string& filename,
                                 const std::vector<std::string>& abbreviations,
                                 std::vector<Tconstellationboundary>& rows, std::string& error) {
  rows.clear();
  std::vector<Tconstellationboundary> parsed;
  for (const Tline& line : datalines(text)) {
    const std::string at = where(filename, line.number);
    if (line.fields.size() != 4) {
      error = at + "expected 4 columns (RA_low RA_high Dec_low abbreviation), found " +
              std::to_string(line.fields.size());
      return -1;
    }
    double ralow = 0, rahigh = 0, declow = 0;
    if (!number(line.fields[0], ralow) || !number(line.fields[1], rahigh) || !number(line.fields[2], declow)) {
      error = at + "right ascension or declination is not a number";
      return -1;
    }
    if (!(ralow >= 0 && rahigh <= 24 && ralow < rahigh)) {
      error = at + "right ascension range " + line.fields[0] + " to " + line.fields[1] + " h is not inside 0..24 h";
      return -1;
    }
    if (!(declow >= -90 && declow <= 90)) {
      error = at + "declination " + line.fields[2] + " is not inside -90..90 degrees";
      return -1;
    }
    Tconstellationboundary row{};
    row.ralow = static_cast<std::int32_t>(std::lround(ralow * 3600.0));
    row.rahigh = static_cast<std::int32_t>(std::lround(rahigh * 3600.0));
    row.declow = static_cast<std::int32_t>(std::lround(declow * 240.0));
    if (row.ralow >= row.rahigh) {
      error = at + "right ascension range " + line.fields[0] + " to " + line.fields[1] + " h is empty";
      return -1;
    }
    if (!parsed.empty() && row.declow > parsed.back().declow) {
      error = at + "lower declination rises: the rows must be in order of decreasing lower declination";
      return -1;
    }
    row.constellation = 0;
    for (std::size_t i = 0; i < abbreviations.size(); ++i)
      if (abbreviations[i] == line.fields[3]) row.constellation = static_cast<std::int32_t>(i + 1);
    if (row.constellation == 0) {
      error = at + "unknown constellation abbreviation '" + line.fields[3] + "'";
      return -1;
    }
    parsed.push_back(row);
  }
  if (parsed.size() != static_cast<std::size_t>(constellationboundarycount)) {
    error = filename + ": " + std::to_string(parsed.size()) + " boundary rows found, the table has " +
            std::to_string(constellationboundarycount);
    return -1;
  }
  rows = std::move(parsed);
  return 0;
}
