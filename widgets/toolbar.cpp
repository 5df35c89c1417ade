/*
 * Builds the toolbar: a row of flat buttons made from one table, where a click triggers a button's
 * QAction and a right press opens a popup of related actions. The actions come from outside
 * through setaction and setmenuactions; buttonmenuitems tells which commands belong in a button's
 * popup. An action's changed signal drives the enabled and down states, so the look follows the
 * action and not the click. For painting, toolbarglyph picks a picture, toolbarglyphimage
 * recolours its colour table for the palette and night vision, and paintEvent draws it in a frame.
 * The bar's constructor registers the pictures before it makes the buttons.
 */
#include "widgets/toolbar.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <cmath>

#include "widgets/bitmaps.h"
#include "widgets/uitext.h"

// ---- Tables ---------------------------------------------------------------------------------------------------------

const std::array<Ttoolbarbutton, toolbarbuttoncount> toolbarbuttons = {{
    {2030, 2030, ui::tooltip_zoomin},
    {2031, 2031, ui::tooltip_zoomout},
    {2001, 2001, ui::tooltip_stars},
    {2003, 2003, ui::tooltip_planets},
    {2004, 2004, ui::tooltip_asteroids},
    {2015, 2015, ui::tooltip_comets},
    {2096, 2096, ui::tooltip_deepsky},
    {2035, 2035, ui::tooltip_satellites},
    {2098, 2098, ui::tooltip_referencelines},
    {2097, 2097, ui::tooltip_constellations},
    {2029, 2029, ui::tooltip_pointobject},
    {2011, 2011, ui::tooltip_simulationtime},
    {2013, 2013, ui::tooltip_localconditions},
    {2055, 2099, ui::tooltip_orientation},
    {2012, 2012, ui::tooltip_lockobject},
    {2033, 2033, ui::tooltip_nightvision},
    {2036, 2036, ui::tooltip_telescope},
    {2063, 2063, ui::tooltip_print},
    {2064, 2064, ui::tooltip_annotations},
    {2084, 2084, ui::tooltip_animation},
    {2095, 2095, ui::tooltip_undo},
    {2094, 2094, ui::tooltip_redo},
    {2092, 2194, std::nullopt},
}};

namespace {

// A row of the popup table: a head starts the group of the button with its command; the rows after it, up to
// the next head, are the button's items in menu order.
struct Tpopuprow {
  // In a head the button's command, in an item the command that the item stands for. The two can
  // be equal, as with 2064 and 2084, so a head is told by its missing text and not by its number.
  int command;
  std::optional<Tuitext> text;  // none for a head
};
constexpr Tpopuprow head(int command) { return {command, std::nullopt}; }

// Keep one group per button: the lookup stops at the head after the first match, so a second group
// with the same head would be ignored. A command may stand in several groups with different texts,
// as 2044 does under both zoom buttons. A button without a head here, such as 2012, has no items.
const Tpopuprow buttonmenus[] = {
    head(2030),
    {1161, ui::popup_finezoomin},
    {2044, ui::popup_zoominfactor},
    head(2031),
    {1162, ui::popup_finezoomout},
    {2044, ui::popup_zoomoutfactor},
    head(2098),
    {2211, ui::popup_graduatedscales},
    {2049, ui::popup_celestialequator},
    {2008, ui::popup_equatorialgrid},
    {2037, ui::popup_meridian},
    {2039, ui::popup_altazimuthgrid},
    {2038, ui::popup_ecliptic},
    {2147, ui::popup_eclipticgrid},
    {2146, ui::popup_galacticequator},
    {2210, ui::popup_galacticgrid},
    {2018, ui::popup_crosshair},
    {2193, ui::popup_compass},
    {2194, ui::popup_zenith},
    {2202, ui::popup_scalebar},
    {2203, ui::popup_polarscreengrid},
    {2204, ui::popup_rectangularscreengrid},
    head(2001),
    {2078, ui::popup_morestars},
    {2079, ui::popup_fewerstars},
    {2028, ui::popup_starnames},
    {2007, ui::popup_bayerletters},
    {2110, ui::popup_flamsteednumbers},
    {2111, ui::popup_usnostars},
    {2109, ui::popup_starcolours},
    {2060, ui::popup_guidestar},
    {2027, ui::popup_starsettings},
    head(2003),
    {2100, ui::popup_planetlimb},
    {2101, ui::popup_planetgrid},
    {2102, ui::popup_terminator},
    {2103, ui::popup_planetnames},
    {2168, ui::popup_surfacefeaturenames},
    {2104, ui::popup_planetmagnitudelimit},
    {2171, ui::popup_innerorbits},
    {2172, ui::popup_outerorbits},
    {2068, ui::popup_satelliteorbits},
    {2067, ui::popup_earthshadow},
    {2069, ui::popup_redspot},
    {2099, ui::popup_largemoon},
    {2091, ui::popup_largeplanets},
    {2212, ui::popup_zodiacallight},
    head(2096),
    {2002, ui::popup_deepskysymbols},
    {2066, ui::popup_vistane},
    {2080, ui::popup_moreobjects},
    {2081, ui::popup_fewerobjects},
    {2016, ui::popup_milkyway},
    {2105, ui::popup_alldarknebulae},
    {2106, ui::popup_largeclusters},
    {2175, ui::popup_objectsbysize},
    {2009, ui::popup_catalognumbers},
    {2174, ui::popup_objectnames},
    {2107, ui::popup_catalogues},
    {2108, ui::popup_types},
    {2056, ui::popup_deepskysettings},
    head(2035),
    {2046, ui::popup_loadtle},
    head(2004),
    {2058, ui::popup_asteroiddatabase},
    {2112, ui::popup_asteroidmagnitudelimit},
    {2170, ui::popup_asteroidsymbols},
    head(2015),
    {2059, ui::popup_cometdatabase},
    {2113, ui::popup_cometmagnitudelimit},
    {2169, ui::popup_cometsymbols},
    {2114, ui::popup_vistanecomets},
    head(2097),
    {2006, ui::popup_constellationfigures},
    {2010, ui::popup_constellationboundaries},
    {2115, ui::popup_italianconstellationnames},
    {2116, ui::popup_latinconstellationnames},
    {2117, ui::popup_constellationabbreviations},
    head(2029),
    {2074, ui::popup_horizonnorth},
    {2077, ui::popup_horizoneast},
    {2076, ui::popup_horizonsouth},
    {2075, ui::popup_horizonwest},
    {2045, ui::popup_pointequatorial},
    {2047, ui::popup_pointaltazimuth},
    {2188, ui::popup_quickpointing},
    head(2011),
    {2040, ui::popup_seerise},
    {2041, ui::popup_seeculmination},
    {2042, ui::popup_seeset},
    head(2013),
    {2017, ui::popup_horizonline},
    {2143, ui::popup_horizongraduation},
    {2082, ui::popup_cardinalpoints},
    {2088, ui::popup_panorama},
    {2057, ui::popup_edithorizon},
    {2118, ui::popup_atmosphere},
    {2126, ui::popup_refraction},
    head(2064),
    {2064, ui::popup_addtext},
    {2065, ui::popup_addfield},
    {2062, ui::popup_trackobject},
    {2181, ui::popup_movefield},
    {2180, ui::popup_deleteannotation},
    {2086, ui::popup_deleteallannotations},
    {2205, ui::popup_deletemarks},
    {2206, ui::popup_loadfields},
    {2207, ui::popup_savefields},
    head(2063),
    {1150, ui::popup_printpreview},
    head(2084),
    {2084, ui::popup_startstop},
    {2085, ui::popup_faster},
    {2025, ui::popup_slower},
    {2026, ui::popup_reverse},
    {2024, ui::popup_setanimation},
    {2144, ui::popup_stepforward},
    {2145, ui::popup_stepback},
    head(2055),
    {2119, ui::popup_followhorizon},
    {2120, ui::popup_followequator},
    {2121, ui::popup_followecliptic},
    {2122, ui::popup_free},
    {2123, ui::popup_followicrs},
    {2208, ui::popup_galacticalign},
    {2192, ui::popup_swapleftright},
    head(2092),
    {2093, ui::popup_runfromslide},
};

}  // namespace

// Walks the rows once and copies those between the matching head and the next one. For 2030 it
// takes 1161 and 2044, then ends at head(2031). A command without a head gives an empty list.
std::vector<Tbuttonmenuitem> buttonmenuitems(int command) {
  std::vector<Tbuttonmenuitem> items;
  bool inside = false;
  for (const auto& row : buttonmenus) {
    if (!row.text) {
      if (inside) break;
      inside = row.command == command;
    } else if (inside) {
      items.push_back({row.command, *row.text});
    }
  }
  return items;
}

// ---- Glyphs ------------------------------------------------------------------------------------------------------------

namespace {

// The live toolbars, for refreshtoolbar.
std::vector<QPointer<TDockableGadgetWindow2>>& toolbars() {
  // The list lives inside the function, so it is built at the first call and is ready whatever the
  // order in which other static objects start up. Destroyed bars remain as null pointers until
  // livetoolbars removes them.
  static std::vector<QPointer<TDockableGadgetWindow2>> list;
  return list;
}

// Compares red, green and blue only; the top byte of a QRgb is alpha, and colour table entries may
// differ there while showing the same colour.
bool samecolour(QRgb a, QRgb b) { return (a & 0xFFFFFFu) == (b & 0xFFFFFFu); }

}  // namespace

// Read by each button while it paints. Changing it repaints nothing by itself, so a change has to
// be followed by refreshtoolbar to become visible.
Ttoolbarstate toolbarstate;


// The running state replaces the picture number first, so the face is looked up for the replaced
// picture. A pressed face wins over a night face, and the plain face is the fallback without a
// test that it exists. The last member is true only for a real night picture: a pressed 2030 at
// night gives {2030, pressed, false} if it has that face, and is then reddened like any daytime
// picture.
Tglyphchoice toolbarglyph(int command, int glyph, bool down, bool night, const Ttoolbarstate& state) {
  if (command == 2084 && state.animating) glyph = 2082;
  if (command == 2092 && state.scriptrunning) glyph = 2195;
  if (down && hasglyph(glyph, Tglyphface::pressed)) return {glyph, Tglyphface::pressed, false};
  if (night && hasglyph(glyph, Tglyphface::night)) return {glyph, Tglyphface::night, true};
  return {glyph, Tglyphface::plain, false};
}

namespace {
// Makes the key under which a picture is stored, for example "toolbar 2030 night". The names are
// indexed by the enumerator's value, so they must stay in the order of Tglyphface.
std::string glyphname(int glyph, Tglyphface face) {
  static const char* const faces[] = {"plain", "pressed", "night"};
  return "toolbar " + std::to_string(glyph) + " " + faces[static_cast<int>(face)];
}
}  // namespace

namespace {
std::vector<std::pair<int, Tglyphface>>& registeredfaces() {
  static std::vector<std::pair<int, Tglyphface>> faces;
  return faces;
}
}  // namespace

void registerglyph(int glyph, Tglyphface face, bitmapdrawer drawer) {
  // The test has to come before registerpicture, while the picture is still unknown; a face that
  // already has a picture gets the new drawer without a second entry in the list.
  if (!hasglyph(glyph, face)) registeredfaces().emplace_back(glyph, face);
  registerpicture(glyphname(glyph, face), std::move(drawer));
}

// Registers first, so the list is filled even when no toolbar has been constructed yet.
std::vector<std::pair<int, Tglyphface>> toolbarfaces() {
  registertoolbarglyphs();
  return registeredfaces();
}

bool hasglyph(int glyph, Tglyphface face) { return haspicture(glyphname(glyph, face)); }

QImage loadglyph(int glyph, Tglyphface face) { return loadpicture(glyphname(glyph, face)); }

// Recolours by rewriting the colour table alone; the pixels keep their indices. The order of the
// tests matters: background first, then disabled, then night, so a greyed button keeps its face
// colour behind the silhouette and looks greyed at night too.
QImage toolbarglyphimage(const Tglyphchoice& choice, bool enabled, bool night, const QPalette& palette) {
  QImage image = loadglyph(choice.id, choice.face);
  if (image.isNull()) {
    // A missing picture: a blank glyph (its background only).
    image = QImage(toolbarglyphsize, toolbarglyphsize, QImage::Format_Indexed8);
    image.setColorTable(glyphpalette());
    // With every pixel at index 0, the corner pixel read below has the colour of entry 0, which
    // becomes the button face.
    image.fill(0);
  } else if (image.format() != QImage::Format_Indexed8) {
    // The steps below need a colour table, and entry 12 has its meaning only in the order of
    // glyphpalette. ThresholdDither picks the nearest palette colour without scattering pixels.
    image = image.convertToFormat(QImage::Format_Indexed8, glyphpalette(), Qt::ThresholdDither);
  }
  // The top left pixel defines the background, so a picture must leave that corner empty. Each
  // table entry of the same colour turns into the button face, also where the drawing uses it
  // inside the glyph.
  const QRgb background = image.pixel(0, 0);
  const QRgb face = palette.color(QPalette::Button).rgb();
  const QRgb highlight = palette.color(QPalette::Light).rgb();
  QList<QRgb> table = image.colorTable();
  for (qsizetype k = 0; k < table.size(); ++k) {
    QRgb& entry = table[k];
    if (samecolour(entry, background)) {
      entry = face;
    } else if (!enabled) {
      // The silhouette in the highlight colour of the palette in force (at night already the dim red of a
      // disabled control).
      entry = highlight;
    } else if (night && k == 12 && choice.nightglyph) {
      entry = presentationcolour(entry);  // the night picture's own colour, shown as the display shows it
    } else if (night) {
      // A weighted brightness becomes a pure red level: (200, 100, 50) gives 60 + 50 + 10 = 120,
      // hence (120, 0, 0) before presentationcolour. This keeps light and dark parts of the glyph
      // apart though only red is left.
      const int level = static_cast<int>(std::floor(0.3 * qRed(entry) + 0.5 * qGreen(entry) + 0.2 * qBlue(entry)));
      entry = presentationcolour(qRgb(level, 0, 0));
    }
  }
  image.setColorTable(table);
  return image;
}

// ---- The gripper -------------------------------------------------------------------------------------------------------

namespace {

// Draws the toolbar's gripper as two raised bars, 12 pixels deep, and the bar's face.
class Tgripperstyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // The handle's drawing below ends at offset 11 across, so a smaller extent would cut off the
    // second bar.
    if (metric == PM_ToolBarHandleExtent) return 12;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  // The bar itself in its palette's colours only (the base style's bevel mixes in fixed white and black, which
  // night vision could not turn red): the face, a light line along the top and a shadow line along the bottom.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element != CE_ToolBar) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    const QRect r = option->rect;
    painter->fillRect(r, option->palette.color(QPalette::Window));
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), option->palette.color(QPalette::Light));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), option->palette.color(QPalette::Dark));
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_IndicatorToolBarHandle) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const QRect r = option->rect;
    const bool horizontal = (option->state & State_Horizontal) != 0;
    const QColor light = option->palette.color(QPalette::Light);
    const QColor shadow = option->palette.color(QPalette::Dark);
    // In the handle's own units: across = along the toolbar's direction, along = the handle's long side.
    const int length = horizontal ? r.height() : r.width();
    // Takes half-open ranges in the handle's own units and swaps the axes for a vertical bar, so
    // the bars are described once for both orientations.
    const auto fill = [&](int across0, int across1, int along0, int along1, const QColor& colour) {
      if (horizontal)
        painter->fillRect(QRect(r.left() + across0, r.top() + along0, across1 - across0, along1 - along0), colour);
      else
        painter->fillRect(QRect(r.left() + along0, r.top() + across0, along1 - along0, across1 - across0), colour);
    };
    // Each bar is three pixels across: a light edge, a middle line and a shadow edge, at offsets 6
    // to 8 and, shifted by 3, at 9 to 11. Of the middle line only the two end pixels are drawn,
    // which closes the outline; for a length of 30 they are at 2 and 27, and the rest shows the
    // bar's face.
    for (const int shift : {0, 3}) {
      fill(6 + shift, 7 + shift, 2, length - 2, light);
      fill(7 + shift, 8 + shift, 2, 3, light);
      fill(7 + shift, 8 + shift, length - 3, length - 2, shadow);
      fill(8 + shift, 9 + shift, 2, length - 2, shadow);
    }
  }
};

}  // namespace

// ---- TButtonGadget2 ------------------------------------------------------------------------------------------------------

TButtonGadget2::TButtonGadget2(QWidget* parent, const Ttoolbarbutton& button) : QAbstractButton(parent), info(button) {
  setObjectName(QStringLiteral("button%1").arg(button.command));
  // A click must not take the keyboard focus from the widget that has it.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  if (button.tooltip) setToolTip(uitext(*button.tooltip));
  setEnabled(false);  // until it has its action
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (act) act->trigger();
  });
}

void TButtonGadget2::setaction(QAction* action) {
  // Without this the former action would go on calling follow whenever it changes. Passing null is
  // allowed and leaves the button greyed.
  if (act) disconnect(act, nullptr, this, nullptr);
  act = action;
  if (act) connect(act, &QAction::changed, this, &TButtonGadget2::follow);
  follow();
}

void TButtonGadget2::follow() {
  setEnabled(act && act->isEnabled());
  // A click on a checkable action toggles it in trigger, which emits changed and leads back here;
  // the button never toggles itself. For other actions the down state is left alone.
  if (act && act->isCheckable()) setdownstate(act->isChecked());
}

void TButtonGadget2::setmenuactions(const QList<QAction*>& actions) {
  menuactions.clear();
  // Held as guarded pointers, so an action destroyed later turns null and fillmenu skips it.
  for (QAction* a : actions) menuactions.append(a);
}

// Two pixels of frame and face on each side, and one more so that the glyph of a pressed button, moved one
// pixel right and down, stays inside the frame.
QSize TButtonGadget2::sizeHint() const { return {toolbarglyphsize + 6, toolbarglyphsize + 6}; }

void TButtonGadget2::setdownstate(bool down) {
  // QAction emits changed for its text, icon and other properties too; this spares a repaint when
  // the check state stays the same.
  if (down == downstate) return;
  downstate = down;
  update();
}

// Passes downstate and not isDown(): a button merely held with the mouse keeps its ordinary
// picture and only looks sunken, while a checked one gets the pressed face.
Tglyphchoice TButtonGadget2::glyph() const {
  return toolbarglyph(info.command, info.glyph, downstate, nightmodeon(), toolbarstate);
}

void TButtonGadget2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  const QPalette& pal = palette();
  const QColor face = pal.color(QPalette::Button), light = pal.color(QPalette::Light), shadow = pal.color(QPalette::Dark);
  const bool sunken = isDown() || downstate;
  // A button at rest draws its frame in the face colour, so the frame is invisible but an earlier
  // raised or sunken one is painted over. Raised and sunken use the same two colours with the
  // sides exchanged.
  QColor first = face, second = face;
  if (sunken) {
    first = shadow;
    second = light;
  } else if (hot && isEnabled()) {
    first = light;
    second = shadow;
  }
  // The one-pixel frame of the rectangle (1, 1)..(w - 2, h - 2): top row and left column, then bottom row
  // and right column.
  painter.fillRect(QRect(1, 1, w - 2, 1), first);
  painter.fillRect(QRect(1, 1, 1, h - 2), first);
  painter.fillRect(QRect(2, h - 2, w - 3, 1), second);
  // The bottom row and right column start at 2 and the column ends above the bottom row, so the
  // top right and bottom left corners keep the first colour and the bottom right one gets the
  // second.
  painter.fillRect(QRect(w - 2, 2, 1, h - 4), second);

  const bool night = nightmodeon();
  const QImage image = toolbarglyphimage(glyph(), isEnabled(), night, pal);
  // At the hinted size the glyph starts at 3, or at 4 when sunken. It then ends at pixel w - 3,
  // just inside the frame line at w - 2.
  QPoint at((w - image.width()) / 2, (h - image.height()) / 2);
  if (sunken) at += QPoint(1, 1);
  const QRect glyphrect(at, image.size());
  if (isEnabled()) {
    // The face inside the frame, around the glyph.
    const QRegion inner = QRegion(QRect(2, 2, w - 4, h - 4)).subtracted(QRegion(glyphrect));
    for (const QRect& part : inner) painter.fillRect(part, face);
  }
  painter.drawImage(at, image);
}

void TButtonGadget2::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // Set for a greyed button as well; paintEvent tests isEnabled before it draws the raised frame.
  hot = true;
  update();
}

void TButtonGadget2::leaveEvent(QEvent* event) {
  hot = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TButtonGadget2::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (auto* bar = qobject_cast<TDockableGadgetWindow2*>(parentWidget())) bar->popup(this);
    // The base class is not called, so a right press neither sinks the button nor leads to a
    // click.
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

// Accepting the event stops it from travelling up to the toolbar and the main window, which would
// open its own menu of toolbars and docks.
void TButtonGadget2::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

// This has to act before the base class, which drops mouse events of a disabled button so that
// mousePressEvent is never reached. For an enabled button the right press takes the ordinary way
// through mousePressEvent.
bool TButtonGadget2::event(QEvent* event) {
  // A greyed button takes the mouse without acting on it; the right button opens its popup all the same.
  if (!isEnabled() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    if (auto* bar = qobject_cast<TDockableGadgetWindow2*>(parentWidget())) bar->popup(this);
    return true;
  }
  return QAbstractButton::event(event);
}

// Rebuilds the menu from the actions still alive and returns false when nothing is left to show.
// The menu belongs to the bar and is shared by its buttons, hence the clearing first. Adding an
// existing action does not give the menu ownership of it.
bool TButtonGadget2::fillmenu(QMenu& menu) const {
  menu.clear();
  for (const QPointer<QAction>& a : menuactions)
    if (a) menu.addAction(a.data());
  return !menu.isEmpty();
}

// ---- TDockableGadgetWindow2 -------------------------------------------------------------------------------------------

TDockableGadgetWindow2::TDockableGadgetWindow2(QWidget* parent) : QToolBar(QStringLiteral("Toolbar"), parent) {
  // Comes before the buttons, which look up their pictures by name when they paint.
  registertoolbarglyphs();
  setObjectName(QStringLiteral("toolbar"));
  auto* style = new Tgripperstyle;
  // setStyle does not take ownership, so the bar becomes the style's parent and deletes it.
  style->setParent(this);
  setStyle(style);
  setMovable(true);
  setFloatable(true);
  setAllowedAreas(Qt::AllToolBarAreas);
  setContentsMargins(0, 0, 0, 0);
  layout()->setSpacing(0);
  menu = new QMenu(this);
  // The table's order is the order on the bar. The buttons must be children of the bar itself:
  // their right press finds it through parentWidget, and popupposition reads their geometry in its
  // coordinates.
  for (const auto& b : toolbarbuttons) {
    auto* button = new TButtonGadget2(this, b);
    addWidget(button);
    buttons.push_back(button);
  }
  toolbars().emplace_back(this);
}

TButtonGadget2* TDockableGadgetWindow2::button(int command) const {
  for (auto* b : buttons)
    if (b->command() == command) return b;
  return nullptr;
}

// Gives the command of the button under the pointer, or 0 when there is none.
int TDockableGadgetWindow2::hotbutton() const {
  for (auto* b : buttons)
    if (b->ishot()) return b->command();
  return 0;
}

QPoint TDockableGadgetWindow2::popupposition(const TButtonGadget2* b, int menuwidth) const {
  // The middle of the button's bounds and their lower edge (exclusive), on the screen, 3 pixels up.
  const QRect bounds = b->geometry();
  // A button at x = 100 with a width of 22 has its middle at 111; a menu 150 wide then starts at
  // 111 - 75 = 36. Starting 3 pixels up, the menu overlaps the button's lower edge.
  const QPoint anchor = mapToGlobal(QPoint((2 * bounds.x() + bounds.width()) / 2, bounds.y() + bounds.height()));
  return {anchor.x() - menuwidth / 2, anchor.y() - 3};
}

// The menu must be filled before its size hint is asked, since the width centres it under the
// button. QMenu::popup returns at once with the menu still open, so true means that it was opened
// and not that something was chosen.
bool TDockableGadgetWindow2::popup(TButtonGadget2* b) {
  if (!b->fillmenu(*menu)) return false;
  menu->popup(popupposition(b, menu->sizeHint().width()));
  return true;
}

namespace {
std::vector<QPointer<TDockableGadgetWindow2>>& livetoolbars() {
  auto& list = toolbars();
  // Destroyed bars are dropped here, at each use of the list, so a bar needs no step of its own to
  // leave it.
  std::erase_if(list, [](const QPointer<TDockableGadgetWindow2>& t) { return t.isNull(); });
  return list;
}
}  // namespace

void refreshtoolbar() {
  // The update only queues a paint; the buttons lie inside the bar's area and are painted with it,
  // picking their glyphs anew from toolbarstate and the night mode.
  for (const auto& t : livetoolbars()) t->update();
}
