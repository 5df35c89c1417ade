// Printing, print preview and vector export.
#include "shell/printing.h"

#include <QAbstractPrintDialog>
#include <QBuffer>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QScreen>
#include <QPrinter>
#include <QSvgGenerator>

#include <cstdio>
#include <memory>

#include "chart/view/commandids.h"
#include "chart/frame/painter.h"
#include "chart/startup/loader.h"
#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"
#include "shell/chartservices.h"
#include "shell/nightvision.h"
#include "shell/printcanvas.h"
#include "shell/printlegend.h"
#include "widgets/windowservices.h"
#include "shell/skyview.h"

namespace {

// The file dialog of the vector export (the Windows program had no such texts: its metafile dialog named itself).
constexpr const char* vectortitle = "Esporta la mappa in PDF o SVG";
constexpr const char* vectorfilters = "File PDF|*.pdf|File SVG|*.svg|";
constexpr int vectorresolution = 600;             // PDF pages are laid out at this many dots per inch
constexpr int svgresolution = 254;                // one SVG unit per 0.1 mm

Tprintlayout lastlayout;

QString qtext(const std::string& cp1252) { return QString::fromStdString(platform::cp1252toutf8(cp1252)); }

// The chart data, loaded when they are not (the print path may run before the first frame).
bool chartready() {
  return chartdata_loaded || loadchartdata() == 0;
}

// After a page the sky view takes its own buffer back and redraws.
void giveviewback() {
  resize_pending = 1;
  invalidateview();
}

}  // namespace

int muldiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b, d = c;
  if (d < 0) p = -p, d = -d;
  return static_cast<int>(p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d));
}

Tprintlayout printlayout(int horzres, int vertres, int dpix, int dpiy) {
  Tprintlayout l;
  if (horzres <= 0 || vertres <= 0 || dpix <= 0 || dpiy <= 0) return l;
  l.width = muldiv(horzres, 254, dpix);
  l.height = muldiv(vertres, 254, dpiy);
  l.chartwidth = l.width;
  l.chartheight = l.height;
  if (l.width <= l.height) {
    if (l.width >= legendminimumlength) {
      l.legend = l.below = true;
    } else if (l.height >= legendminimumlength) {
      l.legend = true;
    }
  } else if (l.width >= legendminimumlength) {
    l.legend = true;
  }
  if (l.legend) (l.below ? l.chartheight : l.chartwidth) -= legenddepth;
  return l;
}

const Tprintlayout& lastprintlayout() { return lastlayout; }

bool drawprintpage(QPainter& painter, int horzres, int vertres, int dpix, int dpiy, bool grey, bool metafile) {
  const Tprintlayout l = printlayout(horzres, vertres, dpix, dpiy);
  lastlayout = l;
  if (l.chartwidth < 2 || l.chartheight < 2 || l.chartwidth > maxframebufferside || l.chartheight > maxframebufferside)
    return false;
  if (!chartready()) return false;
  // The chart's geometry comes from the buffer's size; its pixels stay untouched in print mode.
  if (setbackbuffersize(l.chartwidth, l.chartheight) != 0) {
    giveviewback();
    return false;
  }
  painter.save();
  painter.setWindow(0, 0, l.width, l.height);
  painter.setViewport(0, 0, horzres, vertres);
  {
    TPainterCanvas canvas(painter, metafile);
    const std::uint8_t wasgrey = painterstate.printgrey;
    painterstate.printgrey = grey ? 1 : 0;
    printmode = 1;
    // Nothing of the chart goes past its area: not into the legend's strip, nor past the ground to the edge.
    painter.save();
    painter.setClipRect(0, 0, l.chartwidth, l.chartheight, Qt::IntersectClip);
    paintsky(&canvas);
    canvas.clip({});  // a limit the chart left set is lifted within the chart's own
    printgridkey(canvas, l.chartwidth, l.chartheight);
    painter.restore();
    if (l.legend) printlegend(canvas, l.chartwidth, l.chartheight, l.below);
    printmode = 0;
    painterstate.printgrey = wasgrey;
  }
  painter.restore();
  giveviewback();
  return true;
}

int writevectorfile(const std::string& path, Tvectorformat format, const QPageLayout& page) {
  // Drawn into memory, then saved whole through the program's writer (replacefile).
  QByteArray bytes;
  QBuffer file(&bytes);
  if (!file.open(QIODevice::WriteOnly)) return -1;
  bool drawn = false;
  if (format == Tvectorformat::pdf) {
    QPdfWriter writer(&file);
    writer.setResolution(vectorresolution);
    writer.setPageLayout(page);
    writer.setCreator(QStringLiteral("Quilmar"));
    writer.setTitle(qtext(uistring(ui::printdocumentname)));
    QPainter painter;
    if (painter.begin(&writer)) {
      drawn = drawprintpage(painter, writer.width(), writer.height(), writer.logicalDpiX(), writer.logicalDpiY(), false,
                            true);
      drawn = painter.end() && drawn;
    }
  } else {
    // The printable part of the page, one unit per 0.1 mm.
    const QRectF mm = page.paintRect(QPageLayout::Millimeter);
    const int w = static_cast<int>(mm.width() * 10.0 + 0.5), h = static_cast<int>(mm.height() * 10.0 + 0.5);
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setResolution(svgresolution);
    generator.setSize(QSize(w, h));
    generator.setViewBox(QRect(0, 0, w, h));
    generator.setTitle(qtext(uistring(ui::printdocumentname)));
    generator.setDescription(QStringLiteral("Quilmar"));
    QPainter painter;
    if (painter.begin(&generator)) {
      drawn = drawprintpage(painter, w, h, svgresolution, svgresolution, false, true);
      drawn = painter.end() && drawn;
    }
  }
  file.close();
  if (!drawn) return -1;
  return replacefile(path, [&](std::FILE* f) {
    return bytes.isEmpty() || std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), f) ==
                                  static_cast<std::size_t>(bytes.size());
  });
}

// ---- Commands -----------------------------------------------------------------------------------------------

QPrinter& programprinter() {
  static std::unique_ptr<QPrinter> printer;
  if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer;
}

void printchart(QWidget* window) {
  QPrinter& printer = programprinter();
  QPrintDialog dialog(&printer, window);
  // One page, no page range.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setMinMax(1, 1);
  if (dialog.exec() != QDialog::Accepted) return;
  printer.setDocName(qtext(uistring(ui::printdocumentname)));
  printer.setFromTo(0, 0);
  QPainter painter;
  if (!painter.begin(&printer)) {
    giveviewback();
    return;
  }
  const bool drawn = drawprintpage(painter, printer.width(), printer.height(), printer.logicalDpiX(),
                                   printer.logicalDpiY(), printer.colorMode() == QPrinter::GrayScale, false);
  if (!drawn) printer.abort();
  painter.end();
  if (!drawn && chartdata_loaded) shownotice(uistring(ui::outofmemory));
}

QImage previewpage(const QPrinter& printer, int dpi) {
  const int w = muldiv(printer.width(), dpi, printer.logicalDpiX());
  const int h = muldiv(printer.height(), dpi, printer.logicalDpiY());
  if (w < 2 || h < 2 || w > maxframebufferside || h > maxframebufferside) return {};
  QImage page(w, h, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  const bool drawn = drawprintpage(painter, w, h, dpi, dpi, printer.colorMode() == QPrinter::GrayScale, false);
  painter.end();
  return drawn ? page : QImage();
}

QRect previewpagerect(int clientwidth, int clientheight, int pagewidth, int pageheight) {
  int w = clientwidth - 10, h = clientheight - 10;
  if (w <= 0 || h <= 0 || pagewidth <= 0 || pageheight <= 0) return {};
  // One side shrinks so that w : h = page width : page height (integer division).
  if (static_cast<long long>(w) * pageheight > static_cast<long long>(h) * pagewidth)
    w = static_cast<int>(static_cast<long long>(h) * pagewidth / pageheight);
  else
    h = static_cast<int>(static_cast<long long>(w) * pageheight / pagewidth);
  return {(clientwidth - w) / 2, (clientheight - h) / 2, w, h};
}

namespace {

// The preview window: the page centred on the workspace colour, with the page's proportions, as large as the
// window allows less 5 pixels on each side.
class TPrintPreview : public QDialog {
 public:
  TPrintPreview(QWidget* parent, QImage page, QSize device) : QDialog(parent), page_(std::move(page)), device_(device) {
    setObjectName(QStringLiteral("printpreview"));
    setWindowTitle(qtext(uistring(ui::printpreviewtitle)));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A first size: most of the screen's height, in the page's proportions.
    int height = 700;
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
      height = screen->availableGeometry().height() * 4 / 5;
    const int width =
        device_.height() > 0 ? static_cast<int>(static_cast<long long>(height) * device_.width() / device_.height()) : height;
    resize(width + 10, height + 10);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QRect target = previewpagerect(width(), height(), device_.width(), device_.height());
    if (target.isEmpty()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, page_);
  }

 private:
  QImage page_;
  QSize device_;
};

}  // namespace

void previewchart(QWidget* window) {
  QPrinter& printer = programprinter();
  if (!printer.isValid()) {
    // No printer to lay the page out on: the print dialog lets the user choose one.
    QPrintDialog dialog(&printer, window);
    dialog.exec();
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const QImage page = previewpage(printer, previewresolution);
  QGuiApplication::restoreOverrideCursor();
  if (page.isNull()) {
    giveviewback();
    if (chartdata_loaded) shownotice(uistring(ui::outofmemory));
    return;
  }
  // In night vision the paper too is shown in red, through the window's ramp.
  QImage shown = page;
  if (nightvisionstate.nightvision) {
    for (int y = 0; y < shown.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb c = line[x];
        line[x] = throughramp(qRgb((qRed(c) + 2 * qGreen(c) + qBlue(c)) / 4, 0, 0));
      }
    }
  }
  TPrintPreview preview(window, shown, QSize(printer.width(), printer.height()));
  // The sky view does not paint while the preview is open.
  skyviewstate.paintbusy = true;
  preview.exec();
  skyviewstate.paintbusy = false;
  giveviewback();
}

int printersetup(QWidget* window) {
  QPageSetupDialog setup(&programprinter(), window);
  return setup.exec() == QDialog::Accepted ? 1 : 2;
}

void exportvector(QWidget* window) {
  QPrinter& printer = programprinter();
  QPageSetupDialog setup(&printer, window);
  if (setup.exec() != QDialog::Accepted) return;
  Tfilerequest request;
  request.title = vectortitle;
  request.filters = vectorfilters;
  request.defaultextension = "pdf";
  request.folder = windowservices.savefolder();
  Tfilechoice choice;
  if (!windowservices.choosefile(window, request, choice)) return;
  windowservices.setsavedir(choice.path);
  const bool svg = choice.filterindex == 2 || QString::fromStdString(choice.path).endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const int written = writevectorfile(choice.path, svg ? Tvectorformat::svg : Tvectorformat::pdf, printer.pageLayout());
  QGuiApplication::restoreOverrideCursor();
  if (untoldsavefailure(written)) shownotice(uistring(ui::printcannotcreate));
}
