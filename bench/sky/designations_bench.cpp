// Designation texts in each mode (0 every name and designation ... 4 the chart label) of the star and deep-sky
// records of the 20 root sectors of the generated data folder (bench/sky/datafolder.h): the stars to level 6
// (about the naked-eye stars), the deep-sky objects to level 10, their names from the store's name tables.
//   Designation/stars/<mode>, Designation/deepsky/<mode>
// Each iteration designates every record once; items are records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <vector>

#include "bench/sky/datafolder.h"
#include "sky/designations.h"
#include "sky/records.h"
#include "sky/sectors.h"

namespace {

struct Trecordref {
  int sector, offset;
  const std::uint8_t *record, *end;
};

struct Tdesignationdata {
  bool ok = false;
  std::vector<Trecordref> stars, deepsky;
  Tdesignationdata() {
    if (!skybench::datafolder().ok) return;
    constexpr int starlevel = 6, deepskylevel = 10;
    for (int s = 0; s < sectordepthstart[1]; ++s) {
      if (ensuresector(s, starlevel, deepskylevel) != 0) return;
      const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
      collect(s, true, sectorstars(s), h.starlevelbytes[starlevel], stars);
      collect(s, false, sectordeepsky(s), h.deepskylevelbytes[deepskylevel], deepsky);
    }
    ok = !stars.empty() && !deepsky.empty();
  }
  static void collect(int sector, bool star, std::span<const std::uint8_t> block, std::int32_t bytes,
                      std::vector<Trecordref>& out) {
    const std::uint8_t* begin = block.data();
    const std::uint8_t* end = begin + std::min<std::size_t>(block.size(), static_cast<std::size_t>(bytes < 0 ? 0 : bytes));
    for (const std::uint8_t* p = begin; p < end;) {
      const std::uint8_t* next = star ? starfieldptr(p, starfieldcount, end) : deepskyfieldptr(p, deepskyfieldcount, end);
      if (next == nullptr) break;
      out.push_back({sector, static_cast<int>(p - begin), p, next});
      p = next;
    }
  }
};
Tdesignationdata& data() {
  static Tdesignationdata d;
  return d;
}

void BM_Designation(benchmark::State& state, bool star) {
  if (!data().ok) return state.SkipWithError("no data folder");
  const int mode = static_cast<int>(state.range(0));
  const std::vector<Trecordref>& records = star ? data().stars : data().deepsky;
  std::size_t bytes = 0;
  for (auto _ : state)
    for (const Trecordref& r : records)
      bytes += (star ? stardesignation(r.record, r.end, mode, "  ", r.sector, r.offset)
                     : deepskydesignation(r.record, r.end, mode, "  ", r.sector, r.offset,
                                          deepskylabel_numbers | deepskylabel_names))
                   .size();
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
  state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK_CAPTURE(BM_Designation, stars, true)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Designation, deepsky, false)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
