// The event-logger registry. No logger is registered in this system, so the list stays null, the
// count 0 and the listings say the loggers are not enabled; the registered loggers' operations
// are kept for a build that registers some.
#include "q6isp/common/misc/SysUtil.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

/// Kernel ticks between two loggers' reports.
constexpr TICKS kReportSpacing = 2;

}  // namespace

void EventLogger::ShowEventLoggerList() { CLogger::Log("EventLogger is not enabled!\n"); }

void EventLogger::ShowEventLoggerInfo(int32_t) { CLogger::Log("EventLogger is not enabled!\n"); }

void EventLogger::ReportAll() {
  mbAllPaused = 1;
  for (int32_t i = 0; mEventLoggerList != nullptr && i < mEventLoggerCnt; ++i) {
    EventLogger* logger = mEventLoggerList[i];
    if (logger == nullptr || !logger->IsRunning()) continue;
    KS_delay(SELFTASK, kReportSpacing);
    logger->Report();
  }
  mbAllPaused = 0;
}

void EventLogger::Start() {
  if (running) {
    CLogger::Log("%s is already started\n", loggerName);
    return;
  }
  running = true;
  CLogger::Log("%s started\n", loggerName);
}

void EventLogger::Stop() {
  if (!running) {
    CLogger::Log("%s is not started yet\n", loggerName);
    return;
  }
  running = false;
  CLogger::Log("%s stopped\n", loggerName);
}

void EventLogger::Resume() {
  if (running) {
    CLogger::Log("%s is already running yet\n", loggerName);
    return;
  }
  running = true;
  CLogger::Log("%s Resumed\n", loggerName);
}

void EventLogger::Pause() {
  if (!running) {
    CLogger::Log("%s is not started yet\n", loggerName);
    return;
  }
  running = false;
  CLogger::Log("%s Paused\n", loggerName);
}

void EventLogger::Reset() { recorded = 0; }

void EventLogger::Report() {
  if (recorded == 0) CLogger::Log("No event is recorded yet!\n\n");
}
