#include "widgets/statusbars.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/angletext.h"
#include "core/solarsystem/bodies.h"
#include "core/base/calendar.h"
#include "core/base/frames.h"
#include "core/solarsystem/observer.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "widgets/uitext.h"

// ---- Texts ---------------------------------------------------------------------------------------------------------

namespace {

constexpr Tstatusfieldinfo fieldinfo[statusfieldcount] = {
    {1, 2011, 91},  {1, 2011, 125}, {1, 2024, 8},   {1, 2029, 90},  {1, 1202, 120},  // time .. sunmoon
    {2, 2013, 200}, {2, 2045, 180}, {2, 2047, 174},                                   // site .. horizontal
    {3, 2013, 120}, {3, 2013, 120}, {3, 2027, 48},  {3, 2056, 96},  {3, 0, 80},  {3, 2044, 66},
};

// A UI text with its %s, %d and %2d.%01d fields filled in order by the given texts; the
// table texts are never used as printf formats (40041 ends in a lone '%').
std::string filled(Tuitext format, std::initializer_list<std::string> values) {
  std::string text = uistring(format);
  std::size_t from = 0;
  for (const std::string& value : values) {
    std::size_t at = std::string::npos, length = 0;
    for (const char* field : {"%2d.%01d", "%s", "%d"}) {
      const std::size_t f = text.find(field, from);
      if (f < at) {
        at = f;
        length = std::char_traits<char>::length(field);
      }
    }
    if (at == std::string::npos) break;
    text.replace(at, length, value);
    from = at + value.size();
  }
  return text;
}

T3dvector unit(T3dvector v) {
  normalize(v);
  return v;
}

}  // namespace

const Tstatusfieldinfo& statusfieldinfo(Tstatusfield field) { return fieldinfo[static_cast<int>(field)]; }

std::string limitmagnitudetext(int hundredths) {
  const int tenths = hundredths / 10;  // truncated toward zero
  const int magnitude = std::abs(tenths);
  std::string whole = std::to_string(magnitude / 10);
  if (tenths < 0) whole.insert(0, "-");  // also for -0.9 .. -0.1
  if (whole.size() < 2) whole.insert(0, 2 - whole.size(), ' ');
  return whole + "." + std::to_string(magnitude % 10);
}

std::string sunmoontext(const T3dvector& sun, const T3dvector& moon, const T3dvector& earth,
                        const T3dvector& camera, const T3dvector& up) {
  const T3dvector s = unit(sun - camera);
  const T3dvector m = unit(moon - camera);
  const auto altitude = [&up](const T3dvector& d) {
    const double a = std::asin(std::clamp(d * up, -1.0, 1.0)) * 180.0 / M_PI;
    return static_cast<int>(a);  // truncated toward zero
  };
  const int percent = static_cast<int>(std::floor(((-s * m) + 1.0) * 0.5 * 100.0));
  const bool waxing = (s % (moon - earth)).y > 0;
  return filled(ui::statussunmoon, {std::to_string(altitude(s)), std::to_string(altitude(m)), waxing ? "k" : "K",
                     std::to_string(percent)});
}

double pointerdistance(const T3dvector& pointer, const T3dvector& viewdirection) {
  const double c = std::clamp(pointer * viewdirection, -1.0, 1.0);
  if (c < 0.7071067811865476) return std::acos(c);  // beyond 45 degrees
  return std::asin(std::min(1.0, norm(pointer % viewdirection)));
}

void corestatusinputs(Tstatusinputs& in) {
  Tdatetime tt, utc;
  jdtodate(tt, currentjd);
  tttoutc(utc, tt);
  int daylight = 0;
  utctolocal(in.local, utc, daylight);
  dayofweek(in.local);
  in.daylight = daylight != 0;
  const auto position = [](int body) {
    const T3dvector* p = bodytable[body].position;
    return p != nullptr ? *p : T3dvector{0, 0, 0};
  };
  in.sun = position(0);
  in.moon = position(10);
  in.earth = position(3);
  in.camera = skycamera.position;
  in.up = {horizonmatrix.m[1], horizonmatrix.m[4], horizonmatrix.m[7]};  // the zenith: second column
  in.observerbody = observer_body;
  in.bodyname = observer_body >= 0 && observer_body < bodycount && bodytable[observer_body].name != nullptr
                    ? bodytable[observer_body].name
                    : "";
  in.observeratcentre = observer_at_centre != 0;
  in.absolute = observer_absolute != 0;
  in.latitude = observer_latitude;
  in.longitude = observer_longitude;
}

void pointerstatusinputs(Tstatusinputs& in, const T3dvector& pointer, const T3dvector& viewcentre) {
  // A frame matrix times a scene vector gives the vector's components in that frame.
  in.pointerj2000 = j2000matrix * pointer;
  in.viewdirection = j2000matrix * viewcentre;
  in.pointerequatorial = equatormatrix * pointer;
  in.pointerhorizontal = horizonmatrix * pointer;
  in.pointerconstellation = constellationof(T3fvector{static_cast<float>(pointer.x), static_cast<float>(pointer.y),
                                                      static_cast<float>(pointer.z)});
}

std::string centreviewtext(int body, const std::string& bodyname) {
  if (body == bodysun) return uistring(ui::heliocentric);
  if (body == bodyearth) return uistring(ui::geocentric);
  return filled(ui::planetocentric, {bodyname});
}

Tstatustexts statustexts(const Tstatusinputs& in) {
  Tstatustexts t;
  const auto set = [&t](Tstatusfield f, std::string text) { t[static_cast<int>(f)] = std::move(text); };

  set(Tstatusfield::object, !in.hovername.empty() ? in.hovername : std::string(in.pointerconstellation > 0 ? uistring(ui::constellationitaliannames + (in.pointerconstellation - 1)) : ""));
  set(Tstatusfield::date, std::string(formatdate(in.local, true, 0, 2, true)) + " " + (in.daylight ? uistring(ui::daylightmarker) : ""));
  set(Tstatusfield::time, formatdate(in.local, true, 3, 6, false));
  set(Tstatusfield::animation, in.animating ? (in.animationclock ? "T" : "A") : "--");
  set(Tstatusfield::sunmoon, sunmoontext(in.sun, in.moon, in.earth, in.camera, in.up));

  std::string site;
  if (in.observeratcentre) {
    site = centreviewtext(in.observerbody, in.bodyname);
  } else {
    site = in.sitename;
    if (in.observerbody != bodyearth) site += " (" + in.bodyname + ")";
  }
  set(Tstatusfield::site, site);
  set(Tstatusfield::equatorial,
      filled(ui::statuspointer, {formatlongitude(in.pointerequatorial, 2, 0), formatlatitude(in.pointerequatorial, 0, 0)}));
  if (in.absolute) {
    set(Tstatusfield::horizontal, "--");
  } else {
    const std::string altitude = in.refraction ? formataltitude(in.pointerhorizontal, 0, 0)
                                               : formatlatitude(in.pointerhorizontal, 0, 0);
    set(Tstatusfield::horizontal, filled(ui::statushorizontal, {altitude, formatlongitude(in.pointerhorizontal, 1, 0)}));
  }
  set(Tstatusfield::latitude, std::string(uistring(in.absolute ? ui::quickeclipticlatitude : ui::quicklatitude)) + formatangle(in.latitude, 0, 0));
  set(Tstatusfield::longitude, std::string(uistring(in.absolute ? ui::quickeclipticlongitude : ui::quicklongitude)) +
                                   (in.absolute ? formatangle(2 * M_PI - in.longitude, 0, 0)
                                                : formatsitelongitude(in.longitude)));
  set(Tstatusfield::starlimit, in.showstars ? filled(ui::statusstarlimit, {limitmagnitudetext(in.starlimit)}) : uistring(ui::statusnostars));
  if (in.deepskysymbols && in.showdeepsky)
    set(Tstatusfield::deepskylimit, filled(ui::statusdeepskylimit, {limitmagnitudetext(in.deepskylimit)}));
  else
    set(Tstatusfield::deepskylimit, uistring(in.deepskysymbols && in.deepskyimages ? ui::statusdeepskyimages : ui::statusnodeepsky));
  const double distance = pointerdistance(in.pointerj2000, in.viewdirection);
  set(Tstatusfield::distance, filled(ui::statusdistance, {formatangle(distance, 1, distance > 0.0002908882086657216 ? 2 : 3)}));
  set(Tstatusfield::field, filled(ui::statusfield, {in.fieldlabel}));
  return t;
}

// ---- Fields --------------------------------------------------------------------------------------------------------

TTextGadget2::TTextGadget2(QWidget* parent, int command, int width) : QFrame(parent), id(command), textwidth(width) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TTextGadget2::sizeHint() const {
  // The widths are pixels of the classic dialog font, whose digits are 6 pixels wide; a wider font widens
  // the fields in proportion, so that their texts still fit.
  const QFontMetrics metrics(font());
  const double scale = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('0')) / 6.0);
  const int width = static_cast<int>(std::ceil(textwidth * scale));
  return {width + 2 * frameWidth() + 4, metrics.height() + 2 + 2 * frameWidth()};
}

void TTextGadget2::SetText(const QString& text) {
  if (text == content) return;
  content = text;
  update();
}

void TTextGadget2::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setClipRect(contentsRect());
  painter.drawText(contentsRect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, content);
}

void TTextGadget2::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) armed = true;
}

void TTextGadget2::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Qt sends the release to the field that had the press: a release elsewhere disarms it.
  const bool over = rect().contains(event->position().toPoint());
  if (armed && over) Clicked();
  armed = false;
}

void TTextGadget2::Clicked() {
  if (act) act->trigger();
}

void TTextGadget2::setaction(QAction* action) { act = action; }

// ---- Bars ----------------------------------------------------------------------------------------------------------------

TMessageBar::TMessageBar(QWidget* parent, int number) : QWidget(parent), bar(number) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, number == 1 ? 3 : 1, 2, 1);
  layout->setSpacing(2);
}

void TMessageBar::paintEvent(QPaintEvent*) {
  if (bar != 1) return;
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), 1), palette().color(QPalette::Light));
}

namespace {
std::vector<QPointer<TStatusBars>>& livebars() {
  static std::vector<QPointer<TStatusBars>> list;
  return list;
}
}  // namespace

TStatusBars::TStatusBars(QObject* parent) : QObject(parent) {
  for (int b = 0; b < 3; ++b) {
    bars[b] = new TMessageBar(nullptr, b + 1);
    bars[b]->setObjectName(QStringLiteral("statusbar%1").arg(b + 1));
  }
  for (int f = 0; f < statusfieldcount; ++f) {
    const Tstatusfieldinfo& info = fieldinfo[f];
    auto* field = new TTextGadget2(bars[info.bar - 1], info.command, info.width);
    field->setObjectName(QStringLiteral("statusfield%1").arg(f));
    fields[f] = field;
    auto* row = static_cast<QHBoxLayout*>(bars[info.bar - 1]->layout());
    if (static_cast<Tstatusfield>(f) == Tstatusfield::object) {
      // 90 pixels at least, widened to all the free space of bar 1.
      field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      field->setMinimumWidth(field->sizeHint().width());
      row->addWidget(field, 1);
    } else {
      row->addWidget(field);
    }
  }
  for (int b = 1; b < 3; ++b) static_cast<QHBoxLayout*>(bars[b]->layout())->addStretch(1);
  livebars().emplace_back(this);
}

TStatusBars::~TStatusBars() {
  // Bars that no window took are ours.
  for (auto& b : bars)
    if (b && b->parent() == nullptr) delete b.data();
}

void TStatusBars::settexts(const Tstatustexts& texts) {
  for (int f = 0; f < statusfieldcount; ++f)
    if (fields[f]) fields[f]->SetText(fromcp1252(texts[f]));
}

void TStatusBars::SetHintText(const QString& text) {
  if (TTextGadget2* object = field(Tstatusfield::object)) object->SetText(text);
}

void TStatusBars::takehintsfrom(QWidget* window) { window->installEventFilter(this); }

bool TStatusBars::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    SetHintText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QObject::eventFilter(watched, event);
}

QWidget* statuscolumn(TStatusBars& bars, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int b = 1; b <= 3; ++b) layout->addWidget(bars.bar(b));
  return column;
}

void updatestatusbars(const Tstatusinputs& inputs) {
  auto& list = livebars();
  std::erase_if(list, [](const QPointer<TStatusBars>& b) { return b.isNull(); });
  if (list.empty()) return;
  const Tstatustexts texts = statustexts(inputs);
  for (const auto& b : list) b->settexts(texts);
}
