// The system's requests to free memory: the main frame frees the chart's caches (reclaimmemory, memoryrelief.h)
// whenever the desktop's service manager reports memory pressure.
//
// The report comes through the service manager's memory-pressure protocol: $MEMORY_PRESSURE_WATCH names a
// pressure file of the kernel (/proc/pressure/..., or a control group's memory.pressure: watched for priority
// data, never read), a FIFO (watched for data, which is read and dropped) or a stream socket (connected, watched
// for data, which is read and dropped); any other file is ignored, with a line in the start-up log, and nothing
// is written into it;
// the base64 bytes of $MEMORY_PRESSURE_WRITE, when set, are written into it first (the threshold of a pressure
// file). "/dev/null" turns the watch off. Without the variable the program watches the "memory.pressure" file
// of its own control group with a threshold of 200 ms of stall in 2 s; where that file cannot be opened for
// writing (no delegated control group) there is no watch. Each report frees the caches once, and reports come
// at most one per `gapms`: a source that floods (a FIFO or socket written without pause) wakes the program once
// per gap, the rest of what it sent being dropped with the next report's data.
#pragma once

#include <QObject>

#include <string>

class QSocketNotifier;
class QTimer;

// The shortest time between two reports, in milliseconds.
inline constexpr int memorypressuregapms = 2000;

class Tmemorypressure : public QObject {
  Q_OBJECT
 public:
  explicit Tmemorypressure(QObject* parent = nullptr, int gapms = memorypressuregapms);
  ~Tmemorypressure() override;
  // Whether a watch is set up.
  bool watching() const { return fd_ >= 0; }
  // The reports received so far.
  int reports() const { return reports_; }
  // Why the named file is not watched (Windows-1252, the start-up log's line), or empty.
  const std::string& ignored() const { return ignored_; }

 private:
  void report();
  void resume();
  int fd_ = -1;
  bool drains_ = false;  // a FIFO or a socket: what arrives is read and dropped
  QSocketNotifier* notifier_ = nullptr;
  QTimer* pause_ = nullptr;  // single shot: listens again when the gap after a report has passed
  int reports_ = 0;
  std::string ignored_;
};

inline constexpr const char* memorypressurewatchvariable = "MEMORY_PRESSURE_WATCH";
inline constexpr const char* memorypressurewritevariable = "MEMORY_PRESSURE_WRITE";
// The threshold written into the control group's pressure file when the service manager names none.
inline constexpr const char* defaultmemorypressuretrigger = "some 200000 2000000";

// The file the control group's pressure is read from for this process ("/sys/fs/cgroup<group>/memory.pressure"
// from the unified hierarchy's line of /proc/self/cgroup); empty when there is none.
std::string owncgroupmemorypressure();
