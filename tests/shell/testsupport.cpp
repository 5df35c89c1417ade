// Shared pieces of the window tests.
#include "testsupport.h"

#include <sys/stat.h>

#include <filesystem>

QApplication& testapplication() {
  static int argc = 1;
  static char name[] = "shell_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {
// The application exists before the first test runs.
struct Tapplicationenvironment : ::testing::Environment {
  void SetUp() override { testapplication(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Tapplicationenvironment);
}  // namespace

Tuserfolders::Tuserfolders() {
  const std::string root = dir_.path().toStdString();
  const std::pair<const char*, std::string> folders[] = {
      {"HOME", root + "/home"},           {"XDG_DATA_HOME", root + "/data"}, {"XDG_CONFIG_HOME", root + "/config"},
      {"XDG_CACHE_HOME", root + "/cache"}, {"XDG_RUNTIME_DIR", root + "/run"}};
  for (const auto& [name, value] : folders) {
    if (const char* old = std::getenv(name)) {
      saved_[name] = old;
    } else {
      unset_.push_back(name);
    }
    std::filesystem::create_directories(value);
    setenv(name, value.c_str(), 1);
  }
  chmod((root + "/run").c_str(), 0700);
}

Tuserfolders::~Tuserfolders() {
  for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  for (const auto& name : unset_) unsetenv(name.c_str());
}
