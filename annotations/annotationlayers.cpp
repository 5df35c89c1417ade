// The annotation layers of the chart painter (see annotations/annotationlayers.h).
#include "annotations/annotationlayers.h"

#include "annotations/tracks.h"
#include "chart/frame/painter.h"

namespace {

class Tlayers final : public Tannotationlayers {
 public:
  void cleartracks() override { ::cleartracks(); }
  void drawtracks() override { ::drawtracks(); }
  void drawtextlabels() override {}
  void drawcallouts() override {}
};

}  // namespace

void installannotationlayers() {
  static Tlayers layers;
  painterclients.annotations = &layers;
}
