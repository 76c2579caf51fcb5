// Stand-ins for the detection and tracking handles, for the container's tests: each entry point
// records its call and answers what the test set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

namespace ct_test {

struct NodeDoubles {
  std::vector<std::string> calls;          ///< Entry points in the order called.
  std::map<std::string, AcStatus> status;  ///< Answers other than success.
  AcTrkParams trkParams{};
  AcTrkExtStateRegions regions{};  ///< What AcTrkGetExtState lists.
  AcDetNetOutputs lastOutputs{};   ///< What AcDetPostProcess was given.
  bool runSaliency = false;
  bool lowThresholds = false;

  AcStatus Called(const std::string& name) {
    calls.push_back(name);
    const auto answer = status.find(name);
    return answer == status.end() ? kAcSuccess : answer->second;
  }
};

/// Cleared by every test's fixture.
NodeDoubles& Doubles();

}  // namespace ct_test
