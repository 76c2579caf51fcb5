// Steps over the ISP timers "ISPTimer0".."3". Each expiration's callback notes, in interrupt
// context, its expiration count and the system counter; "tseen" prints them.
#include <array>
#include <cstdio>

#include "hal/cpu.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr unsigned kTimers = 4;
constexpr size_t kNotes = 64;

struct Sighting {
  uint64_t expirations;
  uint64_t counter;  ///< The system counter's ticks.
};

struct TimerNotes {
  std::array<Sighting, kNotes> seen;
  volatile size_t count;
};

constinit std::array<TimerNotes, kTimers> notes{};

CISPTimer* Timer(uint64_t index) {
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof name, "ISPTimer%u", static_cast<unsigned>(index % kTimers));
  return static_cast<CISPTimer*>(CObject::GetByName(name));
}

void Note(uint64_t expirations, void* context) {
  auto& timer = *static_cast<TimerNotes*>(context);
  if (timer.count < kNotes) timer.seen[timer.count] = {expirations, hal::Counter().count()};
  timer.count = timer.count + 1;
}

/// a: timer, b: period ns, c: the count in the low 32 bits, the trigger source in the high ones.
uint64_t StartStep(uint64_t index, uint64_t period, uint64_t c) {
  TimerNotes& timer = notes[index % kTimers];
  if (!Timer(index)->IsStarted()) timer.count = 0;
  const uint64_t started = hal::Counter().count();
  const uint32_t result = Timer(index)->Start(
      static_cast<uint32_t>(period), static_cast<int32_t>(c & UINT32_MAX), &Note, &timer,
      kTriggerSoftware, static_cast<eExternalTriggerSource>(c >> 32), kExternalTriggerEdge0);
  if (result == 0) {
    CLogger::Log("TIMER %u started at %llu\n", static_cast<unsigned>(index),
                 static_cast<unsigned long long>(started));
  }
  return result;
}

/// a: timer.
uint64_t StopStep(uint64_t index, uint64_t, uint64_t) {
  Timer(index)->Stop();
  return 0;
}

/// a: timer. Prints the callbacks since the start; answers their number.
uint64_t SeenStep(uint64_t index, uint64_t, uint64_t) {
  const TimerNotes& timer = notes[index % kTimers];
  const size_t count = timer.count;
  for (size_t i = 0; i < count && i < kNotes; ++i) {
    CLogger::Log("TIMER %u callback %llu at %llu\n", static_cast<unsigned>(index),
                 static_cast<unsigned long long>(timer.seen[i].expirations),
                 static_cast<unsigned long long>(timer.seen[i].counter));
  }
  return count;
}

constexpr DrvStep kRows[] = {
    {"tstart", &StartStep},
    {"tstop", &StopStep},
    {"tseen", &SeenStep},
};

}  // namespace

DRV_STEPS(timer, kRows);
