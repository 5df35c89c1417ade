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
    {2030, 2030, 42100}, {2031, 2031, 42101}, {2001, 2001, 42102}, {2003, 2003, 42103}, {2004, 2004, 42104},
    {2015, 2015, 42105}, {2096, 2096, 42106}, {2035, 2035, 42121}, {2098, 2098, 42107}, {2097, 2097, 42108},
    {2029, 2029, 42109}, {2011, 2011, 42110}, {2013, 2013, 42111}, {2055, 2099, 42112}, {2012, 2012, 42113},
    {2033, 2033, 42114}, {2036, 2036, 42115}, {2063, 2063, 42116}, {2064, 2064, 42117}, {2084, 2084, 42118},
    {2095, 2095, 42120}, {2094, 2094, 42119}, {2092, 2194, 0},
}};

namespace {

// The popup items: a row with text 0 heads the group of the button with that command; the rows after it,
// up to the next head, are the button's items in menu order.
const Tbuttonmenuitem buttonmenus[] = {
    {2030, 0},
    {1161, 42200},  // Ingrandimento fine
    {2044, 42201},  // Imposta fattore ingrandimento
    {2031, 0},
    {1162, 42202},  // Riduzione fine
    {2044, 42203},  // Imposta fattore ingrandimento
    {2098, 0},
    {2211, 42195},  // Scale graduate
    {2049, 42157},  // Equatore celeste
    {2008, 42204},  // Coordinate equatoriali
    {2037, 42205},  // Meridiano
    {2039, 42206},  // Coordinate altazimutali
    {2038, 42207},  // Eclittica
    {2147, 42298},  // Coordinate eclittiche
    {2146, 42297},  // Equatore galattico
    {2210, 42196},  // Coordinate galattiche
    {2018, 42208},  // Croce di puntamento
    {2193, 42148},  // Bussola
    {2194, 42149},  // Indicazione zenit
    {2202, 42169},  // Scala
    {2203, 42170},  // Coordinate polari schermo
    {2204, 42171},  // Coordinate rettangolari schermo
    {2001, 0},
    {2078, 42209},  // Aumenta stelle
    {2079, 42210},  // Diminuisci stelle
    {2028, 42211},  // Nomi stelle
    {2007, 42212},  // Lettere di Bayer
    {2110, 42213},  // Numeri di Flamsteed
    {2111, 42214},  // Usa stelle USNO-A
    {2109, 42215},  // Colori stelle
    {2060, 42216},  // Cerca stella di guida
    {2027, 42217},  // Impostazioni
    {2003, 0},
    {2100, 42218},  // Bordo
    {2101, 42219},  // Griglia coordinate
    {2102, 42220},  // Terminatore
    {2103, 42221},  // Nome
    {2168, 42299},  // Nomi dettagli superficiali
    {2104, 42222},  // Limita alla magnitudine stellare
    {2171, 42198},  // Orbite pianeti interni
    {2172, 42199},  // Orbite pianeti esterni
    {2068, 42159},  // Orbite satelliti
    {2067, 42158},  // Ombra e penombra della Terra
    {2069, 42160},  // Imposta longitudine macchia rossa
    {2099, 42168},  // Mostra Luna ingrandita
    {2091, 42167},  // Mostra pianeti ingranditi
    {2212, 42180},  // Mostra luce zodiacale
    {2096, 0},
    {2002, 42223},  // Simboli oggetti
    {2066, 42224},  // Vistane
    {2080, 42225},  // Aumenta oggetti
    {2081, 42226},  // Diminuisci oggetti
    {2016, 42227},  // Via lattea
    {2105, 42228},  // Mostra tutte le nebulose oscure
    {2106, 42229},  // Mostra ammassi più grandi di 2°
    {2175, 42143},  // Visualizza secondo dimensioni
    {2009, 42230},  // Numeri di catalogo
    {2174, 42142},  // Nomi oggetti
    {2107, 42231},  // Seleziona cataloghi
    {2108, 42232},  // Seleziona tipi
    {2056, 42233},  // Impostazioni
    {2035, 0},
    {2046, 42156},  // Carica elementi TLE
    {2004, 0},
    {2058, 42234},  // Gestione database asteroidi
    {2112, 42235},  // Limita alla magnitudine deepsky
    {2170, 42141},  // Mostra simboli asteroidi
    {2015, 0},
    {2059, 42236},  // Gestione database comete
    {2113, 42237},  // Limita alla magnitudine deepsky
    {2169, 42140},  // Mostra simboli comete
    {2114, 42238},  // Comete Vistane
    {2097, 0},
    {2006, 42239},  // Figure costellazioni
    {2010, 42240},  // Confini costellazioni
    {2115, 42241},  // Nomi italiani costellazioni
    {2116, 42242},  // Nomi latini costellazioni
    {2117, 42243},  // Sigle costellazioni
    {2029, 0},
    {2074, 42244},  // Orizzonte Nord
    {2077, 42245},  // Orizzonte Est
    {2076, 42246},  // Orizzonte Sud
    {2075, 42247},  // Orizzonte Ovest
    {2045, 42248},  // Punta coordinate equatoriali
    {2047, 42249},  // Punta coordinate altazimutali
    {2188, 42146},  // Puntamento rapido
    {2011, 0},
    {2040, 42250},  // Vedi levata dell'oggetto
    {2041, 42251},  // Vedi culminazione dell'oggetto
    {2042, 42252},  // Vedi tramonto dell'oggetto
    {2013, 0},
    {2017, 42253},  // Linea orizzonte
    {2143, 42254},  // Graduazione orizzonte
    {2082, 42161},  // Punti cardinali
    {2088, 42166},  // Panorama
    {2057, 42255},  // Modifica orizzonte
    {2118, 42256},  // Effetti atmosferici
    {2126, 42257},  // Imposta rifrazione
    {2064, 0},
    {2064, 42258},  // Aggiungi testo alla mappa
    {2065, 42259},  // Aggiungi campo oculare/fotocamera/CCD
    {2062, 42260},  // Traccia oggetto
    {2181, 42145},  // Muove campo di vista
    {2180, 42144},  // Cancella annotazione
    {2086, 42261},  // Cancella tutte le annotazioni
    {2205, 42172},  // Cancella contrassegni
    {2206, 42173},  // Carica campi di vista
    {2207, 42174},  // Salva campi di vista
    {2063, 0},
    {1150, 42262},  // Anteprima di stampa
    {2084, 0},
    {2084, 42263},  // Avvia/ferma
    {2085, 42264},  // Accelera
    {2025, 42265},  // Rallenta
    {2026, 42266},  // Inverti
    {2024, 42267},  // Imposta
    {2144, 42268},  // Avanti di un passo
    {2145, 42269},  // Indietro di un passo
    {2055, 0},
    {2119, 42270},  // Segui orizzonte
    {2120, 42271},  // Segui equatore celeste
    {2121, 42272},  // Segui eclittica
    {2122, 42273},  // Libero
    {2123, 42274},  // Segui equatore ICRS
    {2208, 42197},  // Allinea con equatore galattico
    {2192, 42147},  // Scambia destra/sinistra
    {2092, 0},
    {2093, 41840},  // Esegui dalla &diapositiva...
};

}  // namespace

std::vector<Tbuttonmenuitem> buttonmenuitems(int command) {
  std::vector<Tbuttonmenuitem> items;
  bool inside = false;
  for (const auto& row : buttonmenus) {
    if (row.text == 0) {
      if (inside) break;
      inside = row.command == command;
    } else if (inside) {
      items.push_back(row);
    }
  }
  return items;
}

// ---- Glyphs ------------------------------------------------------------------------------------------------------------

namespace {

// The live toolbars, for refreshtoolbar.
std::vector<QPointer<TDockableGadgetWindow2>>& toolbars() {
  static std::vector<QPointer<TDockableGadgetWindow2>> list;
  return list;
}

bool samecolour(QRgb a, QRgb b) { return (a & 0xFFFFFFu) == (b & 0xFFFFFFu); }

}  // namespace

Ttoolbarstate toolbarstate;


Tglyphchoice toolbarglyph(int command, int glyph, bool down, bool night, const Ttoolbarstate& state) {
  if (command == 2084 && state.animating) glyph = 2082;
  if (command == 2092 && state.scriptrunning) glyph = 2195;
  if (down && hasglyph(glyph, Tglyphface::pressed)) return {glyph, Tglyphface::pressed, false};
  if (night && hasglyph(glyph, Tglyphface::night)) return {glyph, Tglyphface::night, true};
  return {glyph, Tglyphface::plain, false};
}

namespace {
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
  if (!hasglyph(glyph, face)) registeredfaces().emplace_back(glyph, face);
  registerpicture(glyphname(glyph, face), std::move(drawer));
}

std::vector<std::pair<int, Tglyphface>> toolbarfaces() {
  registertoolbarglyphs();
  return registeredfaces();
}

bool hasglyph(int glyph, Tglyphface face) { return haspicture(glyphname(glyph, face)); }

QImage loadglyph(int glyph, Tglyphface face) { return loadpicture(glyphname(glyph, face)); }

QImage toolbarglyphimage(const Tglyphchoice& choice, bool enabled, bool night, const QPalette& palette) {
  QImage image = loadglyph(choice.id, choice.face);
  if (image.isNull()) {
    // A missing picture: a blank glyph (its background only).
    image = QImage(toolbarglyphsize, toolbarglyphsize, QImage::Format_Indexed8);
    image.setColorTable(glyphpalette());
    image.fill(0);
  } else if (image.format() != QImage::Format_Indexed8) {
    image = image.convertToFormat(QImage::Format_Indexed8, glyphpalette(), Qt::ThresholdDither);
  }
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
    const auto fill = [&](int across0, int across1, int along0, int along1, const QColor& colour) {
      if (horizontal)
        painter->fillRect(QRect(r.left() + across0, r.top() + along0, across1 - across0, along1 - along0), colour);
      else
        painter->fillRect(QRect(r.left() + along0, r.top() + across0, along1 - along0, across1 - across0), colour);
    };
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
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  if (button.tooltip != 0) setToolTip(uitext(uitextofid(button.tooltip)));
  setEnabled(false);  // until it has its action
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (act) act->trigger();
  });
}

void TButtonGadget2::setaction(QAction* action) {
  if (act) disconnect(act, nullptr, this, nullptr);
  act = action;
  if (act) connect(act, &QAction::changed, this, &TButtonGadget2::follow);
  follow();
}

void TButtonGadget2::follow() {
  setEnabled(act && act->isEnabled());
  if (act && act->isCheckable()) setdownstate(act->isChecked());
}

void TButtonGadget2::setmenuactions(const QList<QAction*>& actions) {
  menuactions.clear();
  for (QAction* a : actions) menuactions.append(a);
}

// Two pixels of frame and face on each side, and one more so that the glyph of a pressed button, moved one
// pixel right and down, stays inside the frame.
QSize TButtonGadget2::sizeHint() const { return {toolbarglyphsize + 6, toolbarglyphsize + 6}; }

void TButtonGadget2::setdownstate(bool down) {
  if (down == downstate) return;
  downstate = down;
  update();
}

Tglyphchoice TButtonGadget2::glyph() const {
  return toolbarglyph(info.command, info.glyph, downstate, nightmodeon(), toolbarstate);
}

void TButtonGadget2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  const QPalette& pal = palette();
  const QColor face = pal.color(QPalette::Button), light = pal.color(QPalette::Light), shadow = pal.color(QPalette::Dark);
  const bool sunken = isDown() || downstate;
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
  painter.fillRect(QRect(w - 2, 2, 1, h - 4), second);

  const bool night = nightmodeon();
  const QImage image = toolbarglyphimage(glyph(), isEnabled(), night, pal);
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
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

void TButtonGadget2::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

bool TButtonGadget2::event(QEvent* event) {
  // A greyed button takes the mouse without acting on it; the right button opens its popup all the same.
  if (!isEnabled() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    if (auto* bar = qobject_cast<TDockableGadgetWindow2*>(parentWidget())) bar->popup(this);
    return true;
  }
  return QAbstractButton::event(event);
}

bool TButtonGadget2::fillmenu(QMenu& menu) const {
  menu.clear();
  for (const QPointer<QAction>& a : menuactions)
    if (a) menu.addAction(a.data());
  return !menu.isEmpty();
}

// ---- TDockableGadgetWindow2 -------------------------------------------------------------------------------------------

TDockableGadgetWindow2::TDockableGadgetWindow2(QWidget* parent) : QToolBar(QStringLiteral("Toolbar"), parent) {
  registertoolbarglyphs();
  setObjectName(QStringLiteral("toolbar"));
  auto* style = new Tgripperstyle;
  style->setParent(this);
  setStyle(style);
  setMovable(true);
  setFloatable(true);
  setAllowedAreas(Qt::AllToolBarAreas);
  setContentsMargins(0, 0, 0, 0);
  layout()->setSpacing(0);
  menu = new QMenu(this);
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

int TDockableGadgetWindow2::hotbutton() const {
  for (auto* b : buttons)
    if (b->ishot()) return b->command();
  return 0;
}

QPoint TDockableGadgetWindow2::popupposition(const TButtonGadget2* b, int menuwidth) const {
  // The middle of the button's bounds and their lower edge (exclusive), on the screen, 3 pixels up.
  const QRect bounds = b->geometry();
  const QPoint anchor = mapToGlobal(QPoint((2 * bounds.x() + bounds.width()) / 2, bounds.y() + bounds.height()));
  return {anchor.x() - menuwidth / 2, anchor.y() - 3};
}

bool TDockableGadgetWindow2::popup(TButtonGadget2* b) {
  if (!b->fillmenu(*menu)) return false;
  menu->popup(popupposition(b, menu->sizeHint().width()));
  return true;
}

namespace {
std::vector<QPointer<TDockableGadgetWindow2>>& livetoolbars() {
  auto& list = toolbars();
  std::erase_if(list, [](const QPointer<TDockableGadgetWindow2>& t) { return t.isNull(); });
  return list;
}
}  // namespace

void refreshtoolbar() {
  for (const auto& t : livetoolbars()) t->update();
}
