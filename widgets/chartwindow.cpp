// The chart window's seam (see widgets/chartwindow.h).
#include "widgets/chartwindow.h"

namespace {

// Before the shell installs the chart window, and in tests of the windows alone.
class Tnochartwindow final : public Tchartwindow {
 public:
  void invalidate() override {}
  void undosnapshot() override {}
  void focus() override {}
  void centrej2000(double, double) override {}
  void centredate(double, double) override {}
  void centrestar(const std::uint8_t*, const std::uint8_t*) override {}
  bool centrefound(const Tfound&) override { return false; }
  void overviewclosed() override {}
};

Tchartwindow* installed = nullptr;

}  // namespace

void setchartwindow(Tchartwindow* window) { installed = window; }

bool chartwindowinstalled() { return installed != nullptr; }

Tchartwindow& chartwindow() {
  static Tnochartwindow none;
  return installed ? *installed : none;
}
