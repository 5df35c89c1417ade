// The annotation layers of the chart frame (see annotations/annotationlayers.h).
#include "annotations/annotationlayers.h"

#include "annotations/callouts.h"
#include "chart/frame/painter.h"

namespace {

class Tlayers final : public Tannotationlayers {
 public:
  void cleartracks() override {}
  void drawtracks() override {}
  void drawtextlabels() override {}
  void drawcallouts() override { ::drawcallouts(); }
};

Tlayers layers;

}  // namespace

void installannotationlayers() { painterclients.annotations = &layers; }

void removeannotationlayers() {
  if (painterclients.annotations == &layers) painterclients.annotations = nullptr;
}
