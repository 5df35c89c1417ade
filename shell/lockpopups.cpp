// The lock and track placement popups (see shell/lockpopups.h).
#include "shell/lockpopups.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "chart/view/commandids.h"
#include "shell/skyview.h"

namespace {

QPointer<QDialog> popup;

class TPickPopup : public QDialog {
 public:
  TPickPopup(QWidget* owner, const QString& caption, const QString& text) : QDialog(owner, Qt::Tool) {
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), this);
    cancel->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // However it closes, the pick ends with it.
    connect(this, &QDialog::finished, this, [] { pickmode = 0; });
    move(owner ? owner->mapToGlobal(QPoint(40, 56)) : QPoint(40, 56));
  }
};

}  // namespace

void openpickpopup(int mode, QWidget* owner) {
  if (pickmode != 0 || (mode != 1 && mode != 2)) return;
  closepickpopup();
  if (mode == 1)
    popup = new TPickPopup(owner, QStringLiteral("Segui oggetto"),
                           QString::fromUtf8("Cliccare sull'oggetto che dovrà essere mantenuto al centro del campo di vista"));
  else
    popup = new TPickPopup(owner, QStringLiteral("Traccia oggetto"),
                           QStringLiteral("Cliccare sull'oggetto di cui si desidera calcolare la traccia"));
  // F1 opens the page of the command that asks for the click.
  popup->setProperty("contextid", commandid(mode == 1 ? Tcommand::lockobject : Tcommand::trackobject));
  pickmode = mode;
  popup->show();
}

void closepickpopup() {
  if (popup) {
    QDialog* p = popup;
    popup = nullptr;
    p->close();  // deletes itself
  }
  pickmode = 0;
}

QWidget* pickpopup() { return popup; }
