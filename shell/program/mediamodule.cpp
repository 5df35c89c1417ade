// The media layer's back end through Qt Multimedia, built as a module of its own (quilmarmedia.so) that the
// program loads at the first clip or sound of a slide show (see shell/media.h): the multimedia libraries and
// what they bring with them are not loaded by a start that plays nothing.
#include "shell/media.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// A playing clip that is further than this from the script clock is moved to it.
constexpr qint64 kSyncToleranceMs = 250;
// The size of a clip before its own is known, in pixels of the reference width.
constexpr int kDefaultClipWidth = 320, kDefaultClipHeight = 240;

class Tqtmedialayer : public Tmedialayer {
 public:
  ~Tqtmedialayer() override {
    deleteaviforms();
    stopallsounds();
  }

  int showaviform(QWidget*, QWidget* view, const std::string& path, int x, int y, int viewwidth,
                  int referencewidth, int starttimems) override {
    if (!view) return 0;
    viewwidth_ = viewwidth;
    referencewidth_ = referencewidth;
    const int id = next_++;
    Tform& form = forms_[id];
    form.name = path;
    form.x = x;
    form.y = y;
    form.starttimems = starttimems;
    // A frameless child window over the chart, clipped to the sky view by being its child.
    auto* video = new QVideoWidget(view);
    video->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    video->setAttribute(Qt::WA_DeleteOnClose, false);
    video->setAspectRatioMode(Qt::IgnoreAspectRatio);
    form.video = video;
    form.player = new QMediaPlayer(video);
    form.player->setVideoOutput(video);
    QObject::connect(form.player, &QMediaPlayer::metaDataChanged, video, [this, id] { takesize(id); });
    form.player->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    place(form);
    video->show();
    video->raise();
    form.player->play();
    return id;
  }

  void deleteaviforms() override {
    for (auto& [id, form] : forms_) delete form.video.data();
    forms_.clear();
  }

  // The clips are children of the sky view, which clips them to itself.
  void setclipping(int, int, int, int) override {}

  void moveaviform(int id, int x, int y) override {
    auto* form = findform(forms_, id);
    if (!form) return;
    form->x = x;
    form->y = y;
    place(*form);
  }

  void scaleaviforms(int viewwidth, int referencewidth) override {
    viewwidth_ = viewwidth;
    referencewidth_ = referencewidth;
    for (auto& [id, form] : forms_) place(form);
  }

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
  bool aviformplaying(int id) override {
    const auto* form = findform(forms_, id);
    return form && form->player && form->player->playbackState() == QMediaPlayer::PlayingState;
  }

  void playmp3(const std::string& path, int starttimems) override {
    Tsound sound;
    sound.player = new QMediaPlayer;
    sound.output = new QAudioOutput(sound.player);
    sound.player->setAudioOutput(sound.output);
    sound.player->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    sound.starttimems = starttimems;
    sound.player->play();
    sounds_.push_back(sound);
  }

  void stopallsounds() override {
    for (Tsound& s : sounds_) {
      if (!s.player) continue;
      s.player->stop();
      delete s.player.data();
    }
    sounds_.clear();
  }

  // Playing clips and sounds follow the script clock: each is where the clock says, counted from the script
  // time at which it started.
  void setavitime(int timems) override {
    for (auto& [id, form] : forms_) follow(form.player, timems - form.starttimems);
    for (Tsound& s : sounds_) follow(s.player, timems - s.starttimems);
  }

 private:
  struct Tform {
    std::string name;
    int x = 0, y = 0;  // reference coordinates
    int starttimems = 0;
    QSize size{kDefaultClipWidth, kDefaultClipHeight};  // the clip's own size
    QPointer<QVideoWidget> video;
    QPointer<QMediaPlayer> player;
  };
  struct Tsound {
    QPointer<QMediaPlayer> player;
    QPointer<QAudioOutput> output;
    int starttimems = 0;
  };

  double scale() const { return referencewidth_ > 0 && viewwidth_ > 0 ? double(viewwidth_) / referencewidth_ : 1.0; }

  void place(Tform& form) {
    if (!form.video) return;
    const double k = scale();
    form.video->setGeometry(static_cast<int>(std::lround(form.x * k)), static_cast<int>(std::lround(form.y * k)),
                            std::max(1, static_cast<int>(std::lround(form.size.width() * k))),
                            std::max(1, static_cast<int>(std::lround(form.size.height() * k))));
  }

  void takesize(int id) {
    const auto it = forms_.find(id);
    if (it == forms_.end() || !it->second.player) return;
    const QVariant resolution = it->second.player->metaData().value(QMediaMetaData::Resolution);
    const QSize size = resolution.toSize();
    if (size.isValid() && !size.isEmpty()) {
      it->second.size = size;
      place(it->second);
    }
  }

  static void follow(QMediaPlayer* player, qint64 position) {
    if (!player || player->playbackState() != QMediaPlayer::PlayingState) return;
    if (position < 0) position = 0;
    const qint64 duration = player->duration();
    if (duration > 0 && position >= duration) return;
    if (std::llabs(player->position() - position) > kSyncToleranceMs) player->setPosition(position);
  }

  std::map<int, Tform> forms_;
  std::vector<Tsound> sounds_;
  int next_ = 1;
  int viewwidth_ = 0, referencewidth_ = 0;
};

}  // namespace

// The module's entry: a new layer, or null when Qt Multimedia has no back end on this machine (no plug-in).
extern "C" __attribute__((visibility("default"))) Tmedialayer* quilmarmedialayer() {
  if (!QMediaPlayer().isAvailable()) return nullptr;
  return new Tqtmedialayer;
}
