// The annotation layers of the chart painter (see annotations/annotationlayers.h).
#include "annotations/annotationlayers.h"

#include "annotations/callouts.h"
#include "annotations/textlabels.h"
#include "annotations/tracks.h"
#include "chart/frame/painter.h"

namespace {

class Tlayers final : public Tannotationlayers {
 public:
  void cleartracks() override { ::cleartracks(); }
  void drawtracks() override { ::drawtracks(); }
  void drawtextlabels() override { ::drawtextlabels(); }
  void drawcallouts() override { ::drawcallouts(); }
};

Tlayers layers;

}  // namespace

void installannotationlayers() { painterclients.annotations = &layers; }

void removeannotationlayers() {
  if (painterclients.annotations == &layers) painterclients.annotations = nullptr;
}
