// Checks that run inside an image on the camera board and report through its log.
#pragma once

#include <array>
#include <cstring>
#include <span>

#include "base/time.h"
#include "hal/cpu.h"
#include "vrn/core/CLogger.h"

#define SELF_CHECK(condition)                               \
  do {                                                      \
    if (!(condition)) {                                     \
      CLogger::Print("FAILED %s:%d: ", __FILE__, __LINE__); \
      CLogger::Print("%s\n", #condition);                   \
    }                                                       \
  } while (false)

namespace self_test {

struct Case {
  const char* name;
  void (*run)();
};

/// The letters that tasks note when they get somewhere, so that a case can check their order.
inline constinit std::array<char, 32> events{};

inline void Note(char event) { events[std::strlen(events.data())] = event; }

/// Also starts the record afresh.
inline bool Happened(const char* expected) {
  const bool same = std::strcmp(events.data(), expected) == 0;
  if (!same) CLogger::Print("happened: %s\n", events.data());
  events = {};
  return same;
}

/// Runs the cases of both lists in order.
inline void Run(std::span<const Case> cases, std::span<const Case> more = {}) {
  for (const std::span<const Case> list : {cases, more}) {
    for (const Case& test : list) {
      CLogger::Print("case %s\n", test.name);
      test.run();
    }
  }
  CLogger::Print("self-test done\n");
}

/// Spins with interrupts as they are, as code that works while they are masked would.
inline void Spin(base::Micros duration) {
  const base::Ticks end = hal::Counter() + base::ToTicks(duration);
  while (hal::Counter() < end) hal::relax();
}

}  // namespace self_test
