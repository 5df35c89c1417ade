// The companion media layer.
#include "shell/media.h"

#include <map>

#include "annotations/windows/scripteditor.h"
#include "chart/view/commandids.h"

bool avirecording = false;

namespace {

class Tnullmedialayer : public Tmedialayer {
 public:
  int showaviform(QWidget*, QWidget*, const std::string& path, int x, int y, int, int, int) override {
    const int id = next_++;
    forms_[id] = Tform{path, x, y};
    return id;
  }
  void deleteaviforms() override { forms_.clear(); }
  void setclipping(int, int, int, int) override {}
  void moveaviform(int id, int x, int y) override {
    auto* form = findform(forms_, id);
    if (!form) return;
    form->x = x;
    form->y = y;
  }
  void scaleaviforms(int, int) override {}
  std::string aviformname(int id) override {
    const auto* form = findform(forms_, id);
    return form ? form->name : std::string();
  }
  int aviformx(int id) override {
    const auto* form = findform(forms_, id);
    return form ? form->x : 0;
  }
  int aviformy(int id) override {
    const auto* form = findform(forms_, id);
    return form ? form->y : 0;
  }
  bool aviformplaying(int) override { return false; }
  void playmp3(const std::string&, int) override {}
  void stopallsounds() override {}
  void setavitime(int) override {}

 private:
  struct Tform {
    std::string name;
    int x, y;
  };
  std::map<int, Tform> forms_;
  int next_ = 1;
};

std::unique_ptr<Tmedialayer>& installed() {
  static std::unique_ptr<Tmedialayer> layer = makenullmedialayer();
  return layer;
}

}  // namespace

std::unique_ptr<Tmedialayer> makenullmedialayer() { return std::make_unique<Tnullmedialayer>(); }

Tmedialayer& medialayer() { return *installed(); }

void setmedialayer(std::unique_ptr<Tmedialayer> layer) {
  installed() = layer ? std::move(layer) : makenullmedialayer();
}

int showaviform(QWidget* frame, QWidget* view, const std::string& path, int x, int y, int viewwidth,
                int referencewidth, int starttimems) {
  if (avirecording) return 0;
  return medialayer().showaviform(frame, view, path, x, y, viewwidth, referencewidth, starttimems);
}

void closeaviforms() {
  medialayer().deleteaviforms();
  medialayer().stopallsounds();
}

Taviplacement aviplacement;

int diaplacementkey(int command) {
  if (aviplacement.formid <= 0) return command;  // form ids are above 0; 0 and -1 stand for none
  // The script editor places the form: its OK and Cancel end the placement.
  if (tocommand(command) == Tcommand::keyenter) {
    if (diapopup) diapopup->cmok();
    return 0;
  }
  if (tocommand(command) == Tcommand::keyescape) {
    if (diapopup) diapopup->cmcancel();
    return 0;
  }
  return command;
}
