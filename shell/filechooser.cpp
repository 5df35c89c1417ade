// File choosers.
#include "shell/filechooser.h"

#include <QFileDialog>
#include <QStringList>

#include <filesystem>

#include "platform/platform.h"
#include "shell/preferences.h"
#include "shell/startup.h"

namespace {

Tfilechooser* installed = nullptr;

QString qtext(const std::string& cp1252) { return QString::fromStdString(platform::cp1252toutf8(cp1252)); }

// "File JPEG (*.jpg *.jpeg)" for the Qt dialog.
QString qtfilter(const std::pair<std::string, std::string>& filter) {
  QString patterns = QString::fromStdString(platform::cp1252toutf8(filter.second));
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return qtext(filter.first) + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

}  // namespace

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

bool Tdialogfilechooser::choose(const Tfilerequest& request, QWidget* owner, Tfilechoice& choice) {
  const auto pairs = splitfilters(request.filters);
  QStringList filters;
  for (const auto& f : pairs) filters << qtfilter(f);
  QFileDialog dialog(owner, qtext(request.title), QString::fromStdString(request.folder));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  if (request.filterindex >= 1 && request.filterindex <= filters.size())
    dialog.selectNameFilter(filters[request.filterindex - 1]);
  if (!request.defaultextension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultextension));
  if (!request.file.empty()) dialog.selectFile(QString::fromStdString(request.file));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  choice.filterindex = index >= 0 ? index + 1 : 1;
  // A name typed without an extension takes the one of the filter chosen, else the default.
  std::string ext = filterextension(request.filters, choice.filterindex);
  if (ext.empty()) ext = request.defaultextension;
  choice.path = withextension(dialog.selectedFiles().first().toStdString(), ext);
  return true;
}

void setfilechooser(Tfilechooser* chooser) { installed = chooser; }

Tfilechooser& currentfilechooser() {
  static Tdialogfilechooser dialogs;
  return installed ? *installed : dialogs;
}

bool choosefile(const Tfilerequest& request, QWidget* owner, Tfilechoice& choice) {
  return currentfilechooser().choose(request, owner, choice);
}

std::string savefolder() {
  const std::string& dir = preferences.defaultsavedir;
  std::string folder;
  if (dir.empty() || QString::fromStdString(dir).compare(QStringLiteral("saved"), Qt::CaseInsensitive) == 0) {
    folder = apppaths.saved.empty() ? platform::userdatafolder() + "SAVED/" : apppaths.saved;
  } else {
    folder = platform::cp1252toutf8(dir);  // preferences hold Windows-1252
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void setsavedir(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) preferences.defaultsavedir = platform::utf8tocp1252(folder.string());
}

Tfilerequest savefolderrequest(bool save, const std::string& title, const std::string& filters,
                               const std::string& extension) {
  Tfilerequest request;
  request.save = save;
  request.title = title;
  request.filters = filters;
  request.defaultextension = extension;
  request.folder = savefolder();
  return request;
}

bool choosesavefolderfile(QWidget* owner, bool save, const std::string& title, const std::string& filters,
                          const std::string& extension, std::string& path) {
  Tfilechoice choice;
  if (!choosefile(savefolderrequest(save, title, filters, extension), owner, choice)) return false;
  setsavedir(choice.path);
  path = choice.path;
  return true;
}
