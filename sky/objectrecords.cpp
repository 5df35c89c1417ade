#include "sky/objectrecords.h"

#include <string>

#include "core/base/bytes.h"
#include "sky/records.h"
#include "sky/sectors.h"

namespace {

constexpr int sectorcountlimit = 6820;

// The record's end when the whole record lies in the held bytes, else null.
const std::uint8_t* heldrecordend(bool star, const std::uint8_t* data, std::size_t held, int offset) {
  if (data == nullptr || offset < 0 || static_cast<std::size_t>(offset) >= held) return nullptr;
  const std::uint8_t* record = data + offset;
  const std::uint8_t* end = data + held;
  return star ? starfieldptr(record, 32, end) : deepskyfieldptr(record, 20, end);
}

}  // namespace

Tstatus copysectorrecord(Objectkind kind, int sector, int offset, std::vector<std::uint8_t>& out) {
  out.clear();
  const bool star = kind == Objectkind::star;
  if (!star && kind != Objectkind::deepsky) return Tstatus::failure(-1, "not an object of the sectors");
  if (sector < 0 || sector >= sectorcountlimit || static_cast<std::size_t>(sector) >= sectorstore.headers.size())
    return Tstatus::failure(-1, "sector " + std::to_string(sector) + " outside the store");
  const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(sector)];
  const std::int32_t* levelbytes = star ? h.starlevelbytes : h.deepskylevelbytes;
  if (offset < 0 || offset >= levelbytes[sectorlevelcount - 1])
    return Tstatus::failure(-1, "offset " + std::to_string(offset) + " outside sector " + std::to_string(sector));
  // The first level whose cumulative byte count passes the offset, then deeper ones while the record
  // runs on past the bytes held.
  int level = 1;
  while (level < sectorlevelcount - 1 && levelbytes[level] <= offset) ++level;
  for (;; ++level) {
    const int loaded = star ? ensuresector(sector, level, 0) : ensuresector(sector, 0, level);
    if (loaded != 0) return Tstatus::failure(loaded, "sector " + std::to_string(sector) + " could not be loaded");
    const Tsectorbuffer& buffer = (star ? sectorstore.stardata : sectorstore.deepskydata)[static_cast<std::size_t>(sector)];
    const std::size_t held = static_cast<std::size_t>(star ? h.starbytes : h.deepskybytes);
    const std::size_t usable = held < buffer.size() ? held : buffer.size();
    if (const std::uint8_t* end = heldrecordend(star, buffer.data(), usable, offset)) {
      out.assign(buffer.data() + offset, end);
      out.resize(out.size() + recordpairsize);
      storei32le(out.data() + out.size() - 8, sector);
      storei32le(out.data() + out.size() - 4, offset);
      return Tstatus::success();
    }
    if (level >= sectorlevelcount - 1 || (!star && h.depth > 2))
      return Tstatus::failure(-1, "record cut short in sector " + std::to_string(sector));
  }
}
