// The tools' windows in the program (see shell/toolsservices.h).
#include "shell/toolsservices.h"

#include <QColorDialog>
#include <QInputDialog>

#include "chart/frame/painter.h"
#include "platform/platform.h"
#include "settings/windows/advanceddialog.h"
#include "shell/mainframe.h"
#include "shell/pointing.h"
#include "shell/preferences.h"
#include "shell/prompter.h"
#include "shell/skyview.h"
#include "shell/filechooser.h"
#include "tools/windows/minorbodywindows.h"
#include "tools/windows/objectinfowindow.h"
#include "tools/windows/toolshooks.h"

namespace {

Tbuttons buttonsof(Ttoolsbuttons b) {
  switch (b) {
    case Ttoolsbuttons::yesno: return Tbuttons::yesno;
    case Ttoolsbuttons::yesnocancel: return Tbuttons::yesnocancel;
    default: return Tbuttons::ok;
  }
}

Ttoolsanswer answerof(Tanswer a) {
  switch (a) {
    case Tanswer::yes: return Ttoolsanswer::yes;
    case Tanswer::no: return Ttoolsanswer::no;
    case Tanswer::ok: return Ttoolsanswer::ok;
    default: return Ttoolsanswer::cancel;
  }
}

}  // namespace

void installtoolsservices() {
  toolshooks.centre = [](const Tfound& found) { return centreonfound(found); };
  toolshooks.ask = [](QWidget* owner, const std::string& text, const std::string& caption, Ttoolsbuttons buttons) {
    // A notice without a caption is the program's plain notice ("Messaggio").
    if (caption.empty() && buttons == Ttoolsbuttons::ok) return answerof(shownotice(text));
    return answerof(currentprompter().ask(Tquestion{text, caption, buttonsof(buttons)}, owner));
  };
  toolshooks.asktext = [](QWidget* owner, const std::string& title, const std::string& prompt, std::string& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(owner, QString::fromStdString(platform::cp1252toutf8(title)),
                                                 QString::fromStdString(platform::cp1252toutf8(prompt)),
                                                 QLineEdit::Normal, QString(), &ok);
    if (!ok) return false;
    text = platform::utf8tocp1252(answer.toStdString());
    return true;
  };
  toolshooks.choosecolour = [](QWidget* owner, QColor& colour) {
    const QColor chosen = QColorDialog::getColor(colour, owner);
    if (!chosen.isValid()) return false;
    colour = chosen;
    return true;
  };
  // The asteroid and comet databases: the program's file dialog, opening in the default save folder.
  minorbodywindowhooks.choosefile = [](QWidget* owner, bool save, const std::string& title, const std::string& filters,
                                       const std::string& extension, std::string& path) {
    return choosesavefolderfile(owner, save, title, filters, extension, path);
  };
  toolshooks.closeaftergoto = [] { return preferences.closeinfo != 0; };
  toolshooks.closeaftersync = [] { return advancedconfigstate.closeinfoaftersync != 0; };
}

void refreshtoolwindowsafterframe() {
  // Never inside the paint: the windows read the chart's clock after the frame.
  if (!openobjectdialogs().empty()) afterframe(refreshobjectdialogs);
}
