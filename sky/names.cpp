#include "sky/names.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "sky/sectors.h"

Tskynames skynames;

namespace {

// The whole file as bytes; false when it cannot be opened or read.
bool readdatafile(const char* name, std::vector<std::uint8_t>& out) {
  std::FILE* f = opendatafile(name, "rb");
  if (f == nullptr) return false;
  bool ok = true;
  std::uint8_t chunk[1 << 15];
  try {
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.insert(out.end(), chunk, chunk + n);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (std::ferror(f) != 0) ok = false;
  std::fclose(f);
  return ok;
}

Tstatus loadtable(const char* headername, const char* blobname, Tnametable& out) {
  std::vector<std::uint8_t> header, blob;
  if (!readdatafile(headername, header)) return Tstatus::failure(-1, headername);
  if (!readdatafile(blobname, blob)) return Tstatus::failure(-1, blobname);
  Tstatus s = makenametable(std::move(header), std::move(blob), out);
  if (!s.ok()) s.message = std::string(headername) + ": " + s.message;
  return s;
}

}  // namespace

std::string_view Tnametable::find(int sector, std::uint32_t key) const {
  if (sector < 0 || static_cast<std::size_t>(sector) >= spans.size()) return {};
  const Tnamespan& span = spans[static_cast<std::size_t>(sector)];
  if (span.length <= 0) return {};
  // Spans were checked against the blob when the table was made.
  const std::uint8_t* p = blob.data() + span.offset;
  const std::uint8_t* end = p + span.length;
  while (end - p >= 5) {
    const std::uint32_t k = loadu32le(p);
    const char* text = reinterpret_cast<const char*>(p + 4);
    const std::size_t n = std::strlen(text);
    if (k == key) return {text, n};
    if (k > key) break;  // sorted ascending
    p += 4 + n + 1;
  }
  return {};
}

Tstatus makenametable(std::vector<std::uint8_t> header, std::vector<std::uint8_t> blob, Tnametable& out) {
  std::vector<Tnamespan> spans;
  if (!decodenameheader(header.data(), header.size(), spans)) return Tstatus::failure(-1, "short header");
  std::vector<Tnameentry> entries;
  for (const Tnamespan& span : spans) {
    if (span.length == 0) continue;
    entries.clear();
    if (!decodenameentries(blob.data(), blob.size(), span, entries)) return Tstatus::failure(-1, "broken entry");
  }
  out.spans = std::move(spans);
  out.blob = std::move(blob);
  return Tstatus::success();
}

Tstatus loadnametables() {
  Tstatus s = loadtable(starnameheaderfile, starnameblobfile, skynames.stars);
  const Tstatus d = loadtable(deepskynameheaderfile, deepskynameblobfile, skynames.deepsky);
  return s.ok() ? d : s;
}

std::string_view firstname(std::string_view names) { return names.substr(0, names.find('@')); }

std::vector<std::string_view> splitnames(std::string_view names) {
  std::vector<std::string_view> out;
  while (!names.empty()) {
    const std::size_t at = names.find('@');
    if (at != 0) out.push_back(names.substr(0, at));
    if (at == std::string_view::npos) break;
    names.remove_prefix(at + 1);
  }
  return out;
}
