// The situation reader's fuzz body, shared by the libFuzzer target and the replay test: decoding never reads
// outside the input; a refused input is refused before anything is applied; an accepted one is written back
// to bytes that read back to the same situation, and applying it leaves the zoom inside the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/view/camera.h"
#include "shell/situation.h"

namespace situationfuzz {

inline std::string situation(const std::uint8_t* data, std::size_t size) {
  Tsituation s;
  if (decodesituation(data, size, s) != Tsituationerror::none) return "";
  const std::vector<std::uint8_t> again = encodesituation(s);
  Tsituation back;
  if (const Tsituationerror e = decodesituation(again.data(), again.size(), back); e != Tsituationerror::none)
    return "written file refused (error " + std::to_string(static_cast<int>(e)) + ")";
  if (encodesituation(back) != again) return "written file reads back differently";
  applysituation(s);
  if (zoomstep < 0 || zoomstep > zoommaxstep) return "zoom step outside the table";
  return "";
}

}  // namespace situationfuzz
