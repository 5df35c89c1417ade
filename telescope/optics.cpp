#include "telescope/optics.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/filenotices.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"

const char* const opticsfiles[opticskinds] = {"dati\\telescop.dat", "dati\\eyepiece.dat", "dati\\sensor.dat"};

namespace {

constexpr double pi = 3.14159265358979323846;

}  // namespace

Tstatus readopticsfile(const std::uint8_t* bytes, std::size_t size, std::vector<Toptics>& list) {
  if (bytes == nullptr || size < 4) return Tstatus::failure(optics_badcount, "file senza il numero delle voci");
  const std::int32_t count = loadi32le(bytes);
  if (count < 1 || count > opticsentriesmax)
    return Tstatus::failure(optics_badcount, "numero delle voci non valido: " + std::to_string(count));
  // Every whole record is read, also those beyond the count: a count that is too small loses nothing.
  std::size_t at = 4;
  std::int32_t read = 1;
  while (at < size && read < opticsentriesmax) {
    const void* nul = std::memchr(bytes + at, 0, size - at);
    // A record is its name with the NUL and two doubles; a record cut short ends the reading.
    if (nul == nullptr) return Tstatus::failure(optics_short, "file troncato");
    const std::size_t namelength = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (bytes + at));
    const std::size_t values = at + namelength + 1;
    if (size - values < 16) return Tstatus::failure(optics_short, "file troncato");
    Toptics e;
    e.name.assign(reinterpret_cast<const char*>(bytes + at), std::min(namelength, opticsnamemax));
    e.first = loadf64le(bytes + values);
    e.second = loadf64le(bytes + values + 8);
    list.push_back(std::move(e));
    at = values + 16;
    ++read;
  }
  if (read < count) return Tstatus::failure(optics_short, "file troncato");
  if (at < size || read > count)
    return Tstatus::failure(optics_extra, "voci oltre il numero dichiarato (" + std::to_string(count - 1) + ")");
  return Tstatus::success();
}

std::vector<std::uint8_t> encodeopticsfile(const std::vector<Toptics>& list) {
  std::vector<std::uint8_t> out(4);
  const std::size_t count = list.empty() ? 1 : list.size();
  storei32le(out.data(), static_cast<std::int32_t>(count));
  for (std::size_t i = 1; i < list.size(); ++i) {
    const std::string name = list[i].name.substr(0, opticsnamemax);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    std::uint8_t values[16];
    storef64le(values, list[i].first);
    storef64le(values + 8, list[i].second);
    out.insert(out.end(), values, values + 16);
  }
  return out;
}

Tstatus loadopticsdatabases(Topticsdatabases& databases, const Toptics entry0[opticskinds]) {
  Tstatus result;
  for (int k = 0; k < opticskinds; ++k) {
    std::vector<Toptics>& list = databases.lists[k];
    list.assign(1, entry0[k]);
    list[0].name = uistring(ui::userdefinedoptics + k);
    databases.damaged[k] = false;
    std::vector<std::uint8_t> bytes;
    if (!readdatafilebytes(opticsfiles[k], bytes)) continue;  // no file: entry 0 only
    Tstatus s = readopticsfile(bytes.data(), bytes.size(), list);
    if (!s.ok()) {
      databases.damaged[k] = true;
      if (s.code == optics_extra) {
        // Nothing is left out: the notice says so, not that parts could not be read.
        char text[1024];
        std::snprintf(text, sizeof text, uistring(ui::opticsundercountednotice),
                      platform::shownfilename(opticsfiles[k]).c_str());
        platform::postfilenotice(opticsfiles[k], platform::Tfileproblem::damaged, text);
      } else {
        noticefile(opticsfiles[k], platform::Tfileproblem::damaged);
      }
      s.message = platform::shownfilename(opticsfiles[k]) + ": " + s.message;
      result = s;
    }
  }
  return result;
}

namespace {

// Renames the user's damaged copy at `path` to the first free name "path.danneggiato", "path.danneggiato2" ...
// and tells the user. True when nothing is left at `path` to write over.
bool keepaside(const std::string& path, const char* name) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;  // no copy of the user's: the damaged file was installed
  for (int n = 1; n <= 100; ++n) {
    const std::string aside = path + ".danneggiato" + (n == 1 ? std::string() : std::to_string(n));
    if (::lstat(aside.c_str(), &info) == 0 || errno != ENOENT) continue;
    if (std::rename(path.c_str(), aside.c_str()) != 0) return false;
    char text[1024];
    std::snprintf(text, sizeof text, uistring(ui::damagedkeptnotice), platform::shownfilename(name).c_str(),
                  platform::utf8tocp1252(aside).substr(0, 300).c_str());
    platform::postnotice(platform::Tnoticestatus::warning, text);
    return true;
  }
  return false;
}

}  // namespace

Tstatus saveopticsdatabases(Topticsdatabases& databases) {
  Tstatus result;
  for (int k = 0; k < opticskinds; ++k) {
    const std::vector<std::uint8_t> bytes = encodeopticsfile(databases.lists[k]);
    const std::string path = makepath(platform::userdatafolder(), opticsfiles[k]);
    platform::makefolders(path.substr(0, path.rfind('/') + 1));
    // A damaged file keeps the entries the list could not read: it is not written over.
    if (databases.damaged[k]) {
      if (!keepaside(path, opticsfiles[k])) {
        result = Tstatus::failure(optics_writeerror, "impossibile conservare " + path);
        continue;
      }
      databases.damaged[k] = false;
    }
    const int r = replacefile(path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
    if (untoldsavefailure(r)) result = Tstatus::failure(optics_writeerror, "impossibile scrivere " + path);
  }
  return result;
}

int opticsinsertposition(const std::vector<Toptics>& list, const std::string& name, bool* exists) {
  *exists = false;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const int c = comparenocase(list[i].name, name);
    if (c == 0) {
      *exists = true;
      return static_cast<int>(i);
    }
    if (c > 0) return static_cast<int>(i);
  }
  return static_cast<int>(std::max<std::size_t>(list.size(), 1));
}

bool eyepiecefield(double F, double f, double A, double* size) {
  if (!(F > 0) || !(f > 0) || !(A > 0) || !std::isfinite(F) || !std::isfinite(f) || !std::isfinite(A)) return false;
  const double h = std::min(A * pi / 180 / 2, pi / 2);
  *size = std::tan(h * f / F);
  return std::isfinite(*size);
}

double eyepieceapparentfield(double A) { return std::min(A, 180.0); }

bool sensorfield(double F, double w, double t, double* size1, double* size2) {
  if (!(F > 0) || !(w > 0) || !(t > 0) || !std::isfinite(F) || !std::isfinite(w) || !std::isfinite(t)) return false;
  *size1 = w / 2 / F;
  *size2 = t / 2 / F;
  return true;
}

std::string opticsvaluetext(double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  std::string s = buffer;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}
