// Checks that run inside an image on the camera board and report through its log.
#pragma once

#include <array>
#include <cstring>
#include <span>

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

inline void Run(std::span<const Case> cases) {
  for (const Case& test : cases) {
    CLogger::Print("case %s\n", test.name);
    test.run();
  }
  CLogger::Print("self-test done\n");
}

}  // namespace self_test
