#include "zizov/motion/events/TZMotionLog.h"

#include "kernel/core/lock.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/events/TZLogRing.h"

// The section of formats; the linker names its bounds.
extern "C" const char __start___tza_log_string[];

namespace tz::log {
namespace {

struct MotionLog {
  mrl_lock lock;
  TZLogRing* ring = nullptr;
  RunLoopEventSource* drain = nullptr;
  uint32_t sequence = 0;
};

constinit MotionLog motion_log{};
constinit mrl_once ring_once{};

void CreateRing() {
  alignas(TZLogRing) static std::byte storage[sizeof(TZLogRing)];
  motion_log.ring = ::new (static_cast<void*>(storage)) TZLogRing();
}

TZLogRing& Ring() {
  _mrl_once(&ring_once, CreateRing);
  return *motion_log.ring;
}

/// The empty format that pad words name.
const char* PadFormat() { return TZ_LOG_FORMAT(""); }

}  // namespace

uint32_t FormatOffset(const char* format) {
  return static_cast<uint32_t>(format - __start___tza_log_string) & TZLogRing::kNameMask;
}

uint32_t* Begin(size_t count, int level) {
  TZLogRing& ring = Ring();
  MRL_lock_lock(&motion_log.lock);
  return ring.begin(count, level, FormatOffset(PadFormat()));
}

void Commit(const char* format) {
  if (Ring().commit(FormatOffset(format)) && motion_log.drain != nullptr) {
    motion_log.drain->signal();
  }
  MRL_lock_unlock(&motion_log.lock);
}

void SetDrainSource(RunLoopEventSource* source) {
  kernel::LockGuard guard(motion_log.lock);
  motion_log.drain = source;
}

void SetThreshold(int8_t threshold) {
  TZLogRing& ring = Ring();
  kernel::LockGuard guard(motion_log.lock);
  ring.setThreshold(threshold);
}

void Drain(bool send_words, SendReport send, void* refcon) {
  TZLogRing& ring = Ring();
  kernel::LockGuard guard(motion_log.lock);
  LogReport report{.code = LogReport::kCode,
                   .flags = static_cast<uint8_t>(ring.overflowed() ? LogReport::kOverflowed : 0)};
  if (send_words && ring.read() != ring.write()) {
    uint16_t count = 0;
    for (const std::span<const uint32_t> piece : ring.unread()) {
      for (const uint32_t word : piece) {
        report.words[count++] = word;
        if (count < 16) continue;
        report.count = count;
        report.sequence = motion_log.sequence++;
        send(refcon, report);
        report = LogReport{.code = LogReport::kCode};
        count = 0;
      }
    }
    report.count = count;
    report.flags |= LogReport::kLast;
    report.sequence = motion_log.sequence++;
    send(refcon, report);
  }
  ring.discard();
}

}  // namespace tz::log
