// The H-R diagram's points (see tools/hrdiagram.h).
#include "tools/hrdiagram.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/bytes.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"
#include "sky/records.h"
#include "tools/objectdata.h"

const char* const hrdiagrampicture = "dati\\hrdiagram.png";

Thrpoint hrpointof(double absolutemagnitude, double colourindex) {
  Thrpoint p;
  p.absolutemagnitude = absolutemagnitude;
  p.colourindex = colourindex;
  p.x = static_cast<int>(std::clamp((colourindex + 0.5) * 160.0, 0.0, 400.0));
  p.y = static_cast<int>(std::clamp((absolutemagnitude + 10.0) * 16.0, 0.0, 400.0));
  p.labelright = p.x >= 300;
  p.labelbottom = p.y >= 200;
  p.labelx = p.labelright ? p.x + 55 : p.x + 65;
  p.labely = p.labelbottom ? p.y + 55 : p.y + 65;
  return p;
}

Thrpoint hrpoint(const Object& star) {
  double absolute = -1000, colour = -1000;
  T3dvector position;
  int magnitude = 0;
  if (star.kind == Objectkind::star && objectposition(star, position, false) && objectmagnitude(star, magnitude)) {
    const double d = length(position);
    if (d < unknowndistance) absolute = absolutemagnitude(magnitude / 100.0, d);
    std::vector<std::uint8_t> copy = star.record;
    if (copy.empty()) copyobjectrecord(star, copy);
    if (copy.size() > static_cast<std::size_t>(recordpairsize)) {
      const std::uint8_t* end = copy.data() + copy.size() - recordpairsize;
      const std::uint8_t* field = starfield(copy.data(), star_colourindex, end);
      const bool blue = (recordmask(copy.data()) >> star_bluemagnitude) & 1u;
      if (field && !blue) colour = loadi16le(field) / 100.0;
    }
  }
  return hrpointof(absolute, colour);
}
