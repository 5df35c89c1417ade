#include "telescope/windows/errorwindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/base/uistrings.h"
#include "widgets/uitext.h"
#include "telescope/chooser.h"
#include "telescope/com.h"
#include "telescope/windows/host.h"
#include "telescope/windows/panel.h"
#include "widgets/windowservices.h"

// ---- The window -------------------------------------------------------------------------------------------------

TASCOMErrorWindow::TASCOMErrorWindow(QWidget* owner, TASCOMErrorLog* log) : QWidget(owner, Qt::Window), log_(log) {
  setAttribute(Qt::WA_DeleteOnClose);
  // It shows itself beside the user's work without taking the focus.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(QString());
  setAutoFillBackground(true);  // the button face of the palette
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(margin, margin, margin, margin);
  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName(QStringLiteral("101"));
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_->setFrameShape(QFrame::StyledPanel);
  edit_->setFrameShadow(QFrame::Sunken);
  edit_->installEventFilter(this);
  box->addWidget(edit_);
  resize(initialwidth, initialheight);
}

void TASCOMErrorWindow::AppendMessage(const std::string& line) {
  // At the end of the text, where the caret stays unless the user moves it; the view follows.
  QTextCursor c = edit_->textCursor();
  c.movePosition(QTextCursor::End);
  edit_->setTextCursor(c);
  edit_->insertPlainText(fromcp1252(line) + QLatin1Char('\n'));
  edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}

std::vector<std::string> TASCOMErrorWindow::lines() const {
  std::vector<std::string> out;
  for (const QString& l : edit_->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out.push_back(tocp1252(l));
  return out;
}

void TASCOMErrorWindow::closeEvent(QCloseEvent* event) {
  // The focus goes back to the owner; the lines go with the window.
  if (QWidget* owner = parentWidget()) owner->activateWindow();
  if (log_) log_->Close();  // the next report repeats its line into the new window
  event->accept();
}

bool TASCOMErrorWindow::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QWidget::eventFilter(object, event);
}

// ---- The log ----------------------------------------------------------------------------------------------------

Tascomerrorwindowlog::~Tascomerrorwindowlog() {
  if (window_) {
    window_->ForgetLog();
    delete window_.data();
  }
}

void Tascomerrorwindowlog::ShowErrorWindow() {
  if (window_) return;  // already open: neither raised nor activated
  window_ = new TASCOMErrorWindow(windowservices.mainwindow, this);
  window_->show();
}

void Tascomerrorwindowlog::show(const std::string& line) {
  ShowErrorWindow();
  window_->AppendMessage(line);
}

// ---- Installation -------------------------------------------------------------------------------------------------

void installascomwindows() {
  setascomerrorlogfactory([] { return std::make_unique<Tascomerrorwindowlog>(); });
  // The driver chooser: the registered telescope drivers by name.
  setchooserhook([](const std::u16string& current) {
    const std::vector<com::Tclassentry> drivers = com::registeredclasses("Telescope");
    std::vector<std::string> names;
    int index = 0;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
      names.push_back(drivers[i].name);
      if (com::sameidentifier(drivers[i].progid, current)) index = static_cast<int>(i);
    }
    // Asked by the telescope panel that opens the connection (the main window's when there is none).
    QWidget* asking = telescopewindow.data();
    if (!windowservices.chooseitem(asking, uistring(ui::ascomchoosercaption), uistring(ui::ascomchooserprompt), names,
                                   index))
      return chosen(std::u16string());
    return chosen(drivers[static_cast<std::size_t>(index)].progid);
  });
}
