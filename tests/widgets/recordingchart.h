// A chart window for the window tests: records what the windows ask of the chart, installed for its lifetime.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sky/catalogs.h"
#include "widgets/chartwindow.h"

struct Trecordingchart final : Tchartwindow {
  int invalidations = 0;
  int snapshots = 0;
  int focused = 0;
  int overviewcloses = 0;
  std::vector<std::pair<double, double>> j2000;  // centrej2000 (ra, dec)
  std::vector<std::pair<double, double>> ofdate;  // centredate (ra, dec)
  std::vector<std::vector<std::uint8_t>> stars;  // centrestar: the records
  std::vector<Tfound> found;                      // centrefound
  bool reachable = true;                          // what centrefound answers without `aim`
  std::function<bool(const Tfound&)> aim;         // turns a test's chart to a found object

  Trecordingchart() { setchartwindow(this); }
  ~Trecordingchart() { setchartwindow(nullptr); }
  Trecordingchart(const Trecordingchart&) = delete;
  Trecordingchart& operator=(const Trecordingchart&) = delete;

  void invalidate() override { ++invalidations; }
  void undosnapshot() override { ++snapshots; }
  void focus() override { ++focused; }
  void centrej2000(double ra, double dec) override { j2000.emplace_back(ra, dec); }
  void centredate(double ra, double dec) override { ofdate.emplace_back(ra, dec); }
  void centrestar(const std::uint8_t* record, const std::uint8_t* end) override { stars.emplace_back(record, end); }
  bool centrefound(const Tfound& f) override {
    found.push_back(f);
    return aim ? aim(f) : reachable;
  }
  void overviewclosed() override { ++overviewcloses; }
};
