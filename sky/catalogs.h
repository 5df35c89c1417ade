// The catalogue classes: how each star and deep-sky catalogue designates its objects, and how a typed
// designation becomes a record of the sky store.
//
// A catalogue object takes the designation text that follows its prefix ("12345" after HIP, "+12 1234" after
// BD), looks it up in the catalogue's index file (sky/indexfiles.h for the forms), lets the correction
// overlay replace or delete the record it names, and falls back to the overlay's own records. It also says
// whether a record belongs to the catalogue (HasNumber), which the painter and the tools use to filter the
// deep-sky objects by the selected catalogues.
//
// Nothing here selects or centres anything: Find reports where the record is (an Object of the store, row
// -2 for a record of the correction overlay) with a copy of the record, and the caller centres the chart.
//
// Index forms used beyond those of sky/indexfiles.h:
//   zone buckets    "dati\BD.SCH", "dati\CD.SCH", "dati\CP.SCH": fixed-size buckets (32, 66, 64 bytes) of
//                   uint16 sector numbers ended by 0xFFFF; bucket (zone + 90) 100 + min(number / D, 99) with
//                   D = 70, 200, 150. The sectors named are searched record by record.
//   region buckets  "dati\GSC.SCH" (GSC and Tycho): bucket r (the GSC region) is the 44 bytes at 44 r, up to
//                   22 uint16 sector numbers ended by 0xFFFF.
// A bucket without its end marker, a negative zone, region or number, and a bucket beyond the end of the
// file find nothing; nothing is read past the bucket.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sky/deepskyfilter.h"
#include "core/base/object.h"

// Set to 1 by every Locate whose index file cannot be opened; the searches clear it when they start and
// their callers read it to tell a missing file from a missing object.
extern int catalogindexmissing;

// ---- Results ------------------------------------------------------------------------------------------------------

// What a search found: the object, and for stars and deep-sky objects a copy of the record followed by its
// int32 (sector, offset) pair (sky/objectrecords.h), which stays valid after the store evicts the sector.
struct Tfound {
  Object object;
  std::vector<std::uint8_t> record;
};

// The star or deep-sky record at (sector, offset) of the store, its sector loaded down to the level that
// holds it; false (out cleared) when there is none.
bool foundinstore(bool deepsky, int sector, int offset, Tfound& out);
// The record at byte `offset` of the star or deep-sky correction records (row -2); false when there is none.
bool foundincorrections(bool deepsky, std::int64_t offset, Tfound& out);

// The sector numbers of the zone or region bucket of `size` bytes (2..4096) at byte `position` of an open
// index, in stored order, up to the end marker 0xFFFF. False (sectors empty) when the bucket starts at or
// beyond the end of the file, or has no end marker before its end or the file's.
bool readsectorbucket(std::FILE* index, long long position, int size, std::vector<int>& sectors);

// ---- Designation input --------------------------------------------------------------------------------------------

// What a designation field of a dialog accepts: nothing to check, an inclusive number range, or the zone
// picture of the Durchmusterung catalogues ("[+,-][#]# [*#]#": an optional sign, one or two digits, one
// blank, one or more digits).
struct Tdesignationrule {
  enum Kind { none, range, zonepicture } kind = none;
  std::int64_t minimum = 0, maximum = 0;
};
// True when `text` is a complete entry the rule accepts (a range takes an optional sign and decimal digits).
bool acceptsdesignation(const Tdesignationrule& rule, std::string_view text);

// ---- Designation texts ----------------------------------------------------------------------------------------------

// The leading decimal number of a text: leading blanks and one sign accepted, 0 when there is none; clamped
// to the int64 range.
std::int64_t leadingdesignationnumber(std::string_view text);
// Zone designations ("+12 1234a", "-00 123"): the text is normalised; zone = the leading signed number,
// lowered by 1 when the text begins with '-' (so -00 is -1 and -12 is -13, as the zone byte stores them);
// after the first '_': number and the character after its digits (0 at the end). Without '_' all three are -1.
void parsezonedesignation(std::string_view text, int& zone, int& number, int& suffix);
// Word tests on the designation text of a star (field 15; words between at signs). designationhasword: a
// word starts with `text` (ignoring case) and the character after it is not a letter. designationhasprefix:
// blanks removed from both, a word starts with the text (ignoring case). Both false without field 15.
bool designationhasword(const std::uint8_t* record, const std::uint8_t* end, std::string_view text);
bool designationhasprefix(const std::uint8_t* record, const std::uint8_t* end, std::string_view text);

// ---- The classes ----------------------------------------------------------------------------------------------------

class TCatalog {
 public:
  TCatalog(const char* shortname, const char* indexfile, const char* prompt)
      : shortname(shortname), indexfile(indexfile), prompt(prompt) {}
  virtual ~TCatalog() = default;
  TCatalog(const TCatalog&) = delete;
  TCatalog& operator=(const TCatalog&) = delete;

  const char* const shortname;  // short catalogue name
  const char* const indexfile;  // index file as the locator names it; null when there is none
  const char* const prompt;     // text asking for a designation; null when there is none

  // What a designation field of this catalogue accepts.
  virtual Tdesignationrule CreateValidator() const { return {}; }
  // The record of the designation (the text after the catalogue's prefix): Locate, then the overlay's
  // correction of that record, then the overlay's own records. False (out cleared) when nothing was found.
  virtual bool Find(std::string_view text, Tfound& out) const;
  // The record (of the catalogue's kind, bounded by `end`) belongs to the catalogue.
  virtual bool HasNumber(const std::uint8_t* record, const std::uint8_t* end) const;
  // The record carries the designation of the text.
  virtual bool Matches(const std::uint8_t* record, const std::uint8_t* end, std::string_view text) const;
  // The index entry of the designation: true with sector 0..6819 and the byte offset of the record in its
  // data; both -1 otherwise. A missing index file sets catalogindexmissing. Numbered-entry form here.
  virtual bool Locate(std::string_view text, int& sector, int& offset) const;
  // 0: the record has no correction; -1: the overlay deletes it; 1: replaced by the correction record at
  // byte `replacement` of the correction records.
  virtual int Corrected(int sector, int offset, std::int32_t& replacement) const;
  // Byte offset in the correction records of the first record that Matches the text, or -1.
  virtual std::int64_t ScanCorrections(std::string_view text) const;

  bool deepsky() const { return deepsky_; }

 protected:
  bool deepsky_ = false;
};

class TDeepskyCatalog : public TCatalog {
 public:
  TDeepskyCatalog(const char* shortname, const char* indexfile, const char* prompt)
      : TCatalog(shortname, indexfile, prompt) {
    deepsky_ = true;
  }
};

// ---- Star catalogues ----

class THIPCatalog : public TCatalog {
 public:
  THIPCatalog();
  Tdesignationrule CreateValidator() const override { return {Tdesignationrule::range, 0, 258997}; }
  bool HasNumber(const std::uint8_t* r, const std::uint8_t* e) const override;
  bool Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const override;
};

class TGSCCatalog : public TCatalog {
 public:
  TGSCCatalog();
  bool HasNumber(const std::uint8_t* r, const std::uint8_t* e) const override;
  bool Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const override;
  bool Locate(std::string_view text, int& sector, int& offset) const override;
  // The packed identifier of field 14 against `id` (component bits 14-17 ignored).
  virtual bool MatchesId(const std::uint8_t* r, const std::uint8_t* e, std::uint32_t id) const;

 protected:
  TGSCCatalog(const char* shortname, const char* prompt);
};

class TTYCHOCatalog : public TGSCCatalog {
 public:
  TTYCHOCatalog();
  bool HasNumber(const std::uint8_t* r, const std::uint8_t* e) const override;
  bool Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const override;
  bool MatchesId(const std::uint8_t* r, const std::uint8_t* e, std::uint32_t id) const override;  // exact
};

// PPM, SAO and AC 2000: an int32 field equal to the number.
class TInt32StarCatalog : public TCatalog {
 public:
  TInt32StarCatalog(const char* shortname, const char* indexfile, const char* prompt, int field)
      : TCatalog(shortname, indexfile, prompt), field_(field) {}
  bool HasNumber(const std::uint8_t* r, const std::uint8_t* e) const override;
  bool Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const override;

 protected:
  int field_;
};

class TPPMCatalog : public TInt32StarCatalog {
 public:
  TPPMCatalog();
  Tdesignationrule CreateValidator() const override { return {Tdesignationrule::range, 0, 999999}; }
  // Numbers from 700000 are in "dati\PPM3.sch", at entry n - 700000.
  bool Locate(std::string_view text, int& sector, int& offset) const override;
};

class TSAOCatalog : public TInt32StarCatalog {
 public:
  TSAOCatalog();
  Tdesignationrule CreateValidator() const override { return {Tdesignationrule::range, 0, 258997}; }
};

class TAC2000Catalog : public TInt32StarCatalog {
 public:
  TAC2000Catalog();
  bool Locate(std::string_view text, int& sector, int& offset) const override;  // sorted numbers
};

// HD, HR and GC: a number field (none for GC) or a word of the designation text.
class TWordStarCatalog : public TCatalog {
 public:
  TWordStarCatalog(const char* shortname, const char* indexfile, const char* prompt, int field, const char* word,
                   std::int64_t maximum)
      : TCatalog(shortname, indexfile, prompt), field_(field), word_(word), maximum_(maximum) {}
  Tdesignationrule CreateValidator() const override { return {Tdesignationrule::range, 0, maximum_}; }
  bool HasNumber(const std::uint8_t* r, const std::uint8_t* e) const override;
  bool Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const override;

 private:
  int field_;         // -1: none
  const char* word_;  // "HD", "HR", "GC"
  std::int64_t maximum_;
};

class THDCatalog : public TWordStarCatalog {
 public:
  THDCatalog();
};
class THRCatalog : public TWordStarCatalog {
 public:
  THRCatalog();
};
class TGCCatalog : public TWordStarCatalog {
 public:
  TGCCatalog();
};

// BD, CD and CP: zone and number.
class TZoneCatalog : public TCatalog {
 public:
  TZoneCatalog(const char* shortname, const char* indexfile, const char* prompt, int field, int divisor,
               int bucketsize)
      : TCatalog(shortname, indexfile, prompt), field_(field), divisor_(divisor), bucketsize_(bucketsize) {}
  Tdesignationrule CreateValidator() const override { return {Tdesignationrule::zonepicture, 0, 0}; }
  bool HasNumber(const std::uint8_t* r, const std::uint8_t* e) const override;
  bool Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const override;
  bool Locate(std::string_view text, int& sector, int& offset) const override;
  // The field present and its low 24 bits equal to `key` (zone byte | number << 8).
  bool MatchesPacked(const std::uint8_t* r, const std::uint8_t* e, std::uint32_t key) const;
  // Bucket of a zone and number; -1 for a zone outside -90..+90 (the stored -90 is zone -89) or a negative
  // number.
  int bucket(int zone, int number) const;

 private:
  int field_, divisor_, bucketsize_;
};

class TBDCatalog : public TZoneCatalog {
 public:
  TBDCatalog();
};
class TCDCatalog : public TZoneCatalog {
 public:
  TCDCatalog();
};
class TCPCatalog : public TZoneCatalog {
 public:
  TCPCatalog();
};

class TStringStarCatalog : public TCatalog {
 public:
  TStringStarCatalog();
  bool HasNumber(const std::uint8_t*, const std::uint8_t*) const override { return true; }
  bool Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const override;
  bool Locate(std::string_view text, int& sector, int& offset) const override;  // text list
};

// ---- Deep-sky catalogues ----

// Messier, NGC, IC, UGC, PGC: a number field (Matches is false: only the generic catalogue reads the
// overlay's records).
class TNumberDeepskyCatalog : public TDeepskyCatalog {
 public:
  TNumberDeepskyCatalog(const char* shortname, const char* indexfile, const char* prompt, int field,
                        std::int64_t minimum, std::int64_t maximum)
      : TDeepskyCatalog(shortname, indexfile, prompt), field_(field), minimum_(minimum), maximum_(maximum) {}
  Tdesignationrule CreateValidator() const override {
    return maximum_ > 0 ? Tdesignationrule{Tdesignationrule::range, minimum_, maximum_} : Tdesignationrule{};
  }
  bool HasNumber(const std::uint8_t* r, const std::uint8_t* e) const override;

 private:
  int field_;
  std::int64_t minimum_, maximum_;  // maximum 0: no rule
};

class TMessierCatalog : public TNumberDeepskyCatalog {
 public:
  TMessierCatalog();
};
class TNGCCatalog : public TNumberDeepskyCatalog {
 public:
  TNGCCatalog();
};
class TICCatalog : public TNumberDeepskyCatalog {
 public:
  TICCatalog();
};
class TUGCCatalog : public TNumberDeepskyCatalog {
 public:
  TUGCCatalog();
};
class TPGCCatalog : public TNumberDeepskyCatalog {
 public:
  TPGCCatalog();
  bool Locate(std::string_view text, int& sector, int& offset) const override;  // sorted numbers
};

// Membership flags only (no index file, or Abell clusters with one): the flag set and, for the two Abell
// catalogues, the object type (16 planetary nebula) telling clusters from nebulae.
class TFlagDeepskyCatalog : public TDeepskyCatalog {
 public:
  enum Typetest { anytype, notplanetary, planetary };
  TFlagDeepskyCatalog(const char* shortname, const char* indexfile, int flag, Typetest test = anytype)
      : TDeepskyCatalog(shortname, indexfile, nullptr), flag_(flag), test_(test) {}
  bool HasNumber(const std::uint8_t* r, const std::uint8_t* e) const override;
  bool Locate(std::string_view text, int& sector, int& offset) const override;

 private:
  int flag_;
  Typetest test_;
};

class TUGCACatalog : public TFlagDeepskyCatalog {
 public:
  TUGCACatalog();
};
class TMCGCatalog : public TFlagDeepskyCatalog {
 public:
  TMCGCatalog();
};
class TAbellGClCatalog : public TFlagDeepskyCatalog {
 public:
  TAbellGClCatalog();
};
class TAbellPlnCatalog : public TFlagDeepskyCatalog {
 public:
  TAbellPlnCatalog();
};
class TSharplessCatalog : public TFlagDeepskyCatalog {
 public:
  TSharplessCatalog();
};
class TBarnardCatalog : public TFlagDeepskyCatalog {
 public:
  TBarnardCatalog();
};
class TvandenBerghCatalog : public TFlagDeepskyCatalog {
 public:
  TvandenBerghCatalog();
};
class TPKCatalog : public TFlagDeepskyCatalog {
 public:
  TPKCatalog();
};
class TMelotteCatalog : public TFlagDeepskyCatalog {
 public:
  TMelotteCatalog();
};
class TCollinderCatalog : public TFlagDeepskyCatalog {
 public:
  TCollinderCatalog();
};
class TIRASCatalog : public TFlagDeepskyCatalog {
 public:
  TIRASCatalog();
};

class TStringDeepskyCatalog : public TDeepskyCatalog {
 public:
  TStringDeepskyCatalog();
  bool HasNumber(const std::uint8_t*, const std::uint8_t*) const override { return true; }
  bool Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const override;
  bool Locate(std::string_view text, int& sector, int& offset) const override;  // text list
};

// ---- The tables ----------------------------------------------------------------------------------------------------

constexpr int starcatalogcount = 12;      // HIP, TYC, GSC, PPM, SAO, HD, GC, BD, CD, CP, AC 2000, generic
constexpr int deepskycatalogcount = 17;   // Messier ... IRAS, generic
// selectabledeepskycatalogs (sky/deepskyfilter.h): the leading entries offered for selection (not the generic).

struct Tcatalogtables {
  std::unique_ptr<TCatalog> starcatalogs[starcatalogcount];
  std::unique_ptr<TCatalog> deepskycatalogs[deepskycatalogcount];
};
extern Tcatalogtables catalogtables;

// Builds both tables (done once before first use by the accessors below); freestarcatalogs and
// freedeepskycatalogs delete them.
void createcatalogs();
void freestarcatalogs();
void freedeepskycatalogs();
// Entry i of a table, creating the tables when needed; null outside the table.
const TCatalog* starcatalog(int i);
const TCatalog* deepskycatalog(int i);
// Whether the deep-sky record belongs to one of the selected catalogues: bit i of `selected` set and entry i
// (i < selectabledeepskycatalogs) has the record.
bool deepskyinselectedcatalogs(const std::uint8_t* record, const std::uint8_t* end, std::uint32_t selected);

// The catalogues (short names) whose index file the data folder does not hold, star catalogues first, then
// the deep-sky catalogues that have an index file. Catalogues without a public source (PPM, BD, CD, CP,
// GC, AC 2000, GSC and Tycho) are listed whenever their file is absent.
std::vector<std::string> missingcatalogindexes();

// Puts the sources and the flag back to their start-up values (the tables stay).
void resetcatalogstate();
