// Readers of the text companions of the source catalogues: cross-identifications, designations, names,
// proper motions, parallax errors, variable and double stars, and the independent J2000 star list used to
// check and mend the positions and magnitudes.
//
// Every reader takes a path, reads the whole file and returns its rows; malformed rows are skipped and
// counted in *skipped (when given). Texts stay UTF-8 here. Numbers are parsed without the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Whole-file and line helpers.
bool readwholefile(const std::string& path, std::vector<std::uint8_t>& out);
bool readtextlines(const std::string& path, std::vector<std::string>& lines);  // without line ends
std::vector<std::string_view> splitfields(std::string_view line, char separator);
std::string_view trimmed(std::string_view text);
// A name as the data may hold it: every control character (below 0x20, and 0x7F: a tab, a line end) taken as a
// blank, runs of blanks made one, the ends trimmed ("Ammasso \t January" -> "Ammasso January").
std::string plainname(std::string_view text);
// True when the text holds a control character (below 0x20, or 0x7F).
bool hascontrolcharacter(std::string_view text);
// A decimal number (optional sign, fraction, exponent) filling the trimmed text; false for anything else.
bool parsedouble(std::string_view text, double& out);
bool parseint(std::string_view text, long long& out);

// "cross-id.dat": HIP, component, SAO, HD, HR (0 = none).
struct Tcrossid {
  std::int32_t hip = 0;
  char component = 0;  // 'A', 'B' ... or 0
  std::int32_t sao = 0, hd = 0, hr = 0;
};
std::vector<Tcrossid> readcrossids(const std::string& path, int* skipped = nullptr);

// "name.fab", "extra_name.fab" and the sky culture's "star_names.fab": HIP and a designation or name
// (underscores of the designations turned into blanks; the _("...") of the names removed), in file order.
// A name row may end with the numbers of the sky culture's references that give the name ("1,2,6"); a row
// whose reference list is not a comma list of numbers is not understood.
struct Tstarlabel {
  std::int32_t hip = 0;
  std::string text;
  std::vector<int> references;  // names only
};
std::vector<Tstarlabel> readdesignations(const std::string& path, int* skipped = nullptr);
std::vector<Tstarlabel> readpropernames(const std::string& path, int* skipped = nullptr);

// "hip_pm.dat": HIP -> (mu_alpha*, mu_delta) in mas per year.
struct Tpropermotion {
  double pmra = 0, pmdec = 0;
};
std::unordered_map<std::int32_t, Tpropermotion> readpropermotions(const std::string& path, int* skipped = nullptr);
// "hip_plx_err.dat": HIP -> standard error of the parallax in mas.
std::unordered_map<std::int32_t, double> readparallaxerrors(const std::string& path, int* skipped = nullptr);

// "gcvs_hip_part.dat": one variable per HIP; NaN for an empty number.
struct Tgcvsvariable {
  std::int32_t hip = 0;
  std::string name;      // GCVS designation, e.g. "R And" (UTF-8)
  std::string type;      // variability type text, e.g. "EA/RS", "SRB:"
  double maxmagnitude = 0;
  int flag = 0;          // 0: minima are magnitudes, 1: amplitudes, 2: probably limits
  double min1 = 0, min2 = 0;
  std::string band;      // photometric band of the magnitudes ("V", "Hp", "p", "B" ...)
  double epoch = 0;      // Julian date (the file's JD - 2400000 restored)
  double period = 0;     // days
  double risefraction = 0;  // rise time or eclipse duration as a fraction of the period
  std::string spectrum;
};
std::vector<Tgcvsvariable> readvariables(const std::string& path, int* skipped = nullptr);

// "wds_hip_part.dat": HIP, WDS identifier (HHMMm+DDMM), year of the last observation, position angle (deg),
// separation (arcsec).
struct Twdsdouble {
  std::int32_t hip = 0;
  std::string id;
  int year = 0;
  double positionangle = 0;
  double separation = 0;
};
std::vector<Twdsdouble> readdoubles(const std::string& path, int* skipped = nullptr);

// The independent J2000 star list (Hipparcos and Tycho, epoch 2000): position, motion, parallax, V, B-V.
struct Treferencestar {
  double rightascension = 0;  // radians, J2000
  double declination = 0;     // radians
  double pmra = 0, pmdec = 0; // mas per year
  double parallax = 0;        // mas
  double vmagnitude = 0;
  double colourindex = 0;     // B-V
};
std::vector<Treferencestar> readreferencestars(const std::string& path, int* skipped = nullptr);
