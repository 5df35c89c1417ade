// The annotation layers the chart painter draws (see annotations/layers.h).
#include "annotations/layers.h"

#include "annotations/textlabels.h"
#include "chart/frame/painter.h"

namespace {

// Gives the chart painter one shared client object, of which only the text-label stage draws, and
// registers it in painterclients through installannotationlayers.
class Tlayers final : public Tannotationlayers {
 public:
  void cleartracks() override {}
  void drawtracks() override {}
  // The leading :: picks the free function; without it the method would call itself without end.
  void drawtextlabels() override { ::drawtextlabels(); }
  void drawcallouts() override {}
};

}  // namespace

Tannotationlayers& annotationlayers() {
  static Tlayers layers;
  return layers;
}

void installannotationlayers() { painterclients.annotations = &annotationlayers(); }
