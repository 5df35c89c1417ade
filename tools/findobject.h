// What the find-object dialog lists and looks up, without Qt: the Bayer letters and their codes in the list
// files, the order of the bodies, the lists of named stars and deep-sky objects, of Messier objects, and the
// lookup of each mode's choice as a found object (sky/catalogs.h: Tfound) that the window centres the chart on.
//
// Files (data folder, through the locator):
//   "dati\BAYER.LST", "dati\FLAMSTEE.LST"  4-byte records {constellation 0..87, letter code or Flamsteed
//                                          number, superscript, spare}; record n belongs to entry n of
//                                          "dati\BAYER.SCH" / "dati\FLAMSTEE.SCH" (sky/indexfiles.h)
//   "dati\MESSIER.LST"                     text, the n-th non-empty line is the text of Messier object n (its
//                                          entry n of "dati\M.SCH"); when the data folder has no such list,
//                                          the Messier objects of "dati\M.SCH" are listed by their designations
// Bayer letter codes of the list files: Greek letters 0..23 (alpha 0), lower-case Latin letters their ASCII code
// with the top bit set (a = 0xE1), upper-case the same (A = 0xC1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sky/catalogs.h"

// ---- The Bayer letter list ---------------------------------------------------------------------------------------
// The 67 items: 24 Greek names, 26 lower-case letters, the upper-case letters A to Q.
inline constexpr int bayerlettercount = 67;
std::vector<std::string> bayerletteritems();
// The letter code of list position p (0..66), -1 outside.
int bayerlettercode(int position);

// ---- Bodies -------------------------------------------------------------------------------------------------------
// The bodies in the order the list shows them, each with its indentation (planets 0, satellites 5): the Sun,
// Mercury, Venus, the Earth, the Moon, Mars and its satellites, Jupiter and its four, Saturn and its eight,
// Uranus and its five, Neptune and its two, Pluto and Charon. The Earth-Moon barycentre is not listed.
struct Tplanetlistentry {
  int body;
  int indent;
};
inline constexpr int planetlistcount = 33;
extern const Tplanetlistentry planetlistorder[planetlistcount];
// The list's text of an entry: the body's name after its indentation in blanks.
std::string planetlisttext(const Tplanetlistentry& entry);

// ---- Named objects ------------------------------------------------------------------------------------------------
// One name of the name tables with the place of its object (sector row, byte offset).
struct Tnamedobject {
  std::string name;
  int sector = 0;
  std::uint32_t key = 0;
};
// Every name of the star (or deep-sky) name tables, in table order (a text holding several names gives one item
// per name).
std::vector<Tnamedobject> namedobjects(bool deepsky);

// ---- Messier objects ------------------------------------------------------------------------------------------------
struct Tmessieritem {
  std::string text;
  int number = 0;
};
std::vector<Tmessieritem> messierlist();

// ---- Lookups --------------------------------------------------------------------------------------------------------
// The number of the first record of a list file ("dati\BAYER.LST", "dati\FLAMSTEE.LST") whose constellation and
// letter code (or number) match; -1 when there is none or the file cannot be read.
int findlistrecord(const char* listfile, int constellation, int code);
// The star or deep-sky object of entry n of a numbered index ("dati\BAYER.SCH", "dati\M.SCH" ...). False when
// there is none; a missing index file also sets catalogindexmissing.
bool findindexentry(const char* indexfile, bool deepsky, long long n, Tfound& out);
// The object of a name-table item.
bool findnamedobject(bool deepsky, const Tnamedobject& item, Tfound& out);
// A constellation (0..87) by its first name label.
bool findconstellation(int constellation, Tfound& out);

// ---- After the chart is centred ---------------------------------------------------------------------------------------
// Whether the chart's view direction lies below the horizon for an observer on a surface with the horizon shown.
bool viewbelowhorizon();
