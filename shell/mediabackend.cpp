// The media layer's back end: the Qt Multimedia module beside the program, loaded at the first clip or sound
// (see shell/media.h).
#include "shell/media.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "core/base/uistrings.h"
#include "platform/modulefile.h"
#include "platform/platform.h"

#ifdef QUILMAR_QT_MULTIMEDIA

namespace {

// The folder of the running executable (the module lies beside it in the build tree and when installed).
std::string executablefolder() {
  char link[4096];
  const ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
  if (n <= 0) return platform::programfolder();
  std::string path(link, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

// The layer that stands for the module: the null layer until the first clip or sound, then the module's layer
// when it loads and its back end starts, else the null one for the rest of the run. A module that cannot be
// loaded is told once; a machine without a multimedia plug-in plays nothing without a word, as before.
class Tmodulemedialayer : public Tmedialayer {
 public:
  explicit Tmodulemedialayer(std::string path) : path_(std::move(path)), null_(makenullmedialayer()) {}

  int showaviform(QWidget* frame, QWidget* view, const std::string& path, int x, int y, int viewwidth,
                  int referencewidth, int starttimems) override {
    return started().showaviform(frame, view, path, x, y, viewwidth, referencewidth, starttimems);
  }
  void deleteaviforms() override { current().deleteaviforms(); }
  void setclipping(int left, int top, int right, int bottom) override {
    current().setclipping(left, top, right, bottom);
  }
  void moveaviform(int id, int x, int y) override { current().moveaviform(id, x, y); }
  void scaleaviforms(int viewwidth, int referencewidth) override { current().scaleaviforms(viewwidth, referencewidth); }
  std::string aviformname(int id) override { return current().aviformname(id); }
  int aviformx(int id) override { return current().aviformx(id); }
  int aviformy(int id) override { return current().aviformy(id); }
  bool aviformplaying(int id) override { return current().aviformplaying(id); }
  void playmp3(const std::string& path, int starttimems) override { started().playmp3(path, starttimems); }
  void stopallsounds() override { current().stopallsounds(); }
  void setavitime(int timems) override { current().setavitime(timems); }

 private:
  Tmedialayer& current() { return module_ ? *module_ : *null_; }

  Tmedialayer& started() {
    if (tried_) return current();
    tried_ = true;
    // Only a regular file whose loadable parts are all there is handed to the loader: a FIFO would stop the
    // program in dlopen, and a module cut short would end it with SIGBUS at its first call. The loader opens
    // the file checked, through its descriptor, not whatever has the name by then.
    std::string why;
    const int fd = platform::openloadablemodule(path_, why);
    // The module stays loaded to the end of the run: its layer's code must outlive the layer.
    void* handle = fd >= 0 ? dlopen(platform::descriptorpath(fd).c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    void* entry = handle ? dlsym(handle, "quilmarmedialayer") : nullptr;
    if (fd >= 0) ::close(fd);
    if (!entry) {
      if (fd >= 0) {
        const char* error = dlerror();
        why = error ? error : path_;
      }
      std::fprintf(stderr, "quilmar: %s\n", why.c_str());
      char text[1024];
      std::snprintf(text, sizeof text, uistring(ui::medianotloadednotice),
                    platform::utf8tocp1252(path_).substr(0, 300).c_str());
      platform::postnotice(platform::Tnoticestatus::warning, text);
      return current();
    }
    module_.reset(reinterpret_cast<Tmedialayer* (*)()>(entry)());
    return current();
  }

  std::string path_;
  bool tried_ = false;
  std::unique_ptr<Tmedialayer> null_;
  std::unique_ptr<Tmedialayer> module_;
};

}  // namespace

std::unique_ptr<Tmedialayer> makeqtmedialayer(const std::string& folder) {
  return std::make_unique<Tmodulemedialayer>((folder.empty() ? executablefolder() : folder) + mediamodulename);
}

#else

std::unique_ptr<Tmedialayer> makeqtmedialayer(const std::string&) { return nullptr; }

#endif

void installmediabackend() {
  if (auto layer = makeqtmedialayer()) setmedialayer(std::move(layer));
}
