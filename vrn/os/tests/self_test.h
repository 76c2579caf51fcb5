// Checks that run inside an image on the camera board and report through its log.
#pragma once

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

inline void Run(std::span<const Case> cases) {
  for (const Case& test : cases) {
    CLogger::Print("case %s\n", test.name);
    test.run();
  }
  CLogger::Print("self-test done\n");
}

}  // namespace self_test
