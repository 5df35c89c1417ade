// libFuzzer target: the colour-set reader. Whatever the bytes, it reads within them; what it accepts, the
// writer writes back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chart/view/colours.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tcolourtable screen = defaultscreencolours, print = defaultprintcolours;
  const int status = decodecolorset(data, size, screen, print);
  if (status != colourset_ok) {
    if (screen != defaultscreencolours || print != defaultprintcolours) std::abort();  // a failed read changes nothing
    return 0;
  }
  const std::string bytes = encodecolorset(screen, print);
  Tcolourtable again = defaultscreencolours, againprint = defaultprintcolours;
  if (decodecolorset(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), again, againprint) != colourset_ok)
    std::abort();
  for (int i = 0; i < colourfileentries; ++i)
    if (!(again[i] == screen[i]) || !(againprint[i] == print[i])) std::abort();
  return 0;
}
