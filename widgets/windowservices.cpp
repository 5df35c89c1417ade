// The window services (see widgets/windowservices.h).
#include "widgets/windowservices.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/platform.h"
#include "widgets/progress.h"

Twindowservices windowservices;
bool paintinprogress = false;

namespace {

QString qtext(const std::string& cp1252) { return QString::fromStdString(platform::cp1252toutf8(cp1252)); }

Tanswer escapeanswer(Tbuttons buttons) {
  switch (buttons) {
    case Tbuttons::ok: return Tanswer::ok;
    case Tbuttons::yesno: return Tanswer::no;
    default: return Tanswer::cancel;
  }
}

// "File JPEG (*.jpg *.jpeg)" for the Qt dialog.
QString qtfilter(const std::pair<std::string, std::string>& filter) {
  QString patterns = qtext(filter.second);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return qtext(filter.first) + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

QColor fromcolorref(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
std::uint32_t tocolorref(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}

// The width a window needs for its title in the title bar beside the bar's icon and buttons: the title in the
// bold face most window systems draw it in, and 130 pixels for the rest (a title bar with an icon and three
// buttons takes up to 115 pixels beside its title). A narrower window has its title cut ("Fuso orari...modificato",
// "Esporta l...DF o SVG").
int titlebarwidth(const QWidget& window) {
  QFont bold = window.font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + 130;
}

// The file chooser's list with its sizes and dates in Italian ("17/12/26, 10:00", "1,5 MiB"): Qt's file model
// writes them in the system's locale ("17 Dec 2026"), which the program leaves as it finds it.
class Titalianfilelist : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    if (index.column() == sizecolumn && !files->isDir(source)) return italian.formattedDataSize(files->size(source));
    if (index.column() == datecolumn) return italian.toString(files->lastModified(source), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }
  static constexpr int sizecolumn = 1, datecolumn = 3;  // the file model's columns: name, size, type, date
};

}  // namespace

// ---- The program's answerer ---------------------------------------------------------------------------------------

Tanswer Tanswerer::ask(const Tquestion& question, QWidget* parent) {
  // The splash window owns a box only for the window system (kept above it, modal): as a widget child the box
  // would be destroyed with the splash under the code that waits for its answer (the first chart frame ends the
  // splash, and it can be painted from inside the box's event loop); closing the splash hands such boxes to the
  // main window. The box is on the heap and watched all the same: one that goes away unanswered gives the Esc
  // answer.
  const bool splashowned = parent != nullptr && parent == windowservices.startupwindow.data();
  QPointer<QMessageBox> owned = new QMessageBox(splashowned ? nullptr : parent);
  QMessageBox& box = *owned;
  if (splashowned) {
    box.setWindowModality(Qt::ApplicationModal);
    // Above the splash window, which stays on top of every window: the question would open hidden under it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.winId();  // the native window, so that it can be given its owner
    if (QWindow* window = box.windowHandle()) window->setTransientParent(parent->windowHandle());
  }
  box.setWindowTitle(qtext(question.caption));
  box.setText(qtext(question.text));
  box.setIcon(question.buttons == Tbuttons::ok ? QMessageBox::Information : QMessageBox::Question);
  // A short text makes a box narrower than its title: a spacer across the box's grid holds it wide enough (the
  // box sizes itself from its layout, whatever minimum width it is given).
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(titlebarwidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
  // Italian button texts, as the rest of the interface.
  struct Tbutton {
    Tanswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
  };
  std::vector<Tbutton> buttons;
  switch (question.buttons) {
    case Tbuttons::ok: buttons = {{Tanswer::ok, "OK", QMessageBox::AcceptRole}}; break;
    case Tbuttons::okcancel:
      buttons = {{Tanswer::ok, "OK", QMessageBox::AcceptRole}, {Tanswer::cancel, "Annulla", QMessageBox::RejectRole}};
      break;
    case Tbuttons::yesno:
      buttons = {{Tanswer::yes, "S\xC3\xAC", QMessageBox::YesRole}, {Tanswer::no, "No", QMessageBox::NoRole}};
      break;
    case Tbuttons::yesnocancel:
      buttons = {{Tanswer::yes, "S\xC3\xAC", QMessageBox::YesRole}, {Tanswer::no, "No", QMessageBox::NoRole},
                 {Tanswer::cancel, "Annulla", QMessageBox::RejectRole}};
      break;
  }
  std::vector<QPushButton*> pushbuttons;
  for (const auto& b : buttons) pushbuttons.push_back(box.addButton(QString::fromUtf8(b.text), b.role));
  box.setDefaultButton(pushbuttons.front());
  box.exec();
  // The keys go back to the window that asked, not to whichever window the window system picks.
  if (!splashowned && parent != nullptr && parent->isVisible()) parent->window()->activateWindow();
  if (!owned) return escapeanswer(question.buttons);
  Tanswer answer = escapeanswer(question.buttons);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (owned->clickedButton() == pushbuttons[i]) answer = buttons[i].answer;
  }
  delete owned.data();
  return answer;
}

bool Tanswerer::asktext(Ttextrequest& request, QWidget* owner) {
  QInputDialog dialog(owner);
  dialog.setWindowTitle(qtext(request.title));
  dialog.setLabelText(qtext(request.prompt));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(qtext(request.text));
  const int most = request.maxlength > 0 ? request.maxlength : 511;
  // The field itself refuses what is longer: nothing typed is cut silently. It makes the dialog wide enough for
  // the title beside the title bar's icon and buttons.
  if (auto* field = dialog.findChild<QLineEdit*>()) {
    field->setMaxLength(most);
    field->setMinimumWidth(titlebarwidth(dialog));
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  request.text = platform::utf8tocp1252(dialog.textValue().left(most).toStdString());
  return true;
}

bool Tanswerer::chooseitem(Titemrequest& request, QWidget* owner) {
  if (request.items.empty()) return false;
  QStringList items;
  for (const std::string& item : request.items) items << qtext(item);
  QInputDialog dialog(owner);
  dialog.setWindowTitle(qtext(request.title));
  dialog.setLabelText(qtext(request.prompt));
  dialog.setComboBoxItems(items);
  dialog.setComboBoxEditable(false);
  dialog.setTextValue(items.value(std::clamp(request.index, 0, static_cast<int>(items.size()) - 1)));
  // Wide enough for the title beside the title bar's icon and buttons, as the text dialog.
  if (auto* list = dialog.findChild<QComboBox*>()) list->setMinimumWidth(titlebarwidth(dialog));
  if (dialog.exec() != QDialog::Accepted) return false;
  // The row of the list (two items may read alike).
  const auto* list = dialog.findChild<QComboBox*>();
  const int index = list ? list->currentIndex() : static_cast<int>(items.indexOf(dialog.textValue()));
  if (index < 0) return false;
  request.index = index;
  return true;
}

bool Tanswerer::choosefile(const Tfilerequest& request, QWidget* owner, Tfilechoice& choice) {
  const auto pairs = splitfilters(request.filters);
  QStringList filters;
  for (const auto& f : pairs) filters << qtfilter(f);
  QFileDialog dialog(owner, qtext(request.title), QString::fromStdString(request.folder));
  // Qt's own chooser, translated with the rest of Qt, its list's dates in Italian and its columns as wide as their
  // headings and texts ("Dimensione" was cut to "Dimensio", "StuffIt archive" to "Stu...ive"); the question about
  // a file that exists is asked below, in a box wide enough for its title.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setProxyModel(new Titalianfilelist(&dialog));
  if (auto* list = dialog.findChild<QTreeView*>()) {
    // The name takes what the other columns leave, so that the list needs no scrolling sideways.
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  if (request.filterindex >= 1 && request.filterindex <= filters.size())
    dialog.selectNameFilter(filters[request.filterindex - 1]);
  if (!request.defaultextension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultextension));
  if (!request.file.empty()) dialog.selectFile(QString::fromStdString(request.file));
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    choice.filterindex = index >= 0 ? index + 1 : 1;
    // A name typed without an extension takes the one of the filter chosen, else the default.
    std::string ext = filterextension(request.filters, choice.filterindex);
    if (ext.empty()) ext = request.defaultextension;
    choice.path = withextension(dialog.selectedFiles().first().toStdString(), ext);
    if (!request.save || !std::filesystem::exists(choice.path)) return true;
    // A file that exists is replaced only when the user says so; No goes back to the chooser.
    const std::string name = platform::utf8tocp1252(std::filesystem::path(choice.path).filename().string());
    if (ask(Tquestion{name + " esiste gi\xE0.\nVuoi sostituirlo?", request.title, Tbuttons::yesno}, &dialog) == Tanswer::yes)
      return true;
  }
}

bool Tanswerer::choosefolder(const std::string& title, std::string& folder, QWidget* owner) {
  const QString picked = QFileDialog::getExistingDirectory(owner, qtext(title), QString::fromStdString(folder));
  if (picked.isEmpty()) return false;
  folder = picked.toStdString();
  return true;
}

bool Tanswerer::choosecolour(QColor& colour, std::array<std::uint32_t, 16>& custom, QWidget* owner) {
  for (int k = 0; k < 16; ++k) QColorDialog::setCustomColor(k, fromcolorref(custom[static_cast<std::size_t>(k)]));
  const QColor chosen = QColorDialog::getColor(colour, owner, QString(), QColorDialog::DontUseNativeDialog);
  for (int k = 0; k < 16; ++k) {
    // The high byte of a Windows colour word is not part of the colour: keep it for unchanged entries.
    const std::uint32_t now = tocolorref(QColorDialog::customColor(k));
    std::uint32_t& kept = custom[static_cast<std::size_t>(k)];
    if ((kept & 0xFFFFFFu) != now) kept = now;
  }
  if (!chosen.isValid()) return false;
  colour = chosen;
  return true;
}

bool Tanswerer::choosefont(QFont& font, QWidget* owner) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font, owner);
  if (ok) font = chosen;
  return ok;
}

// ---- The log answerer ---------------------------------------------------------------------------------------------

Tloganswerer::Tloganswerer(std::string path) : path_(std::move(path)) {}

Tanswer Tloganswerer::ask(const Tquestion& question, QWidget*) {
  const auto oneline = [](const std::string& text) {
    std::string line;
    for (char c : platform::cp1252toutf8(text)) {
      if (c == '\n') line += "\\n";
      else if (c == '\r') line += "\\r";
      else if (c == '\t') line += "\\t";
      else line += c;
    }
    return line;
  };
  static const char* const kinds[] = {"ok", "okcancel", "yesno", "yesnocancel"};
  if (std::FILE* f = std::fopen(path_.c_str(), "a")) {
    std::fprintf(f, "%s\t%s\t%s\n", kinds[static_cast<int>(question.buttons)], oneline(question.caption).c_str(),
                 oneline(question.text).c_str());
    std::fclose(f);
  }
  return escapeanswer(question.buttons);
}

// ---- After the end of the session ----------------------------------------------------------------------------------

namespace {

// The program's answerer once the session has ended: nothing is shown, so nothing keeps the program from ending.
class Tsessionendanswerer final : public Tanswerer {
 public:
  Tanswer ask(const Tquestion& question, QWidget*) override {
    std::fprintf(stderr, "quilmar: after the end of the session, not shown: %s\n",
                 platform::cp1252toutf8(question.text).c_str());
    return escapeanswer(question.buttons);
  }
  bool asktext(Ttextrequest&, QWidget*) override { return false; }
  bool chooseitem(Titemrequest&, QWidget*) override { return false; }
  bool choosefile(const Tfilerequest&, QWidget*, Tfilechoice&) override { return false; }
  bool choosefolder(const std::string&, std::string&, QWidget*) override { return false; }
  bool choosecolour(QColor&, std::array<std::uint32_t, 16>&, QWidget*) override { return false; }
  bool choosefont(QFont&, QWidget*) override { return false; }
};

}  // namespace

void Twindowservices::endsession() {
  sessionended_ = true;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && dialog->isVisible() && dialog->isModal() && !qobject_cast<TProgressWithAbort*>(dialog))
      dialog->reject();
  }
}

// ---- The services -------------------------------------------------------------------------------------------------

Twindowservices::Twindowservices() { customcolours.fill(0x010000FFu); }

void Twindowservices::setanswerer(Tanswerer* answerer) {
  installed = answerer;
  // The platform's notices and OK/Cancel questions go the same way.
  platform::setmessagehandler([](const std::string& text, const std::string& caption) {
    // The platform's showmessage passes "Messaggio"; the caption rule of notices applies to it.
    if (caption == "Messaggio")
      windowservices.notice(text);
    else
      windowservices.ask(nullptr, text, caption, Tbuttons::ok);
  });
  platform::setquestionhandler([](const std::string& text, const std::string& caption) {
    return windowservices.askokcancel(nullptr, text, caption);
  });
}

Tanswerer& Twindowservices::answerer() {
  static Tanswerer own;
  static Tsessionendanswerer ended;
  if (installed) return *installed;
  return sessionended_ ? ended : own;
}

QWidget* Twindowservices::owner(QWidget* given) const {
  if (given) return given;
  if (startupwindow) return startupwindow;
  return mainwindow;
}

Tanswer Twindowservices::ask(QWidget* owner, const std::string& text, const std::string& caption, Tbuttons buttons) {
  if (paintinprogress) {
    std::fprintf(stderr, "quilmar: question inside a frame not asked: %s\n", platform::cp1252toutf8(text).c_str());
    return escapeanswer(buttons);
  }
  return answerer().ask(Tquestion{text, caption, buttons}, this->owner(owner));
}

void Twindowservices::notice(QWidget* owner, const std::string& text, const std::string& caption) {
  ask(owner, text, caption, Tbuttons::ok);
}

Tanswer Twindowservices::notice(const std::string& text) {
  if (paintinprogress) {
    deferred.push_back(text);
    return Tanswer::ok;
  }
  if (startupwindow) return answerer().ask(Tquestion{text, startupcaption, Tbuttons::ok}, startupwindow);
  return answerer().ask(Tquestion{text, "Messaggio", Tbuttons::ok}, nullptr);
}

void Twindowservices::shownotices() {
  if (!paintinprogress)
    for (platform::Tnotice& posted : platform::takenotices()) deferred.push_back(std::move(posted.text));
  while (!paintinprogress && !deferred.empty()) {
    std::string text = std::move(deferred.front());
    deferred.pop_front();
    notice(text);
  }
}

int Twindowservices::pendingnotices() const { return static_cast<int>(deferred.size() + platform::waitingnotices()); }

bool Twindowservices::asktext(QWidget* owner, const std::string& title, const std::string& prompt, std::string& text,
                              int maxlength) {
  Ttextrequest request{title, prompt, text, maxlength};
  if (!answerer().asktext(request, this->owner(owner))) return false;
  text = std::move(request.text);
  return true;
}

bool Twindowservices::chooseitem(QWidget* owner, const std::string& title, const std::string& prompt,
                                  const std::vector<std::string>& items, int& index) {
  Titemrequest request{title, prompt, items, index};
  if (!answerer().chooseitem(request, this->owner(owner))) return false;
  if (request.index < 0 || request.index >= static_cast<int>(items.size())) return false;
  index = request.index;
  return true;
}

bool Twindowservices::choosefile(QWidget* owner, const Tfilerequest& request, Tfilechoice& choice) {
  return answerer().choosefile(request, this->owner(owner), choice);
}

std::string Twindowservices::savefolder() const {
  const std::string& dir = savedir ? *savedir : ownsavedir;
  std::string folder;
  if (dir.empty() || QString::fromStdString(dir).compare(QStringLiteral("saved"), Qt::CaseInsensitive) == 0) {
    folder = platform::userdatafolder() + "SAVED/";
  } else {
    folder = platform::cp1252toutf8(dir);  // the preference holds Windows-1252
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void Twindowservices::setsavedir(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) (savedir ? *savedir : ownsavedir) = platform::utf8tocp1252(folder.string());
}

Tfilerequest Twindowservices::savefolderrequest(bool save, const std::string& title, const std::string& filters,
                                                const std::string& extension) const {
  Tfilerequest request;
  request.save = save;
  request.title = title;
  request.filters = filters;
  request.defaultextension = extension;
  request.folder = savefolder();
  return request;
}

bool Twindowservices::choosesavefolderfile(QWidget* owner, bool save, const std::string& title,
                                           const std::string& filters, const std::string& extension,
                                           std::string& path) {
  Tfilechoice choice;
  if (!choosefile(owner, savefolderrequest(save, title, filters, extension), choice)) return false;
  setsavedir(choice.path);
  path = choice.path;
  return true;
}

bool Twindowservices::choosefolder(QWidget* owner, const std::string& title, std::string& folder) {
  return answerer().choosefolder(title, folder, this->owner(owner));
}

bool Twindowservices::choosecolour(QWidget* owner, std::uint32_t& rgb) {
  QColor colour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  if (!answerer().choosecolour(colour, customcolours, this->owner(owner))) return false;
  rgb = (static_cast<std::uint32_t>(colour.red()) << 16) | (static_cast<std::uint32_t>(colour.green()) << 8) |
        static_cast<std::uint32_t>(colour.blue());
  return true;
}

bool Twindowservices::choosefont(QWidget* owner, QFont& font) {
  return answerer().choosefont(font, this->owner(owner));
}

Tanswer ask(const std::string& text, const std::string& caption, Tbuttons buttons) {
  return windowservices.ask(nullptr, text, caption, buttons);
}

// ---- Filters ------------------------------------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> splitfilters(const std::string& filters) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < filters.size()) {
    const std::size_t a = filters.find('|', i);
    if (a == std::string::npos) break;
    const std::size_t b = filters.find('|', a + 1);
    const std::size_t end = b == std::string::npos ? filters.size() : b;
    out.emplace_back(filters.substr(i, a - i), filters.substr(a + 1, end - a - 1));
    i = end + 1;
  }
  return out;
}

std::string filterextension(const std::string& filters, int index) {
  const auto pairs = splitfilters(filters);
  if (index < 1 || index > static_cast<int>(pairs.size())) return {};
  const std::string& patterns = pairs[static_cast<std::size_t>(index - 1)].second;
  const std::string first = patterns.substr(0, patterns.find(';'));
  const std::size_t dot = first.rfind('.');
  if (dot == std::string::npos || dot + 1 >= first.size()) return {};
  const std::string ext = first.substr(dot + 1);
  return ext.find('*') == std::string::npos ? ext : std::string();
}

std::string withextension(const std::string& path, const std::string& extension) {
  if (extension.empty() || path.empty()) return path;
  const std::filesystem::path p(path);
  if (p.has_extension()) return path;
  return path + "." + extension;
}
