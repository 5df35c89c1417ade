#include "widgets/progress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QTimerEvent>
#include <QWindow>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>


namespace {

// The controls' ids (their names for tests and help pages).
constexpr int idprompt = 130, idgauge = 101;

// Holds back, while the dialog handles its events, the events that would run other parts of the program:
// timers and repaint requests of every object outside the dialog. They are posted again afterwards, one per
// receiver and kind, and are delivered once the computation has returned.
class Tholdback : public QObject {
 public:
  explicit Tholdback(QWidget* dialog) : dialog(dialog) {}

  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    const bool heldkind = type == QEvent::Timer || type == QEvent::UpdateRequest;
    if (!heldkind || inside(receiver)) return false;
    const int detail = type == QEvent::Timer ? static_cast<QTimerEvent*>(event)->timerId() : 0;
    const auto key = std::make_tuple(receiver, static_cast<int>(type), detail);
    if (seen.insert(key).second) held.push_back({receiver, type, detail});
    return true;
  }

  // Posts the held events again.
  void release() {
    for (const auto& h : held) {
      if (h.receiver.isNull()) continue;
      QEvent* again = h.type == QEvent::Timer ? new QTimerEvent(h.detail) : new QEvent(QEvent::UpdateRequest);
      QCoreApplication::postEvent(h.receiver.data(), again);
    }
    held.clear();
    seen.clear();
  }

 private:
  bool inside(QObject* receiver) const {
    if (auto* window = qobject_cast<QWindow*>(receiver)) return window == dialog->windowHandle();
    for (QObject* o = receiver; o != nullptr; o = o->parent())
      if (o == dialog) return true;
    return false;
  }

  struct Theld {
    QPointer<QObject> receiver;
    QEvent::Type type;
    int detail;
  };
  QWidget* dialog;
  std::vector<Theld> held;
  std::set<std::tuple<QObject*, int, int>> seen;
};

}  // namespace

void pumpdialogevents(QWidget* dialog) {
  Tholdback holdback(dialog);
  qApp->installEventFilter(&holdback);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  qApp->removeEventFilter(&holdback);
  holdback.release();
}

TProgressWithAbort::TProgressWithAbort(QWidget* parent)
    : TProgressWithAbort(parent, 4078, QStringLiteral("Calcolo eclissi"), QStringLiteral("Calcolo eclissi in corso")) {}

TProgressWithAbort::TProgressWithAbort(QWidget* parent, int resourceid, const QString& caption, const QString& text)
    : THelpDialog(parent, resourceid) {
  setWindowTitle(caption);
  addstatic(idprompt, text);
  gauge = new QProgressBar(this);
  gauge->setRange(0, 100);
  gauge->setFormat(QStringLiteral("%p%"));
  gauge->setTextVisible(true);
  addcontrol(idgauge, gauge);
  row();
  stretch();
  addbutton(idcancel, QStringLiteral("Annulla"));
  stretch();
  end();
  setWindowModality(Qt::ApplicationModal);
  Create();
  gauge->setValue(0);
}

TProgressWithAbort::~TProgressWithAbort() = default;

int TProgressWithAbort::percent() const { return gauge->value(); }

bool TProgressWithAbort::SetPercent(float fraction) {
  const float scaled = fraction * 100.0f;
  const int value = std::isfinite(scaled) ? static_cast<int>(std::fmax(0.0f, std::fmin(100.0f, scaled))) : 0;
  gauge->setValue(value);
  if (isVisible()) pumpdialogevents(this);
  return !isVisible();
}
