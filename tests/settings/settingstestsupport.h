// Fixture of the settings tests: a fresh folder with a program folder (prog/dati), a per-user data folder
// (user) and a configuration folder (config), the locator and XDG_CONFIG_HOME pointed there, the messages
// shown collected, and the configuration words and the site list at their start-up state. Everything is put
// back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "settings/configuration.h"
#include "settings/sites.h"
#include "tests/core/testsupport.h"

namespace settingstest {

class SettingsTest : public coretest::DataFolderTest {
 protected:
  SettingsTest() : coretest::DataFolderTest("settings") {}
  void SetUp() override {
    coretest::DataFolderTest::SetUp();
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldconfig_ = old;
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    resetconfiguration();
    resetsites();
  }
  void TearDown() override {
    if (oldconfig_)
      setenv("XDG_CONFIG_HOME", oldconfig_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    resetconfiguration();
    resetsites();
    coretest::DataFolderTest::TearDown();
  }
  std::filesystem::path configfile() const { return root / "config" / "quilmar" / "quilmar.cfg"; }

 private:
  std::optional<std::string> oldconfig_;
};

}  // namespace settingstest
