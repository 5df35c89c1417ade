#include "telescope/windows/panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSettings>
#include <QSpacerItem>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "chart/frame/commands.h"
#include "chart/view/display.h"
#include "chart/frame/painter.h"
#include "chart/view/screencoords.h"
#include "core/base/angletext.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/observer.h"
#include "settings/sites.h"
#include "widgets/uitext.h"
#include "platform/platform.h"
#include "telescope/ascomdriver.h"
#include "telescope/serial.h"
#include "telescope/windows/alignment.h"
#include "telescope/windows/errorwindow.h"
#include "telescope/windows/host.h"
#include "widgets/chartwindow.h"
#include "telescope/windows/typedialog.h"

QPointer<TLX200Window> telescopewindow;

namespace {

Ttelescopefactory& factory() {
  static Ttelescopefactory f;
  return f;
}

std::unique_ptr<TTelescope> makedriver(int type) { return factory() ? factory()(type) : maketelescope(type); }

QString qtext(const std::string& text) { return fromcp1252(text); }

// The ports the user named in the preferences file: group "SerialPorts", entries "COMn=device path" (a
// terminal the device scan does not find, such as a pseudo-terminal or a link with a name of its own).
void readserialportpaths() {
  // A FIFO, a device or a link to anything but a regular file of the user's is not read (QSettings would wait
  // on it or read without end).
  const std::string file = platform::userconfigfolder() + "quilmar.conf";
  if (!wholefile::usableuserfile(file, std::size_t{1} << 20)) return;
  QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  settings.beginGroup(QStringLiteral("SerialPorts"));
  for (const QString& key : settings.childKeys()) {
    if (!key.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) continue;
    bool ok = false;
    const int n = key.mid(3).toInt(&ok);
    const QString path = settings.value(key).toString();
    if (ok && n >= 1 && n <= serialportsprobed && !path.isEmpty()) serialconfig.portpaths[n] = path.toStdString();
  }
}

// The chart's centre as right ascension and declination of date.
void chartcentre(double& ra, double& dec) { screentoangles(ra, dec, chartview.cx, chartview.cy, equatormatrix); }

}  // namespace

void settelescopefactory(Ttelescopefactory f) { factory() = std::move(f); }

// ---- TButton2 ----------------------------------------------------------------------------------------------------

TButton2::TButton2(const QString& text, QWidget* parent) : QPushButton(text, parent) { setAutoDefault(false); }

void TButton2::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit pressedleft();
  QPushButton::mousePressEvent(event);
}

void TButton2::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit releasedleft();
  QPushButton::mouseReleaseEvent(event);
}

// ---- The panel ------------------------------------------------------------------------------------------------------

TLX200Window::TLX200Window(QWidget* mainwindow) : THelpDialog(mainwindow, 4029) {
  setWindowTitle(qtext(uistring(ui::telescopecontrolcaption)));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  build();
  timer_.setInterval(pollperiodms);
  connect(&timer_, &QTimer::timeout, this, [this] { EvTimer(); });
}

TLX200Window::~TLX200Window() {
  *alive_ = false;
  Disconnect();
}

void TLX200Window::build() {
  positiongroup_ = group(panel_positiongroup, QStringLiteral("Posizione"));
  row();
  ralabel_ = addstatic(panel_ralabel, QStringLiteral("AR"));
  ratext_ = addstatic(panel_ratext, QString());
  ratext_->setMinimumWidth(120);
  end();
  row();
  declabel_ = addstatic(panel_declabel, QStringLiteral("Dec"));
  dectext_ = addstatic(panel_dectext, QString());
  dectext_->setMinimumWidth(120);
  end();
  end();

  // The direction area: the cross of buttons, the reversals, the mode and the list of rates or steps.
  row();
  directionpad_ = new QWidget(this);
  QWidget* pad = directionpad_;
  pad->setObjectName(QStringLiteral("directionpad"));
  auto* grid = new QGridLayout(pad);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  const struct {
    int id;
    const char* text;
    int row, column;
    Tdirection direction;
  } directions[] = {{panel_north, "N", 0, 1, Tdirection::north},
                    {panel_east, "E", 1, 0, Tdirection::east},
                    {panel_west, "W", 1, 2, Tdirection::west},
                    {panel_south, "S", 2, 1, Tdirection::south}};
  for (std::size_t k = 0; k < std::size(directions); ++k) {
    const auto& d = directions[k];
    auto* b = new TButton2(QString::fromUtf8(d.text), pad);
    directionbuttons_[k] = b;
    b->setFixedSize(34, 26);
    grid->addWidget(b, d.row, d.column);
    bind(d.id, b);
    const Tdirection direction = d.direction;
    connect(b, &TButton2::pressedleft, this, [this, direction] { press(direction); });
    connect(b, &TButton2::releasedleft, this, [this, direction] { release(direction); });
  }
  currentbox()->addWidget(pad);
  column();
  flipnsbox_ = addcheck(panel_flipns, QStringLiteral("N <-> S"));
  flipewbox_ = addcheck(panel_flipew, QStringLiteral("E <-> W"));
  end();
  end();
  row();
  column();
  ratebutton_ = addradio(panel_rate, QStringLiteral("Velocit\u00E0"));
  stepbutton_ = addradio(panel_step, QStringLiteral("Passo"));
  end();
  ratelist_ = addlist(panel_ratelist);
  ratelist_->setMaximumHeight(70);
  end();

  lookattelescopebutton_ = addbutton(panel_lookattelescope, QStringLiteral("Guarda dove punta il telescopio"));
  stopbutton_ = addbutton(panel_stop, QStringLiteral("STOP"));
  gotocentrebutton_ = addbutton(panel_gotocentre, QStringLiteral("Punta centro schermo"));
  syncbutton_ = addbutton(panel_sync, QStringLiteral("Uguaglia coordinate"));
  alignbutton_ = addbutton(panel_align, QStringLiteral("Allineamento a due stelle"));
  settimebutton_ = addbutton(panel_settime, QStringLiteral("Data/ora PC->Telescopio"));
  gettimebutton_ = addbutton(panel_gettime, QStringLiteral("Data/ora Telescopio->PC"));
  setsitebutton_ = addbutton(panel_setsite, QStringLiteral("Sito PC->Telescopio"));
  getsitebutton_ = addbutton(panel_getsite, QStringLiteral("Sito Telescopio->PC"));
  row();
  closebutton_ = addbutton(panel_close, QStringLiteral("Chiudi"));
  closebutton_->setDefault(true);
  helpbutton_ = addbutton(panel_help, QStringLiteral("Aiuto"));
  end();
  QPushButton* close = closebutton_;
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  close->setDefault(true);

  // The panel keeps the size of what it shows: removed controls take their height with them. Its width stays
  // that of the whole panel (an empty item as wide as every control shown).
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  ensurePolished();
  const QMargins margins = layout()->contentsMargins();
  layout()->addItem(new QSpacerItem(layout()->sizeHint().width() - margins.left() - margins.right(), 0,
                                    QSizePolicy::Fixed, QSizePolicy::Fixed));

  // Either radio button of the mode group fills the list again; the reversals and the list are read.
  oncommand(ratebutton_, [this] { FillRateList(); });
  oncommand(stepbutton_, [this] { FillRateList(); });
  oncommand(flipnsbox_, [this] { ReadControls(); });
  oncommand(flipewbox_, [this] { ReadControls(); });
  onchange(ratelist_, [this] { ReadControls(); });
  oncommand(stopbutton_, [this] {
    if (mask_ & telescopecap_abort) post([](TTelescope& d) { d.Abort(); }, {}, true);
  });
  oncommand(gotocentrebutton_, [this] { CmGoToCentre(); });
  oncommand(lookattelescopebutton_, [this] { lookattelescope(); });
  oncommand(syncbutton_, [this] { CmSync(); });
  oncommand(settimebutton_, [this] { settime(); });
  oncommand(gettimebutton_, [this] { gettime(); });
  oncommand(setsitebutton_, [this] { setsite(); });
  oncommand(getsitebutton_, [this] { getsite(); });
  oncommand(alignbutton_, [this] { CmAlign(); });

  // The arrow keys act as the direction buttons wherever the focus is in the panel.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  installEventFilter(this);
}

void TLX200Window::post(std::function<void(TTelescope&)> work, std::function<void()> done, bool urgent) {
  if (!link_ || disconnected_) return;
  link_->post(std::move(work), done ? std::function<void()>([alive = alive_, done] {
                                 if (*alive) done();
                               })
                                    : std::function<void()>(),
              urgent);
}

bool TLX200Window::Connect() {
  QWidget* owner = parentWidget();
  // 1. The kind of mount.
  TTelescopeTypeDialog types(owner);
  if (types.Execute() != 1) {
    Destroy();
    return false;
  }
  // 2. Its driver.
  std::unique_ptr<TTelescope> driver = makedriver(telescopestate.telescopetype);
  if (!driver) {
    Destroy();
    return false;
  }
  // 3. Its port.
  readserialportpaths();
  std::string portname;
  const bool serial = driver->UsesSerialPort();
  if (serial) {
    if (telescopestate.comport == -1 && (selectcomport(owner) != 1 || telescopestate.comport == -1)) {
      Destroy();
      return false;
    }
    portname = "COM" + std::to_string(telescopestate.comport);
  }
  // 4. Open, on the link; the panel waits for the answer with its controls disabled.
  link_ = std::make_unique<Ttelescopelink>(std::move(driver), serial);
  link_->setnotify([this] {
    QMetaObject::invokeMethod(this, [this] {
      if (link_) link_->deliver();
    }, Qt::QueuedConnection);
  });
  for (QWidget* w : findChildren<QWidget*>())
    if (w != closebutton_ && w != helpbutton_) w->setEnabled(false);
  // Near the top left corner of the chart.
  if (auto* main = qobject_cast<QMainWindow*>(parentWidget()))
    move((main->centralWidget() ? main->centralWidget() : main)->mapToGlobal(QPoint(20, 28)));
  Create();
  struct Topen {
    int result = 0;
    int mask = 0;
    std::vector<std::string> rates;
  };
  auto r = std::make_shared<Topen>();
  post([r, portname](TTelescope& d) {
    r->result = d.Open(portname.c_str());
    if (r->result == 1) {
      r->mask = d.GetCapabilities();
      r->rates = d.GetRateNames();
    }
  }, [this, r] { opened(r->result, r->mask, r->rates); });
  return true;
}

void TLX200Window::opened(int result, int mask, const std::vector<std::string>& rates) {
  if (result != 1) {
    Destroy();
    if (result == 0) telescopenotice(nullptr, uistring(ui::telescopenotreachable), "");
    return;
  }
  connected_ = true;
  mask_ = mask;
  ratenames_ = rates;
  link_->setcapabilities(mask);
  // Only now may the rest of the program use the telescope.
  telescopestate.telescope = link_->makeproxy();
  for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(true);
  activateWindow();
  setFocus(Qt::OtherFocusReason);
  shape(mask);
  if (telescopeoptions.settimeonconnect) {
    // The chart clock follows the computer's clock.
    anim_use_clock = 1;
    anim_wait = 1.0;
    anim_step_text = "1 s";
    anim_mode = 0;
    animating = 1;
  }
  showposition();
  telescoperedraw();
  timer_.start();
}

void TLX200Window::shape(int mask) {
  const Tpanelshape s = panelshape(mask);
  for (QWidget* w : directionbuttons_) w->setVisible(s.directions);
  for (QWidget* w : std::initializer_list<QWidget*>{ratelist_, flipnsbox_, flipewbox_, ratebutton_, stepbutton_})
    w->setVisible(s.directions);
  directionpad_->setVisible(s.directions);
  if (s.directions) {
    ratebutton_->setVisible(s.rateradio);
    stepbutton_->setVisible(s.stepradio);
    setcheck(s.startinsteps ? stepbutton_ : ratebutton_, 1);
  }
  // Removed buttons are hidden and disabled (the alignment button only hidden); the mount's shape names the buttons
  // it keeps.
  const std::pair<QPushButton*, int> named[] = {
      {stopbutton_, panel_stop},           {gotocentrebutton_, panel_gotocentre},
      {syncbutton_, panel_sync},           {alignbutton_, panel_align},
      {settimebutton_, panel_settime},     {gettimebutton_, panel_gettime},
      {setsitebutton_, panel_setsite},     {getsitebutton_, panel_getsite},
      {lookattelescopebutton_, panel_lookattelescope}};
  for (const auto& [b, name] : named) {
    const bool kept = std::find(s.buttons.begin(), s.buttons.end(), name) != s.buttons.end();
    b->setVisible(kept);
    if (b != alignbutton_) b->setEnabled(kept);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{positiongroup_, ratext_, dectext_, ralabel_, declabel_}) {
    w->setVisible(s.position);
    w->setEnabled(s.position);
  }
  FillRateList();
  layout()->activate();
  adjustSize();
}

void TLX200Window::FillRateList() {
  QListWidget* list = ratelist_;
  {
    auto quiet = live.quiet();
    list->clear();
    if (checkstate(stepbutton_) == 1) {
      for (const char* t : steptexts()) list->addItem(QString::fromUtf8(t));
    } else {
      for (const std::string& n : ratenames_) list->addItem(qtext(n));
    }
    if (list->count() > 0) list->setCurrentRow(0);
  }
  ReadControls();
}

void TLX200Window::ReadControls() {
  moveselection_ = ratelist_->currentRow();
  if (checkstate(stepbutton_) == 1) moveselection_ += stepselection;
  flipns_ = checkstate(flipnsbox_) == 1;
  flipew_ = checkstate(flipewbox_) == 1;
}

void TLX200Window::press(Tdirection d, bool repeat) {
  if (!connected_) return;
  const Tmoveaction a = pressaction(d, moveselection_, mask_, flipns_, flipew_);
  if (a.kind == Tmoveaction::start) {
    // A key held down repeats its press: the motion has started already.
    if (!repeat) post([a](TTelescope& t) { runmoveaction(t, a); });
  } else if (a.kind == Tmoveaction::moveby) {
    // Each press and each repeat is one step; a step waits for the one before to have started, so that a
    // silent mount does not gather a queue of steps.
    if (stepsqueued_ > 1) return;
    ++stepsqueued_;
    post([a](TTelescope& t) { runmoveaction(t, a); }, [this] { --stepsqueued_; });
  }
}

void TLX200Window::release(Tdirection d, bool repeat) {
  if (!connected_ || repeat) return;
  const Tmoveaction a = releaseaction(d, mask_, flipns_, flipew_);
  if (a.kind == Tmoveaction::stop) post([a](TTelescope& t) { runmoveaction(t, a); });
}

bool TLX200Window::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    Tdirection d;
    switch (key->key()) {
      case Qt::Key_Up: d = Tdirection::north; break;
      case Qt::Key_Down: d = Tdirection::south; break;
      case Qt::Key_Left: d = Tdirection::east; break;   // left is east, as on the buttons
      case Qt::Key_Right: d = Tdirection::west; break;
      default: return THelpDialog::eventFilter(object, event);
    }
    if (event->type() == QEvent::KeyPress)
      press(d, key->isAutoRepeat());
    else
      release(d, key->isAutoRepeat());
    return true;
  }
  return THelpDialog::eventFilter(object, event);
}

void TLX200Window::EvTimer() {
  // 1. The position: read on the link when the mask has 0x1 (one read at a time); else the last target.
  if (mask_ & telescopecap_position) {
    if (!pollpending_) {
      pollpending_ = true;
      struct Tposition {
        double ra, dec;
        bool ok = false;
      };
      // A driver may answer true without writing (a passing server error): the position stays.
      auto p = std::make_shared<Tposition>(Tposition{telescopestate.telescopera, telescopestate.telescopedec});
      post([p](TTelescope& d) { p->ok = d.GetPosition(&p->ra, &p->dec); },
           [this, p] {
             pollpending_ = false;
             if (!p->ok) {
               linkfailed();
               return;
             }
             telescopestate.telescopera = p->ra;
             telescopestate.telescopedec = p->dec;
             showposition();
             telescoperedraw();
           });
    }
  } else {
    showposition();
  }
  // 2. The view follows the telescope.
  if (telescopeoptions.keepcentred) chartwindow().centredate(telescopestate.telescopera, telescopestate.telescopedec);
  // 3. The chart and its marker.
  telescoperedraw();
}

void TLX200Window::showposition() {
  ratext_->setText(qtext(formatangle(telescopestate.telescopera, anglehours, 0)));
  dectext_->setText(qtext(formatangle(telescopestate.telescopedec, angledegrees, 0)));
}

void TLX200Window::linkfailed() {
  Destroy();
  telescopenotice(nullptr, uistring(ui::telescopelinkerror), "");
}

void TLX200Window::CmGoToCentre() {
  double ra = 0, dec = 0;
  chartcentre(ra, dec);
  GoTo(ra, dec);
}

void TLX200Window::CmSync() {
  double ra = 0, dec = 0;
  chartcentre(ra, dec);
  Sync(ra, dec);
}

bool TLX200Window::GoTo(double ra, double dec) {
  if (!connected_ || !(mask_ & telescopecap_goto)) return false;
  // The hourglass until the mount has answered.
  auto wait = std::make_shared<TWaitCursor>();
  auto ok = std::make_shared<bool>(false);
  post([ok, ra, dec](TTelescope& d) { *ok = d.GoTo(ra, dec); },
       [this, ok, ra, dec, wait]() mutable {
         wait.reset();
         if (!*ok) {
           linkfailed();
           return;
         }
         // A driver that cannot read its position shows its last target.
         if (!(mask_ & telescopecap_position)) {
           telescopestate.telescopera = ra;
           telescopestate.telescopedec = dec;
           showposition();
           telescoperedraw();
         }
       });
  return true;
}

bool TLX200Window::Sync(double ra, double dec) {
  if (!connected_ || !(mask_ & telescopecap_sync)) return false;
  auto ok = std::make_shared<bool>(false);
  post([ok, ra, dec](TTelescope& d) { *ok = d.Sync(ra, dec); }, [this, ok] {
    if (!*ok) linkfailed();
  });
  return true;
}

void TLX200Window::lookattelescope() {
  chartwindow().centredate(telescopestate.telescopera, telescopestate.telescopedec);
  telescoperedraw();
}

void TLX200Window::settime() {
  if (!(mask_ & telescopecap_setdatetime)) return;
  if (!telescopeaskyes(this, uistring(ui::telescopesettimequestion), uistring(ui::warningcaption))) return;
  // The mount keeps universal time; the chart's clock is TT.
  const double jdut = tttout(currentjd);
  post([jdut](TTelescope& d) { d.SetDateTime(jdut); });
}

void TLX200Window::gettime() {
  if (!(mask_ & telescopecap_getdatetime)) return;
  if (!telescopeaskyes(this, uistring(ui::telescopegettimequestion), uistring(ui::warningcaption))) return;
  struct Tdate {
    double jd = 0;
    bool ok = false;
  };
  auto r = std::make_shared<Tdate>();
  post([r](TTelescope& d) { r->ok = d.GetDateTime(&r->jd); }, [r] {
    if (!r->ok) return;
    currentjd = uttott(r->jd);
    telescoperedraw();
  });
}

void TLX200Window::setsite() {
  if (!(mask_ & telescopecap_setsite)) return;
  if (!telescopeaskyes(this, uistring(ui::telescopesetsitequestion), uistring(ui::warningcaption))) return;
  const double lat = observer_latitude, lon = observer_longitude, height = observer_height;
  post([lat, lon, height](TTelescope& d) { d.SetSite(lat, lon, height); });
}

void TLX200Window::getsite() {
  if (!(mask_ & telescopecap_getsite)) return;
  if (!telescopeaskyes(this, uistring(ui::telescopegetsitequestion), uistring(ui::warningcaption))) return;
  struct Tsite {
    double lat = 0, lon = 0, height = 0;
    bool ok = false;
  };
  auto r = std::make_shared<Tsite>();
  post([r](TTelescope& d) { r->ok = d.GetSite(&r->lat, &r->lon, &r->height); }, [r] {
    if (!r->ok) return;
    observer_latitude = r->lat;
    observer_longitude = r->lon;
    observer_height = r->height;
    site_changed = 1;
    makesiteuserdefined();
    observer_body = 3;  // the Earth
    telescoperedraw();
  });
}

void TLX200Window::CmAlign() {
  if (!(mask_ & telescopecap_alignment)) return;
  // From the event loop, not from inside the button's click: the panel may close while the flow waits.
  QTimer::singleShot(0, this, [self = QPointer<TLX200Window>(this)] {
    if (self) runtwostaralignment(self);
  });
}

void TLX200Window::command(int id) {
  // "Chiudi" and the close box end the connection; the panel always closes with 2.
  if (id == panel_close || id == idcancel) {
    Destroy();
    return;
  }
  THelpDialog::command(id);
}

void TLX200Window::closeEvent(QCloseEvent* event) {
  // The close box: the connection ends and the window goes (it deletes itself on close).
  Disconnect();
  destroying_ = true;
  event->accept();
}

void TLX200Window::Disconnect() {
  timer_.stop();
  if (disconnected_) return;
  disconnected_ = true;
  connected_ = false;
  if (link_) link_->finish((mask_ & telescopecap_close) != 0);
  telescopestate.telescope.reset();
  telescopestate.comport = -1;
  telescopestate.telescopetype = -1;
  // The marker goes.
  telescoperedraw();
}

void TLX200Window::Destroy() {
  Disconnect();
  if (destroying_) return;
  destroying_ = true;
  setResult(idcancel);
  hide();
  deleteLater();
}

// ---- The command ---------------------------------------------------------------------------------------------------

void opentelescopecontrol(QWidget* mainwindow) {
  // A panel already open ends its connection first; the next starts from the type dialog.
  if (telescopewindow) {
    TLX200Window* old = telescopewindow;
    telescopewindow = nullptr;
    old->Destroy();
  }
  auto* panel = new TLX200Window(mainwindow);
  telescopewindow = panel;
  panel->Connect();
}

bool sendtelescopegoto(double ra, double dec) { return telescopewindow && telescopewindow->GoTo(ra, dec); }

bool sendtelescopesync(double ra, double dec) { return telescopewindow && telescopewindow->Sync(ra, dec); }

bool telescopemarkerposition(double& ra, double& dec) {
  if (telescopestate.telescopetype < 0) return false;
  ra = telescopestate.telescopera;
  dec = telescopestate.telescopedec;
  return true;
}

namespace {
class Tpanelmarker final : public Ttelescopesource {
 public:
  bool position(double& rightascension, double& declination) override {
    return telescopemarkerposition(rightascension, declination);
  }
};
}  // namespace

Ttelescopesource& telescopemarker() {
  static Tpanelmarker marker;
  return marker;
}

void installtelescopewindows() {
  static bool done = false;
  if (done) return;
  done = true;
  // The chart's telescope marker, from the panel's state.
  painterclients.telescope = &telescopemarker();
  installascomwindows();
  // The connection ends with the program: the port is closed before the process goes.
  if (auto* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
      if (telescopewindow) telescopewindow->Disconnect();
      waitforretiredlinks();
    });
  }
}
