// Observer sites: the site record, the list of stored sites with its file "dati\location.dat", the choice
// of a site by name, and the site derived back from the observer's position after it has moved in space.
//
// The observer's state itself (observer_latitude, observer_longitude, observer_height, observer_body,
// observer_absolute, observer_at_centre, site_changed, sea_level_pressure) belongs to core/observer.h and
// the atmosphere (air_pressure, air_temperature) to core/refraction.h; this module writes them.
//
// "dati\location.dat" (little-endian, packed):
//   int32 N       entries of site_list including entry 0; the file holds N - 1 records
//   N - 1 records name (at most 255 bytes, Windows-1252) and a NUL; latitude, longitude, height (IEEE
//                 doubles); body (int8), zone (int8), absolute (uint8), reserved (uint8)
// Entry 0, the user-defined site, is never written. The list is kept in alphabetical order by the location
// dialog, and the data generator writes it so.
//
// The file is read from the per-user data folder, else the program folder (core/datafiles.h), and written to
// the per-user data folder, whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- The site record ----------------------------------------------------------------------------------------
struct Tsite {
  std::string name;        // Windows-1252; may end in a region tag such as "[Italy]"
  double latitude = 0;     // radians, north positive (absolute site: J2000 ecliptic latitude about the body)
  double longitude = 0;    // radians, EAST NEGATIVE (absolute site: J2000 ecliptic longitude about the body)
  double height = 0;       // metres above the surface (absolute site: from the body's centre)
  std::int8_t body = 3;    // index of the observer's body in the body table (3 the Earth)
  std::int8_t zone = 0;    // time-zone offset in quarter-hours, EAST POSITIVE; sitenozone: none
  std::uint8_t absolute = 0;  // 1: an absolute position in space (no horizon)
  std::uint8_t reserved = 0;  // always 0

  bool operator==(const Tsite&) const = default;
};
inline constexpr std::int8_t sitenozone = 127;
// Longest name the file holds, in bytes before the NUL.
inline constexpr std::size_t sitenamemax = 255;
// The site chosen at start-up.
inline constexpr const char* defaultsitename = "Milano - Osservatorio di Brera [Italia]";

// ---- The site state -----------------------------------------------------------------------------------------
struct Tsitestate {
  // Entry 0: the user-defined site ("Definito dall'utente"), then the stored sites in file order.
  std::vector<Tsite> list;
  // Copy of the site in force (empty name and zero fields until a site is chosen).
  Tsite current{std::string(), 0, 0, 0, 0, 0, 0, 0};
  std::string currentname;  // name of the site in force
  int currentindex = 0;     // its index in list (0: user-defined)
};
extern Tsitestate sitestate;
inline std::vector<Tsite>& site_list = sitestate.list;
inline Tsite& current_site = sitestate.current;
inline std::string& current_site_name = sitestate.currentname;
inline int& current_site_index = sitestate.currentindex;

// Empties the list and clears the current site (program start).
void resetsites();
// The user-defined entry 0 as loadsites makes it.
Tsite userdefinedsite();
// The observer's place is the user's own, set by hand rather than chosen from the list (the location dialog, the
// position pad, a click on an eclipse's map, the telescope's site): the site is named "Definito dall'utente" and
// its index is 0, so that nothing takes a listed site's place back.
void makesiteuserdefined();

// ---- The file -------------------------------------------------------------------------------------------------
// What reading a site file found.
struct Tsitesread {
  std::vector<Tsite> sites;     // the whole, valid records in file order (entries 1 onwards)
  std::int64_t announced = 0;   // records the count promised (N - 1; negative counts read as given)
  int invalid = 0;              // whole records dropped for values out of range
  bool damaged = false;         // the count or the records do not match the file
  bool missing = false;         // loadsites found no file (nothing that is a regular file under its name)
  std::string report;           // empty, or what was wrong (for the log)
};
// Parses the bytes of a site file. Every record that lies whole in the file is read, whatever the count
// says, up to N - 1 records when the count is sound; a record cut by the end of the file or a name longer
// than sitenamemax ends the reading. Records with non-finite numbers, a body outside the body table or an
// absolute byte other than 0 or 1 are dropped.
Tsitesread parsesites(const std::uint8_t* bytes, std::size_t size);
// The bytes of a site file for the list (entry 0 is not written). Names are cut to sitenamemax bytes.
std::vector<std::uint8_t> encodesites(const std::vector<Tsite>& list);

// Rebuilds site_list: entry 0, then the records of "dati\location.dat" (none when the file is missing).
// current_site, current_site_name and current_site_index are left alone. Returns what the reading found
// (report empty when the file was missing or sound).
Tsitesread loadsites();
// Writes site_list to "dati\location.dat" in the per-user data folder: 0, or -1 when it cannot be written
// or the list was never loaded (the old file and the list stay as they were).
int savesites();

// ---- Choosing a site ----------------------------------------------------------------------------------------
// Order of site names: <0, 0, >0. Case never counts; accented letters sort with their base letter, and
// only names equal but for their accents are ordered by the accents (0 means equal but for case).
int comparesitenames(const std::string& a, const std::string& b);
// Makes the first stored site (entry 1 onwards) named `name` (any case) the observer's site: site_changed,
// current_site_index, observer latitude, longitude, height, body and absolute flag, current_site_name and
// current_site. The zone is not applied. 0, or -1 when no stored site has that name (nothing changes).
int selectsite(const std::string& name);

// The built-in default site, Milan (Brera): 45 deg 28' 11" N, 9 deg 11' 59" E, 128 m, UTC+1, named
// defaultsitename. The start-up uses it when "dati\location.dat" is missing, damaged or does not list that site.
Tsite builtindefaultsite();
// Makes `site` the site in force as selectsite does with a stored one; current_site_index becomes 0, as the
// site is not taken from the list.
void usesite(const Tsite& site);

// ---- The site from the observer's position --------------------------------------------------------------------
// Geodetic latitude (radians) and height (metres) of a point given in a body's meridian plane.
struct Tgeodetic {
  double latitude;
  double height;  // negative inside the body
};
// The foot point of the meridian point (rho, y) (metres: rho from the polar axis, y along it) on the
// ellipse of equatorial radius a and polar radius b: the point's latitude (negative for y < 0) and its
// height above the ellipse along the normal. Iterates the crossing of the normal with the equatorial axis
// until it moves by no more than `tolerance` metres (at most 100 rounds). A body without size (a or b not
// above 0) gives the geocentric latitude and the distance from the centre.
Tgeodetic footpoint(double a, double b, double rho, double y, double tolerance = 1.0);

// Derives the site from the chart camera's position after the observer has moved in space (quick location
// pad, flights): latitude, longitude and height about observer_body (geodetic on its ellipsoid, or J2000
// ecliptic in absolute mode), observer_at_centre cleared when the observer is more than 1 m from the centre,
// the site becomes the user-defined one, the air pressure follows the height, and what depends on the air is
// rebuilt (refraction tables, then the sky hooks for the grid, the horizon profile and the palettes); the
// landscape bit of horizon_flags is cleared.
void updateobserversite();
