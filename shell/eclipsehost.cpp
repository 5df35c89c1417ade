// The program window as the eclipse windows' host.
#include "shell/eclipsehost.h"

#include <QAbstractPrintDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "eclipses/windows/eclipsehost.h"
#include "widgets/picturewindows.h"
#include "shell/printcanvas.h"
#include "shell/printing.h"
#include "shell/undo.h"
#include "widgets/helpdialog.h"

namespace {

class Tprogrameclipsehost final : public Teclipsehost {
 public:
  int execute(THelpDialog& dialog) override { return dialog.Execute(); }

  void undosnapshot() override { ::undosnapshot(); }

  std::unique_ptr<ChartCanvas> canvas(QPainter& painter) override {
    return std::make_unique<TPainterCanvas>(painter, false);
  }

  void print(QWidget* owner, const QString& title, QSize size, const std::function<void(ChartCanvas&)>& draw) override {
    QPrinter& printer = programprinter();
    QPrintDialog dialog(&printer, owner);
    // One page, no page range.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setMinMax(1, 1);
    if (dialog.exec() != QDialog::Accepted) return;
    printer.setDocName(title);
    printer.setFromTo(0, 0);
    QPainter painter;
    if (!painter.begin(&printer)) return;
    drawpicturepage(painter, QSize(printer.width(), printer.height()), size, draw);
    painter.end();
  }
};

}  // namespace

Teclipsehost& programeclipsehost() {
  static Tprogrameclipsehost host;
  return host;
}

void drawpicturepage(QPainter& painter, QSize page, QSize picture, const std::function<void(ChartCanvas&)>& draw) {
  const QSize fitted = fitpicture(page, picture);
  if (fitted.isEmpty() || picture.isEmpty()) return;
  painter.save();
  painter.scale(static_cast<double>(fitted.width()) / picture.width(),
                static_cast<double>(fitted.height()) / picture.height());
  painter.setClipRect(QRect(QPoint(0, 0), picture));
  TPainterCanvas canvas(painter, false);
  draw(canvas);
  painter.restore();
}
