// Linked into every test program: HOME and the XDG folder variables that tests point at their own folders are
// put back after each test and after each test suite, whatever the test set, so that no test leaves them to
// the next one or to the shell that started the program.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::array<const char*, 5> kVariables = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                   "XDG_RUNTIME_DIR"};

using Tsnapshot = std::array<std::optional<std::string>, kVariables.size()>;

Tsnapshot snapshot() {
  Tsnapshot values;
  for (std::size_t i = 0; i < kVariables.size(); ++i)
    if (const char* value = std::getenv(kVariables[i])) values[i] = value;
  return values;
}

void restore(const Tsnapshot& values) {
  for (std::size_t i = 0; i < kVariables.size(); ++i) {
    if (values[i])
      setenv(kVariables[i], values[i]->c_str(), 1);
    else
      unsetenv(kVariables[i]);
  }
}

class Tenvironmentguard : public ::testing::EmptyTestEventListener {
 public:
  void OnTestSuiteStart(const ::testing::TestSuite&) override { saved_.push_back(snapshot()); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { pop(); }
  void OnTestStart(const ::testing::TestInfo&) override { saved_.push_back(snapshot()); }
  void OnTestEnd(const ::testing::TestInfo&) override { pop(); }

 private:
  void pop() {
    if (saved_.empty()) return;
    restore(saved_.back());
    saved_.pop_back();
  }
  std::vector<Tsnapshot> saved_;
};

// Registered before main: gtest_main then runs every test with the guard in place.
const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Tenvironmentguard);
  return true;
}();

}  // namespace
