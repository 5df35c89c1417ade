// Readers of the deep-sky sources.
#include "datagen/skydata/deepskysources.h"

#include <sqlite3.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "datagen/skydata/textfiles.h"
#include "datagen/utf8.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// A bounded big-endian cursor: every read checks the remaining bytes and sets `bad` instead of reading past
// the end.
struct Tcursor {
  const std::uint8_t* p;
  const std::uint8_t* end;
  bool bad = false;

  bool has(std::size_t n) {
    if (bad || static_cast<std::size_t>(end - p) < n) return !(bad = true);
    return true;
  }
  std::uint32_t u32() {
    if (!has(4)) return 0;
    const std::uint32_t v = (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                            (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
    p += 4;
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  double f64() {
    const std::uint64_t hi = u32();
    const std::uint64_t lo = u32();
    return std::bit_cast<double>((hi << 32) | lo);
  }
  // u32 byte length (0xFFFFFFFF: null) and UTF-16BE text, returned as UTF-8.
  std::string text() {
    const std::uint32_t n = u32();
    if (bad || n == 0xFFFFFFFFu) return {};
    if (n % 2 != 0 || !has(n)) {
      bad = true;
      return {};
    }
    std::string out;
    for (std::uint32_t i = 0; i < n; i += 2) {
      std::uint32_t c = (static_cast<std::uint32_t>(p[i]) << 8) | p[i + 1];
      if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {  // surrogate pair
        const std::uint32_t low = (static_cast<std::uint32_t>(p[i + 2]) << 8) | p[i + 3];
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      appendutf8(out, c);
    }
    p += n;
    return out;
  }
};

bool gunzip(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
  out.clear();
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::uint8_t chunk[1 << 16];
  int status = Z_OK;
  // Each pass either produces output or consumes input; zlib reports the end or an error.
  while (status == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // input ended early
  }
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

}  // namespace

int decodedeepskycatalogue(const std::vector<std::uint8_t>& stream, std::vector<Tcatalogueobject>& out,
                           std::string& error) {
  out.clear();
  Tcursor c{stream.data(), stream.data() + stream.size()};
  const std::string version = c.text();
  c.text();  // edition
  if (c.bad || version.rfind("3.", 0) != 0) return error = "unknown catalogue version \"" + version + "\"", -1;
  while (!c.bad && c.p < c.end) {
    Tcatalogueobject o;
    o.id = c.u32();
    o.rightascension = c.f64();
    o.declination = c.f64();
    o.bmagnitude = c.f64();
    o.vmagnitude = c.f64();
    o.type = c.u32();
    o.morphology = c.text();
    o.majoraxis = c.f64();
    o.minoraxis = c.f64();
    o.positionangle = c.i32();
    for (int i = 0; i < 4; ++i) c.f64();  // redshift and parallax with their errors
    o.distance = c.f64();
    c.f64();  // its error
    for (std::uint32_t* n : {&o.ngc, &o.ic, &o.messier, &o.caldwell, &o.barnard, &o.sharpless, &o.vandenbergh, &o.rcw,
                             &o.ldn, &o.lbn, &o.collinder, &o.melotte, &o.pgc, &o.ugc})
      *n = c.u32();
    o.ced = c.text();
    o.arp = c.u32();
    o.vv = c.u32();
    for (std::string* s : {&o.pk, &o.png, &o.snrg, &o.aco, &o.hcg, &o.eso, &o.vdbh}) *s = c.text();
    for (std::uint32_t* n : {&o.dwb, &o.trumpler, &o.stock, &o.ruprecht, &o.vdbha}) *n = c.u32();
    if (c.bad) return error = "record " + std::to_string(out.size() + 1) + " cut short", -1;
    if (!std::isfinite(o.rightascension) || !std::isfinite(o.declination))
      return error = "record " + std::to_string(o.id) + ": position not finite", -1;
    out.push_back(std::move(o));
  }
  return 0;
}

int readdeepskycatalogue(const std::string& path, std::vector<Tcatalogueobject>& out, std::string& error) {
  std::vector<std::uint8_t> packed, stream;
  if (!readwholefile(path, packed)) return error = path + ": cannot be read", -1;
  if (!gunzip(packed, stream)) return error = path + ": not a complete gzip stream", -1;
  if (decodedeepskycatalogue(stream, out, error) != 0) {
    error = path + ": " + error;
    return -1;
  }
  return 0;
}

std::vector<Tdeepskyname> readdeepskynames(const std::string& path, int* skipped) {
  std::vector<std::string> lines;
  std::vector<Tdeepskyname> rows;
  if (!readtextlines(path, lines)) return rows;
  for (const std::string& text : lines) {
    const std::string_view line(text);
    if (trimmed(line).empty() || line.front() == '#') continue;
    const std::size_t open = line.find("_(\"");
    const std::size_t close = open == std::string_view::npos ? open : line.find("\")", open + 3);
    if (line.size() < 21 || open == std::string_view::npos || close == std::string_view::npos) {
      if (skipped) ++*skipped;
      continue;
    }
    Tdeepskyname n;
    n.prefix = trimmed(line.substr(0, 5));
    n.id = trimmed(line.substr(5, 15));
    n.name = trimmed(line.substr(open + 3, close - open - 3));
    if (n.id.empty() || n.name.empty()) {
      if (skipped) ++*skipped;
      continue;
    }
    rows.push_back(std::move(n));
  }
  return rows;
}

int readopenngc(const std::string& path, std::vector<Topenngcobject>& out, std::string& error) {
  out.clear();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
    sqlite3_close(db);
    return -1;
  }
  sqlite3_stmt* q = nullptr;
  const char* sql =
      "SELECT type, ra, dec, magnitude, name, long_name, catalog_identifier, major_axis, minor_axis, "
      "position_angle FROM cat ORDER BY rowid";
  if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) {
    error = path + ": " + sqlite3_errmsg(db);
    sqlite3_close(db);
    return -1;
  }
  const auto text = [&](int column) {
    const unsigned char* t = sqlite3_column_text(q, column);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  const auto real = [&](int column, double none) {
    return sqlite3_column_type(q, column) == SQLITE_NULL ? none : sqlite3_column_double(q, column);
  };
  int status;
  while ((status = sqlite3_step(q)) == SQLITE_ROW) {
    Topenngcobject o;
    o.type = sqlite3_column_type(q, 0) == SQLITE_NULL ? 255 : sqlite3_column_int(q, 0);
    o.rightascension = real(1, NAN) * kDegree;
    o.declination = real(2, NAN) * kDegree;
    o.magnitude = real(3, 99);
    o.name = text(4);
    o.longname = text(5);
    o.identifier = text(6);
    o.majoraxis = real(7, 0);
    o.minoraxis = real(8, 0);
    o.positionangle = real(9, -1);
    if (!std::isfinite(o.rightascension) || !std::isfinite(o.declination)) continue;
    out.push_back(std::move(o));
  }
  if (status != SQLITE_DONE) error = path + ": " + sqlite3_errmsg(db);
  sqlite3_finalize(q);
  sqlite3_close(db);
  return status == SQLITE_DONE ? 0 : -1;
}
