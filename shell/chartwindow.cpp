// The chart window the window libraries reach (widgets/chartwindow.h): the sky view, its repaint, the undo ring
// and the centring of shell/pointing.h.
#include "shell/chartwindow.h"

#include "core/base/frames.h"
#include "core/model/skymodel.h"
#include "shell/mainframe.h"
#include "shell/pointing.h"
#include "shell/skyview.h"
#include "shell/undo.h"
#include "widgets/chartwindow.h"

namespace {

class Tskychartwindow final : public Tchartwindow {
 public:
  void invalidate() override { invalidateview(); }
  void undosnapshot() override { ::undosnapshot(); }
  void focus() override {
    if (skyview) skyview->setFocus();
  }
  void centrej2000(double ra, double dec) override {
    ::undosnapshot();
    centreonangles(ra, dec, j2000matrix);
    view_dirty = 1;
  }
  void centredate(double ra, double dec) override { centreonradec(ra, dec); }
  void centrestar(const std::uint8_t* record, const std::uint8_t* end) override { centreonstar(record, end); }
  bool centrefound(const Tfound& found) override { return centreonfound(found); }
  void overviewclosed() override {
    if (mainframe) mainframe->wholeskyclosed();
  }
};

}  // namespace

void installchartwindow() {
  static Tskychartwindow window;
  setchartwindow(&window);
}
