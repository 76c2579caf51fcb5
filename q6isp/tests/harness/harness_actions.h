// The harness image's actions: an I2C read on channel word 17 whose first argument names the
// action and whose next three are its arguments a, b and c. Shared by the image and its hosts.
#pragma once

#include <cstdint>

#include "q6isp/wire/command.h"

namespace q6isp::harness {

inline constexpr uint32_t kHarnessChannel = 17;

enum Action : uint32_t {
  kNotify = 1,
  kError = 2,
  kMCache = 3,
  kFileRead = 4,
  kLongName = 5,
  kJob = 6,
  kFileReadCachedView = 7,
  kPairSwitch = 8,
  kControllerNotification = 9,
  kPowerControl = 10,
  kConfigurator = 11,
  kUserRequest = 12,
  kCaptureFilters = 13,
  kOmbrelClient = 14,
  kPowerFunctions = 15,
  kRemoteRequest = 16,  ///< a: the sub-command; b: 1 with a completion routine, 0 blocking.
};

struct HarnessCommand {
  q6isp::wire::sCIspControllerCmdHdrCh header;
  q6isp::wire::Le<uint32_t> action;
  q6isp::wire::Le<uint32_t> arguments[3];
};

}  // namespace q6isp::harness
