// Writes a built sky into the data folder.
#include "datagen/skydata/skyfiles.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <unordered_map>

#include "sky/nametables.h"

const char* const unfilledindexfiles[8] = {"dati\\PPM.SCH", "dati\\PPM3.sch", "dati\\BD.SCH",     "dati\\CD.SCH",
                                           "dati\\CP.SCH",  "dati\\GC.SCH",   "dati\\AC2000O.SCH", "dati\\GSC.SCH"};

namespace {

// Index entries by number, keeping the lowest rank per number.
class Tnumberedbuilder {
 public:
  void add(std::int64_t number, int rank, const Tindexentry& where) {
    if (number <= 0 || number >= (1 << 24)) return;
    auto [it, inserted] = entries_.try_emplace(number, rank, where);
    if (!inserted && rank < it->second.first) it->second = {rank, where};
  }
  std::vector<Tindexentry> numbered() const {
    std::int64_t last = 0;
    for (const auto& [n, e] : entries_) last = std::max(last, n);
    std::vector<Tindexentry> out(entries_.empty() ? 0 : static_cast<std::size_t>(last + 1));
    for (const auto& [n, e] : entries_) out[static_cast<std::size_t>(n)] = e.second;
    return out;
  }
  std::vector<Tsortedentry> sorted() const {
    std::vector<Tsortedentry> out;
    for (const auto& [n, e] : entries_) out.push_back({static_cast<std::uint32_t>(n), e.second});
    return out;
  }
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::int64_t, std::pair<int, Tindexentry>> entries_;
};

// Text-list entries by text, keeping the lowest rank per text; written in the order first seen.
class Ttextbuilder {
 public:
  void add(const std::string& text, int rank, const Tindexentry& where) {
    if (text.empty()) return;
    auto [it, inserted] = index_.try_emplace(text, entries_.size());
    if (inserted) entries_.push_back({text, rank, where});
    else if (rank < entries_[it->second].rank) entries_[it->second].rank = rank, entries_[it->second].where = where;
  }
  std::vector<std::uint8_t> bytes(std::int64_t& count) const {
    std::vector<std::uint8_t> out;
    count = 0;
    for (const Tentry& e : entries_) count += appendtextlistentry(out, e.text, e.where);
    return out;
  }

 private:
  struct Tentry {
    std::string text;
    int rank;
    Tindexentry where;
  };
  std::vector<Tentry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

// List entries (Flamsteed or Bayer) with the star they lead to, lowest rank per list record.
class Tlistbuilder {
 public:
  void add(const Tlistrecord& r, int rank, const Tindexentry& where) {
    const std::uint32_t k = (static_cast<std::uint32_t>(r.constellation) << 16) | (r.number << 8) | r.superscript;
    auto [it, inserted] = entries_.try_emplace(k, r, rank, where);
    if (!inserted && rank < std::get<1>(it->second)) it->second = {r, rank, where};
  }
  // Records grouped by constellation and letter (or number), brightest star first within a group: a
  // search that ignores the superscript takes the first of its group ("alpha Cen" is alpha1 Cen A, not
  // Proxima, alpha Cen C). The index in the same order.
  void files(std::vector<std::uint8_t>& list, std::vector<std::uint8_t>& index) const {
    std::vector<std::tuple<Tlistrecord, int, Tindexentry>> sorted;
    for (const auto& [k, e] : entries_) sorted.push_back(e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      const Tlistrecord &ra = std::get<0>(a), &rb = std::get<0>(b);
      if (ra.constellation != rb.constellation) return ra.constellation < rb.constellation;
      if (ra.number != rb.number) return ra.number < rb.number;
      return std::get<1>(a) < std::get<1>(b);
    });
    std::vector<Tlistrecord> records;
    std::vector<Tindexentry> where;
    for (const auto& e : sorted) records.push_back(std::get<0>(e)), where.push_back(std::get<2>(e));
    list = encodelistrecords(records);
    index = encodenumberedindex(where);
  }
  std::size_t size() const { return entries_.size(); }

 private:
  std::map<std::uint32_t, std::tuple<Tlistrecord, int, Tindexentry>> entries_;
};

}  // namespace

int writeskyfolder(const std::string& folder, const Tbuiltsky& sky, Tskyfolderreport& report, std::string& error) {
  report = {};
  if (writeskyfiles(folder, sky.stars, sky.deepsky, &report.records, &error) != 0) return -1;
  std::int64_t perdepth[sectordepthcount] = {};
  for (int s : report.records.starsector) ++perdepth[sectordepthof(s)];
  for (int d = 0; d < sectordepthcount; ++d)
    report.files.push_back({filepart(sectorstarfiles[d]), report.records.starfilebytes[d], perdepth[d]});
  report.files.push_back({filepart(deepskydatafile), report.records.deepskyfilebytes, report.records.deepsky});
  report.files.push_back({filepart(sectorheaderfile), static_cast<std::int64_t>(sectorcount) * sectorheadersize, sectorcount});

  const auto put = [&](const char* locatorname, const std::vector<std::uint8_t>& bytes, std::int64_t entries) {
    const std::string name = filepart(locatorname);
    if (!writewholefile(folder + name, bytes)) {
      error = folder + name + ": write failed";
      return false;
    }
    report.files.push_back({name, static_cast<std::int64_t>(bytes.size()), entries});
    return true;
  };
  const auto putnumbered = [&](const char* locatorname, const Tnumberedbuilder& numbers) {
    return put(locatorname, encodenumberedindex(numbers.numbered()), static_cast<std::int64_t>(numbers.size()));
  };
  // A name table: the header (one entry per sector) and the blob of names.
  const auto putnames = [&](const char* what, const std::vector<std::vector<Tnameentry>>& names, const char* headerfile,
                            const char* blobfile) {
    std::vector<std::uint8_t> header, blob;
    if (encodenametable(names, header, blob) != 0) {
      error = std::string(what) + ": a name holds a NUL";
      return false;
    }
    std::int64_t count = 0;
    for (const auto& s : names) count += static_cast<std::int64_t>(s.size());
    return put(headerfile, header, sectorcount) && put(blobfile, blob, count);
  };

  // Stars.
  Tnumberedbuilder hip, sao, hd, hr;
  Ttextbuilder startexts;
  Tlistbuilder flamsteed, bayer;
  std::vector<std::vector<Tnameentry>> starnames(sectorcount);
  for (std::size_t i = 0; i < sky.stars.size(); ++i) {
    const Tstarkeys& k = sky.starkeys[i];
    const Tindexentry where{report.records.starsector[i], report.records.staroffset[i]};
    hip.add(k.hip, k.rank, where);
    sao.add(k.sao, k.rank, where);
    hd.add(k.hd, k.rank, where);
    hr.add(k.hr, k.rank, where);
    for (const std::string& t : k.texts) startexts.add(t, k.rank, where);
    for (const Tlistrecord& r : k.flamsteed) flamsteed.add(r, k.rank, where);
    for (const Tlistrecord& r : k.bayer) bayer.add(r, k.rank, where);
    if (!k.name.empty())
      starnames[static_cast<std::size_t>(where.sector)].push_back({static_cast<std::uint32_t>(where.offset), k.name});
  }
  std::int64_t count = 0;
  std::vector<std::uint8_t> list, index;
  if (!putnumbered(hipindexfile, hip) || !putnumbered(saoindexfile, sao) || !putnumbered(hdindexfile, hd) ||
      !putnumbered(hrindexfile, hr))
    return -1;
  flamsteed.files(list, index);
  if (!put(flamsteedlistfile, list, static_cast<std::int64_t>(flamsteed.size())) ||
      !put(flamsteedindexfile, index, static_cast<std::int64_t>(flamsteed.size())))
    return -1;
  bayer.files(list, index);
  if (!put(bayerlistfile, list, static_cast<std::int64_t>(bayer.size())) ||
      !put(bayerindexfile, index, static_cast<std::int64_t>(bayer.size())))
    return -1;
  list = startexts.bytes(count);
  if (!put(starlistfile, list, count)) return -1;
  if (!putnames("star names", starnames, starnameheaderfile, starnameblobfile)) return -1;

  // Deep sky.
  Tnumberedbuilder messier, ngc, ic, ugc, abell, pgc;
  Ttextbuilder deepskytexts;
  std::vector<std::vector<Tnameentry>> deepskynames(sectorcount);
  for (std::size_t i = 0; i < sky.deepsky.size(); ++i) {
    const Tdeepskykeys& k = sky.deepskykeys[i];
    const Tindexentry where{report.records.deepskysector[i], report.records.deepskyoffset[i]};
    messier.add(k.messier, k.rank, where);
    ngc.add(k.ngc, k.rank, where);
    ic.add(k.ic, k.rank, where);
    ugc.add(k.ugc, k.rank, where);
    pgc.add(k.pgc, k.rank, where);
    for (std::int32_t a : k.abell) abell.add(a, k.rank, where);
    for (std::int32_t n : k.morengc) ngc.add(n, k.rank, where);
    for (std::int32_t n : k.moreic) ic.add(n, k.rank, where);
    for (const std::string& t : k.texts) deepskytexts.add(t, k.rank, where);
    if (!k.name.empty())
      deepskynames[static_cast<std::size_t>(where.sector)].push_back({static_cast<std::uint32_t>(where.offset), k.name});
  }
  if (!putnumbered(messierindexfile, messier) || !putnumbered(ngcindexfile, ngc) || !putnumbered(icindexfile, ic) ||
      !putnumbered(ugcindexfile, ugc) || !putnumbered(abellindexfile, abell) ||
      !put(pgcindexfile, encodesortedindex(pgc.sorted()), static_cast<std::int64_t>(pgc.size())))
    return -1;
  list = deepskytexts.bytes(count);
  if (!put(deepskylistfile, list, count)) return -1;
  if (!putnames("deep-sky names", deepskynames, deepskynameheaderfile, deepskynameblobfile)) return -1;

  // Galaxy table.
  const std::string galaxy = filepart(galaxydatafile);
  if (writegalaxyfile(folder + galaxy, sky.galaxies) != 0) return error = folder + galaxy + ": write failed", -1;
  report.files.push_back({galaxy, static_cast<std::int64_t>(sky.galaxies.size()) * galaxyrecordsize,
                          static_cast<std::int64_t>(sky.galaxies.size())});
  return 0;
}
