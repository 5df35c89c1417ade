// The object information window (see tools/windows/objectinfowindow.h).
#include "tools/windows/objectinfowindow.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "widgets/picturewindows.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"
#include "sky/catalogs.h"
#include "sky/marks.h"
#include "sky/objectrecords.h"
#include "telescope/control.h"
#include "telescope/telescope.h"
#include "tools/descriptions.h"
#include "tools/hrdiagram.h"
#include "tools/objectinfo.h"
#include "tools/windows/hrdiagramwindow.h"
#include "tools/windows/objecticons.h"
#include "widgets/chartwindow.h"
#include "widgets/windowservices.h"

Tobjectwindowstate objectwindowstate;

namespace {

// Control ids of the window.
constexpr int id_pages = 110;
constexpr int id_description = 101;
constexpr int id_marktext = 102;
constexpr int id_marked = 201;
constexpr int id_system = 301;
constexpr int id_coordinates = 401;
constexpr int id_information = 428;
constexpr int id_names = 501;
constexpr int id_centre = 601;
constexpr int id_picture = 602;
constexpr int id_propername = 603;
constexpr int id_savedescription = 604;
constexpr int id_goto = 606;
constexpr int id_sync = 607;
constexpr int id_markcolour = 608;
constexpr int id_hrdiagram = 609;
constexpr int id_positionpage = 801;
constexpr int id_magnitudepage = 802;
constexpr int id_textlabel = 803;
constexpr int id_colourlabel = 804;
constexpr int id_longitudelabel = 1000;
constexpr int id_longitude = 1002;
constexpr int id_latitudelabel = 1003;
constexpr int id_latitude = 1004;
constexpr int id_summary = 1005;
// The mark page's shape buttons, in the order of markshapes (tools/objectinfo.h).
constexpr int id_circle = 701, id_doublecircle = 702, id_cross = 703, id_sight = 704, id_horizontalline = 705,
              id_verticalline = 706, id_square = 707, id_squaresight = 708;

constexpr int marktextmax = 1024;
constexpr int propernamemax = 511;

// The texts as Qt shows them: "&&" (a Windows control's escaped ampersand) as "&".
QString shown(const std::string& text) { return fromcp1252(text).replace(QStringLiteral("&&"), QStringLiteral("&")); }

// A read-only text with tab stops, changed only when its text changes (so that a window refreshed every frame
// does not flicker or lose its scroll position).
QPlainTextEdit* datatext(QWidget* parent) {
  auto* t = new QPlainTextEdit(parent);
  t->setReadOnly(true);
  t->setFrameShape(QFrame::StyledPanel);
  t->setFrameShadow(QFrame::Sunken);
  t->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab stops every eight average characters, as the texts' columns are laid out, and at least as wide as the
  // words of the rising header ("Sorge", "culmina", "tramonta").
  const QFontMetrics m = t->fontMetrics();
  t->setTabStopDistance(std::max(m.averageCharWidth() * 8, m.horizontalAdvance(QStringLiteral("culmina")) + m.averageCharWidth()));
  return t;
}
void settextif(QPlainTextEdit* t, const QString& text) {
  if (t->toPlainText() == text) return;
  const int scroll = t->verticalScrollBar()->value();
  t->setPlainText(text);
  t->verticalScrollBar()->setValue(scroll);
}

QIcon colourswatch(const QColor& colour) {
  QPixmap swatch(16, 16);
  swatch.fill(colour);
  QPainter p(&swatch);
  p.setPen(Qt::black);
  p.drawRect(0, 0, 15, 15);
  return QIcon(swatch);
}

QColor colourofmark(std::int32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
std::int32_t markofcolour(const QColor& c) { return (c.red() << 16) | (c.green() << 8) | c.blue(); }

}  // namespace

// ---- Construction -------------------------------------------------------------------------------------------------

TStarDialog::TStarDialog(QWidget* parent, const Object& object) : THelpDialog(parent, 4001), object_(object) {
  setAttribute(Qt::WA_DeleteOnClose);
  // A star or deep-sky object carries its record, an asteroid or comet its elements, so that the window keeps
  // showing it whatever the store or the lists do.
  const bool minor = object_.kind == Objectkind::asteroid || object_.kind == Objectkind::comet;
  if ((object_.insectors() || minor) && object_.record.empty()) takeobjectcopy(object_);
  markcolour_ = colourofmark(objectmarkcolour(object_));
  system_ = std::clamp(objectwindowstate.coordsystem, 0, coordinatesystemcount - 1);
  buildcontrols();
  // Wide enough for the longest rows of the pages (the Jupiter meridians, the proper motion with its errors).
  setMinimumWidth(fontMetrics().averageCharWidth() * 84);
  objectwindowstate.dialogs.emplace_back(this);
}

TStarDialog::~TStarDialog() {
  auto& list = objectwindowstate.dialogs;
  list.erase(std::remove_if(list.begin(), list.end(), [this](const QPointer<TStarDialog>& p) { return !p || p == this; }),
             list.end());
  if (parentWidget()) parentWidget()->activateWindow();
}

void TStarDialog::buildcontrols() {
  // Coordinates.
  group(id_coordinates, QStringLiteral("Coordinate"));
  systems_ = addcombo(id_system);
  row();
  longitudelabel_ = addstatic(id_longitudelabel, QString());
  longitudelabel_->setMinimumWidth(40);
  longitude_ = addstatic(id_longitude, QString());
  longitude_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stretch();
  end();
  row();
  latitudelabel_ = addstatic(id_latitudelabel, QString());
  latitudelabel_->setMinimumWidth(40);
  latitude_ = addstatic(id_latitude, QString());
  latitude_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stretch();
  end();
  end();
  // Summary.
  group(id_information, QStringLiteral("Informazioni"));
  summary_ = addcontrol(id_summary, datatext(this));
  summary_->setFixedHeight(summary_->fontMetrics().lineSpacing() * 6 + 12);
  end();

  // The pages.
  tabs_ = addcontrol(id_pages, new QTabWidget(this));
  auto* description = new QWidget(tabs_);
  {
    auto* box = new QVBoxLayout(description);
    names_ = new QListWidget(description);
    names_->setFixedHeight(names_->fontMetrics().lineSpacing() * 4 + 8);
    bind(id_names, names_);
    box->addWidget(names_);
    descriptionedit_ = new QPlainTextEdit(description);
    bind(id_description, descriptionedit_);
    box->addWidget(descriptionedit_);
    auto* buttons = new QHBoxLayout;
    box->addLayout(buttons);
    for (auto [field, id, caption] : {std::tuple{&propername_, id_propername, "Aggiungi nome proprio..."},
                                      {&savedescription_, id_savedescription, "Salva descrizione"},
                                      {&picturebutton_, id_picture, "Immagine"}}) {
      auto* b = new QPushButton(QString::fromUtf8(caption), description);
      b->setAutoDefault(false);
      bind(id, b);
      buttons->addWidget(b);
      *field = b;
    }
    buttons->addStretch(1);
    connect(names_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
      setWindowTitle(item->text());
    });
  }
  auto* position = new QWidget(tabs_);
  {
    auto* box = new QVBoxLayout(position);
    positionpage_ = datatext(position);
    bind(id_positionpage, positionpage_);
    box->addWidget(positionpage_);
  }
  auto* magnitude = new QWidget(tabs_);
  {
    auto* box = new QVBoxLayout(magnitude);
    magnitudepage_ = datatext(magnitude);
    bind(id_magnitudepage, magnitudepage_);
    box->addWidget(magnitudepage_);
    hrdiagram_ = new QPushButton(QStringLiteral("diag. H-R"), magnitude);
    hrdiagram_->setAutoDefault(false);
    bind(id_hrdiagram, hrdiagram_);
    auto* row = new QHBoxLayout;
    row->addWidget(hrdiagram_);
    row->addStretch(1);
    box->addLayout(row);
  }
  auto* mark = new QWidget(tabs_);
  {
    auto* box = new QVBoxLayout(mark);
    marked_ = new QCheckBox(QStringLiteral("Contrassegno oggetto"), mark);
    bind(id_marked, marked_);
    box->addWidget(marked_);
    auto* grid = new QGridLayout;
    box->addLayout(grid);
    auto* shapes = new QButtonGroup(mark);
    static const struct {
      int id;
      const char* caption;
    } shapebuttons[markshapecount] = {
        {id_circle, "Cerchio"}, {id_doublecircle, "Cerchio doppio"},
        {id_cross, "Croce"}, {id_sight, "Mirino"},
        {id_horizontalline, "Linea orizzontale"}, {id_verticalline, "Linea verticale"},
        {id_square, "Quadrato"}, {id_squaresight, "Mirino quadrato"}};
    for (int i = 0; i < markshapecount; ++i) {
      auto* r = new QRadioButton(QString::fromUtf8(shapebuttons[i].caption), mark);
      shapes->addButton(r);
      bind(shapebuttons[i].id, r);
      grid->addWidget(r, i % 4, i / 4);
      markshapes_[static_cast<std::size_t>(i)] = r;
    }
    auto* textrow = new QHBoxLayout;
    box->addLayout(textrow);
    auto* textlabel = new QLabel(QStringLiteral("Testo"), mark);
    bind(id_textlabel, textlabel);
    textrow->addWidget(textlabel);
    marktext_ = new TEdit(mark);
    marktext_->setMaxLength(marktextmax);
    bind(id_marktext, marktext_);
    textrow->addWidget(marktext_);
    auto* colourrow = new QHBoxLayout;
    box->addLayout(colourrow);
    auto* colourlabel = new QLabel(QStringLiteral("Colore"), mark);
    bind(id_colourlabel, colourlabel);
    colourrow->addWidget(colourlabel);
    markcolourbutton_ = new QPushButton(QStringLiteral("Colore..."), mark);
    markcolourbutton_->setAutoDefault(false);
    bind(id_markcolour, markcolourbutton_);
    colourrow->addWidget(markcolourbutton_);
    colourrow->addStretch(1);
    box->addStretch(1);
  }
  tabs_->addTab(description, uitext(ui::info_pages));
  tabs_->addTab(position, uitext(ui::info_positionpage));
  const bool minor = object_.kind == Objectkind::asteroid || object_.kind == Objectkind::comet;
  tabs_->addTab(magnitude, uitext(minor ? ui::info_orbitpage : ui::info_magnitudepage));
  tabs_->addTab(mark, uitext(ui::info_markpage));

  // The buttons.
  row();
  QPushButton* centrebutton = addbutton(id_centre, QStringLiteral("Centra"));
  goto_ = addbutton(id_goto, QStringLiteral("Punta"));
  sync_ = addbutton(id_sync, QStringLiteral("Sincronizza"));
  stretch();
  QPushButton* close = addbutton(idok, QStringLiteral("Chiudi"));
  close->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();

  // Reactions.
  onchange(systems_, [this] { showcoordinates(systems_->currentIndex()); });
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) { showdatapage(page); });
  oncommand(centrebutton, [this] { centre(); });
  oncommand(picturebutton_, [this] { showpicture(); });
  oncommand(propername_, [this] { editpropername(); });
  oncommand(savedescription_, [this] { savedescriptiontext(); });
  oncommand(goto_, [this] { telescope(true); });
  oncommand(sync_, [this] { telescope(false); });
  oncommand(hrdiagram_, [this] { openhrdiagram(); });
  oncommand(markcolourbutton_, [this] { choosemarkcolour(); });
  oncommand(marked_, [this] { updatemark(); });
  for (QRadioButton* shape : markshapes_) oncommand(shape, [this] { updatemark(); });
  onchange(marktext_, [this] { updatemark(); });
}

void TStarDialog::setupwindow() {
  for (int k = 0; k < coordinatesystemcount; ++k) systems_->addItem(uitext(coordinatesystem(k).name));
  fillnames();
  loaddescriptiontext();
  propername_->setVisible(object_.insectors());
  showcoordinates(system_);
  tabs_->setCurrentIndex(std::clamp(objectwindowstate.datapage, 0, 3));
  showdatapage(tabs_->currentIndex());
  setWindowIcon(objectwindowicon(object_));
}

// ---- Names, description, picture ------------------------------------------------------------------------------

void TStarDialog::fillnames() {
  names_->clear();
  const std::vector<std::string> all = objectnames(object_);
  for (const std::string& name : all) names_->addItem(fromcp1252(name));
  if (!all.empty()) setWindowTitle(fromcp1252(all.front()));
}

void TStarDialog::loaddescriptiontext() {
  const Tdescription d = loaddescription(objectdescriptionkey(object_));
  descriptionedit_->setPlainText(fromcp1252(d.text));
  // A picture name that is not a plain file name (an old or edited file) is not used.
  picture_ = validpicturename(d.picture) ? d.picture : std::string();
  picturebutton_->setText(picture_.empty() ? uitext(ui::info_addpicture) : QStringLiteral("Immagine"));
  picturebutton_->setVisible(!picture_.empty());
  descriptionedit_->document()->setModified(false);
}

bool TStarDialog::savedescriptiontext() {
  const std::string key = objectdescriptionkey(object_);
  const std::string text = tocp1252(descriptionedit_->toPlainText());
  const Tstatus status = key.empty() ? Tstatus::failure(description_writefailed, {}) : savedescription(key, text, picture_);
  if (!status.ok()) {
    windowservices.notice(this, uistring(ui::info_descriptionnotsaved), uistring(ui::info_error));
    return false;  // the edits stay marked as not saved
  }
  descriptionedit_->document()->setModified(false);
  return true;
}

void TStarDialog::showpicture() {
  if (picture_.empty() || !validpicturename(picture_)) return;
  std::vector<std::uint8_t> bytes;
  if (!readdatafilebytes((std::string(picturefolder) + "\\" + picture_).c_str(), bytes)) return;
  const QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
  if (image.isNull()) return;
  char caption[600];
  std::snprintf(caption, sizeof caption, uistring(ui::info_picturecaption), tocp1252(windowTitle()).c_str());
  // The program's picture window, owned by this window (it closes with it).
  auto* view = new TBitmapView(this, image);
  view->setAttribute(Qt::WA_DeleteOnClose);
  view->setWindowTitle(fromcp1252(caption));
  view->setWindowIcon(objectwindowicon(object_));
  view->show();
}

void TStarDialog::editpropername() {
  int sector = 0;
  std::uint32_t key = 0;
  const int place = propernameplace(object_, sector, key);
  const bool star = object_.kind == Objectkind::star;
  if (place == propername_usno) {
    windowservices.notice(this, uistring(ui::info_usnoname), "Messaggio");
    return;
  }
  if (place == propername_corrected) {
    windowservices.notice(this, uistring(star ? ui::info_correctedstarname : ui::info_correctedobjectname), "Messaggio");
    return;
  }
  if (place != 0) return;
  std::string name;
  if (!windowservices.asktext(this, tocp1252(windowTitle()),
                              uistring(star ? ui::info_starnameprompt : ui::info_objectnameprompt), name,
                              static_cast<int>(propernamemax)))
    return;
  if (!setpropername(object_, name).ok()) return;
  fillnames();
  chartchanged();
}

// ---- Coordinates, texts, pages ----------------------------------------------------------------------------------

void TStarDialog::showcoordinates(int k, bool fromrefresh) {
  if (k < 0 || k >= coordinatesystemcount) k = 1;
  system_ = k;
  objectwindowstate.coordsystem = k;
  if (systems_->currentIndex() != k) {
    const auto quiet = live.quiet();
    systems_->setCurrentIndex(k);
  }
  const Tcoordinatetexts c = coordinatetexts(object_, k);
  longitudelabel_->setText(fromcp1252(c.longitudelabel));
  latitudelabel_->setText(fromcp1252(c.latitudelabel));
  longitude_->setText(fromcp1252(c.longitude));
  latitude_->setText(fromcp1252(c.latitude));
  if (!fromrefresh) refresh();
}

void TStarDialog::refresh() {
  objectdatatexts(object_, coordinateframe(system_), texts_);
  showcoordinates(system_, true);
  settextif(summary_, shown(texts_.summary));
  settextif(positionpage_, shown(texts_.position));
  settextif(magnitudepage_, shown(texts_.magnitude));
  updatemarkpage();
  TTelescope* scope = telescopestate.telescope.get();
  const int caps = scope ? scope->GetCapabilities() : 0;
  goto_->setEnabled((caps & telescopecap_goto) != 0);
  sync_->setEnabled((caps & telescopecap_sync) != 0);
}

void TStarDialog::showdatapage(int page) {
  if (page < 0 || page > 3) return;
  objectwindowstate.datapage = page;
  if (tabs_->currentIndex() != page) tabs_->setCurrentIndex(page);
  propername_->setVisible(object_.insectors());
  // The H-R diagram needs a star's distance and colour index.
  const Thrpoint p = hrpoint(object_);
  hrdiagram_->setVisible(object_.kind == Objectkind::star && p.absolutemagnitude > -1000 && p.colourindex > -1000);
}

QString TStarDialog::summary() const { return summary_->toPlainText(); }
QString TStarDialog::positionpage() const { return positionpage_->toPlainText(); }
QString TStarDialog::magnitudepage() const { return magnitudepage_->toPlainText(); }
QString TStarDialog::description() const { return descriptionedit_->toPlainText(); }
void TStarDialog::setdescription(const QString& text) {
  descriptionedit_->setPlainText(text);
  descriptionedit_->document()->setModified(true);
}
bool TStarDialog::descriptionmodified() const { return descriptionedit_->document()->isModified(); }

// ---- Marks ---------------------------------------------------------------------------------------------------------

void TStarDialog::updatemarkpage() {
  const auto quiet = live.quiet();
  const TObjMark* mark = findobjectmark(object_);
  setcheck(marked_, mark ? 1 : 0);
  for (std::size_t k = 0; k < markshapes_.size(); ++k) {
    QRadioButton* shape = markshapes_[k];
    shape->setEnabled(mark != nullptr);
    if (!mark) continue;
    setcheck(shape, static_cast<int>(k) == markshapeindex(mark->shape) ? 1 : 0);
  }
  markcolourbutton_->setEnabled(mark != nullptr);
  marktext_->setEnabled(mark != nullptr);
  // The edit follows the mark's text; without one it is emptied.
  const QString text = mark ? fromcp1252(mark->text) : QString();
  if (marktext_->text() != text) marktext_->setText(text);
  markcolourbutton_->setIcon(colourswatch(markcolour_));
}

void TStarDialog::updatemark() {
  if (checkstate(marked_) == 1) {
    std::int32_t shape = 4;
    for (std::size_t k = 1; k < markshapes_.size(); ++k)
      if (checkstate(markshapes_[k]) == 1) {
        shape = markshapes[k];
        break;
      }
    std::string text = tocp1252(marktext_->text());
    if (text.size() > marktextmax) text.resize(marktextmax);
    setobjectmark(object_, shape, markofcolour(markcolour_), text.c_str());
  } else {
    removeobjectmark(object_);
  }
  updatemarkpage();
  chartchanged();
}

void TStarDialog::choosemarkcolour() {
  std::uint32_t rgb = markcolour_.rgb() & 0xFFFFFFu;
  if (!windowservices.choosecolour(this, rgb)) return;
  markcolour_ = QColor::fromRgb(static_cast<QRgb>(rgb));
  markcolourbutton_->setIcon(colourswatch(markcolour_));
  updatemark();
}

// ---- Chart and telescope --------------------------------------------------------------------------------------------

void TStarDialog::centre() {
  Tfound found;
  found.object = object_;
  if (object_.insectors()) found.record = object_.record;
  if (chartwindow().centrefound(found)) chartchanged();
}

void TStarDialog::telescope(bool gotoobject) {
  TTelescope* scope = telescopestate.telescope.get();
  if (!scope) return;
  const int need = gotoobject ? telescopecap_goto : telescopecap_sync;
  if (!(scope->GetCapabilities() & need)) return;
  double ra = 0, dec = 0;
  {
    TWaitCursor wait;
    if (!telescopetarget(object_, ra, dec)) return;
    if (gotoobject) {
      scope->GoTo(ra, dec);
      telescopestate.telescopera = ra;
      telescopestate.telescopedec = dec;
    } else {
      scope->Sync(ra, dec);
    }
  }
  const bool close = gotoobject ? *telescopepreferences.closeinfo != 0 : telescopeoptions.closeaftersync != 0;
  if (close) THelpDialog::command(idok);
}

void TStarDialog::openhrdiagram() {
  if (object_.kind != Objectkind::star) return;
  THRGraph graph(this, object_, tocp1252(windowTitle()).substr(0, 256));
  graph.Execute();
}

// ---- Closing ----------------------------------------------------------------------------------------------------------

bool TStarDialog::mayclose() {
  if (!descriptionedit_->document()->isModified()) return true;
  // The question comes before the flag is touched: Cancel keeps the window and its edits.
  switch (windowservices.ask(this, uistring(ui::info_descriptionchanged), uistring(ui::info_descriptionchangedcaption),
                             Tbuttons::yesnocancel)) {
    case Tanswer::yes: return savedescriptiontext();
    case Tanswer::no: descriptionedit_->document()->setModified(false); return true;
    default: return false;
  }
}

void TStarDialog::command(int id) {
  if ((id == idok || id == idcancel) && !mayclose()) return;
  THelpDialog::command(id);
}

// ---- Module ---------------------------------------------------------------------------------------------------------

TStarDialog* openobjectinfo(const Object& object, QWidget* parent, int x, int y) {
  if (!object.valid()) return nullptr;
  auto* window = new TStarDialog(parent, object);
  window->Create();
  window->move(x, y);
  return window;
}

void refreshobjectdialogs() {
  for (TStarDialog* window : openobjectdialogs()) window->refresh();
}

std::vector<TStarDialog*> openobjectdialogs() {
  std::vector<TStarDialog*> out;
  for (const QPointer<TStarDialog>& p : objectwindowstate.dialogs)
    if (p) out.push_back(p.data());
  return out;
}
