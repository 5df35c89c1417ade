// Night vision over Qt.
#include "shell/nightvisionhooks.h"

#include <array>
#include <iterator>

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include "shell/splash.h"
#include "widgets/bitmaps.h"

namespace {

// The ramp lives with the windows' presentation (widgets/bitmaps.h), which the program's pictures go through.
Tgammaramp& ramp() { return presentation.ramp; }

// Interface colour elements and the palette roles they stand for (active and inactive groups; with
// `disabledonly` the disabled group alone).
struct Trole {
  int element;
  QPalette::ColorRole role;
  bool disabledonly;
};
constexpr Trole roles[] = {
    {15, QPalette::Window, false},          {8, QPalette::WindowText, false},   {5, QPalette::Base, false},
    {5, QPalette::AlternateBase, false},    {8, QPalette::Text, false},         {15, QPalette::Button, false},
    {18, QPalette::ButtonText, false},      {13, QPalette::Highlight, false},   {14, QPalette::HighlightedText, false},
    {24, QPalette::ToolTipBase, false},     {23, QPalette::ToolTipText, false}, {20, QPalette::Light, false},
    {22, QPalette::Midlight, false},        {16, QPalette::Mid, false},         {21, QPalette::Dark, false},
    {21, QPalette::Shadow, false},          {17, QPalette::PlaceholderText, false},
    {17, QPalette::Text, true},             {17, QPalette::WindowText, true},   {17, QPalette::ButtonText, true},
};
// The menu elements follow the window and its text.
constexpr int menu = 4, menutext = 7;

QColor fromword(std::uint32_t w) { return QColor(w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF); }
std::uint32_t toword(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}

// Several palette roles share one element, so the words alone cannot give the palette back: the palette read
// last is kept with its words, and setting exactly those words restores it whole.
struct Tsavedpalette {
  QPalette palette;
  std::array<std::uint32_t, 32> colours{};
  bool valid = false;
};
Tsavedpalette& savedpalette() {
  static Tsavedpalette s;
  return s;
}

void getcolours(std::array<std::uint32_t, 32>& colours) {
  const QPalette p = QApplication::palette();
  // Backwards, so that an element shared by several roles reads the first role listed for it.
  for (auto r = std::rbegin(roles); r != std::rend(roles); ++r)
    colours[static_cast<std::size_t>(r->element)] =
        toword(p.color(r->disabledonly ? QPalette::Disabled : QPalette::Active, r->role));
  colours[menu] = colours[5];
  colours[menutext] = colours[8];
  savedpalette() = {p, colours, true};
}

// A colour in red: its luminance (as the sky view's night copy weighs it) as the red of a pure red.
QColor inred(const QColor& c) { return QColor((c.red() + 2 * c.green() + c.blue()) / 4, 0, 0, c.alpha()); }

// The roles a disabled control draws its texts, marks and glyph silhouettes with: dimmer than those of an
// enabled one (the faces behind them stay as they are).
constexpr QPalette::ColorRole disabledforeground[] = {
    QPalette::WindowText, QPalette::Text,        QPalette::ButtonText,      QPalette::BrightText,
    QPalette::ToolTipText, QPalette::PlaceholderText, QPalette::HighlightedText, QPalette::Link,
    QPalette::LinkVisited};

// The palette of other interface colours than the saved ones (night vision). Every colour of every group goes
// through the presentation ramp: the roles of the elements above take their element's colour, every other one
// its own in red; the disabled group takes the enabled faces and frames, and texts and marks half-way between
// the button face and the button text, its light (the etching of texts, the silhouettes of disabled toolbar
// glyphs) as the dark shadow, so that nothing disabled is brighter than what it stands for enabled.
QPalette nightpalette(const QPalette& day, const std::array<std::uint32_t, 32>& colours) {
  constexpr QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
  QPalette p = day;
  for (QPalette::ColorGroup g : groups)
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto role = static_cast<QPalette::ColorRole>(r);
      if (role == QPalette::NoRole) continue;
      p.setColor(g, role, QColor::fromRgba(throughramp(inred(day.color(g, role)).rgba())));
    }
  const auto element = [&colours](int e) {
    return QColor::fromRgba(throughramp(fromword(colours[static_cast<std::size_t>(e)]).rgba()));
  };
  for (const Trole& r : roles) {
    if (r.disabledonly) continue;
    for (QPalette::ColorGroup g : groups) p.setColor(g, r.role, element(r.element));
  }
  const std::uint32_t face = colours[15], text = colours[18];
  std::uint32_t half = 0;
  for (int shift : {0, 8, 16}) half |= ((((face >> shift) & 0xFF) + ((text >> shift) & 0xFF)) / 2) << shift;
  const QColor dimmed = QColor::fromRgba(throughramp(fromword(half).rgba()));
  for (QPalette::ColorRole role : disabledforeground) p.setColor(QPalette::Disabled, role, dimmed);
  p.setColor(QPalette::Disabled, QPalette::Light, element(21));
  p.setColor(QPalette::Disabled, QPalette::Midlight, element(21));
  return p;
}

void setcolours(const std::array<std::uint32_t, 32>& colours) {
  const Tsavedpalette& saved = savedpalette();
  if (saved.valid && saved.colours == colours) {
    QApplication::setPalette(saved.palette);
    return;
  }
  if (nightvisionstate.nightvision) {
    QApplication::setPalette(nightpalette(saved.valid ? saved.palette : QApplication::palette(), colours));
    return;
  }
  QPalette p = QApplication::palette();
  for (const Trole& r : roles) {
    const QColor c = fromword(colours[static_cast<std::size_t>(r.element)]);
    if (r.disabledonly) {
      p.setColor(QPalette::Disabled, r.role, c);
    } else {
      p.setColor(QPalette::Active, r.role, c);
      p.setColor(QPalette::Inactive, r.role, c);
    }
  }
  QApplication::setPalette(p);
}

// The emblem, in red for the night icons (the red of each pixel its luminance).
void seticons(int big, int) {
  QImage icon = programicon(64);
  if (big == 32002) {
    for (int y = 0; y < icon.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
      for (int x = 0; x < icon.width(); ++x) {
        const QRgb c = line[x];
        line[x] = qRgba((qRed(c) + 2 * qGreen(c) + qBlue(c)) / 4, 0, 0, qAlpha(c));
      }
    }
  }
  const QIcon i(QPixmap::fromImage(icon));
  QApplication::setWindowIcon(i);
  for (QWidget* w : QApplication::topLevelWidgets()) w->setWindowIcon(i);
}

// A red arrow with a dark edge, its hot spot at the tip.
QCursor nightarrow() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  arrow.moveTo(1, 1);
  arrow.lineTo(1, 22);
  arrow.lineTo(6.5, 16.5);
  arrow.lineTo(10.5, 25);
  arrow.lineTo(14, 23.5);
  arrow.lineTo(10, 15.5);
  arrow.lineTo(17, 15.5);
  arrow.closeSubpath();
  p.setPen(QPen(QColor(0, 0, 0, 220), 1.5));
  p.setBrush(QColor(255, 40, 40));
  p.drawPath(arrow);
  p.end();
  return QCursor(pixmap, 1, 1);
}

// The arrow (cursor 32512) over the program's windows: the night resource sets the red arrow, the standard one
// gives the windows back their own cursor. The other cursors are left to the windows that show them.
bool setcursorresource(int cursor, int resource) {
  if (cursor != 32512) return false;
  const bool night = resource >= 1700 && resource <= 1714;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (night)
      w->setCursor(nightarrow());
    else
      w->unsetCursor();
  }
  return true;
}

}  // namespace

const Tgammaramp& presentationramp() { return ramp(); }

QRgb throughramp(QRgb c) {
  const Tgammaramp& r = ramp();
  return qRgba(r[static_cast<std::size_t>(qRed(c))] >> 8, r[static_cast<std::size_t>(256 + qGreen(c))] >> 8,
               r[static_cast<std::size_t>(512 + qBlue(c))] >> 8, qAlpha(c));
}

void installnightvisionhooks(std::function<void()> refresh) {
  Tnightvisionhooks& h = nightvisionhooks;
  h = Tnightvisionhooks{};
  h.getramp = [](Tgammaramp& r) {
    r = ramp();
    return true;
  };
  h.setramp = [](const Tgammaramp& r) {
    ramp() = r;
    return true;
  };
  h.getcolours = getcolours;
  h.setcolours = setcolours;
  h.seticons = seticons;
  h.setcursorresource = setcursorresource;
  h.usercursor = [](const char*) { return std::string(); };  // the program keeps no cursor files of its own
  h.refresh = std::move(refresh);
}

void removenightvisionhooks() {
  nightvisionhooks = Tnightvisionhooks{};
  savedpalette() = {};
  ramp() = Tnightvisionstate::identityramp();
}
