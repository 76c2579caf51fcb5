// The host's side of the harness image's actions: an I2C read on channel word 17 whose first
// argument names the action and whose next three are its arguments a, b and c.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "q6isp/wire/command.h"
#include "rig/hosts/camera/camera_client.h"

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
};

struct HarnessCommand {
  q6isp::wire::sCIspControllerCmdHdrCh header;
  q6isp::wire::Le<uint32_t> action;
  q6isp::wire::Le<uint32_t> arguments[3];
};

inline HarnessCommand HarnessCommandOf(uint32_t action, uint32_t a, uint32_t b, uint32_t c) {
  HarnessCommand command{};
  command.header.channel = kHarnessChannel;
  command.action = action;
  command.arguments[0] = a;
  command.arguments[1] = b;
  command.arguments[2] = c;
  return command;
}

/// The record of an action, for a host that submits it without waiting for its answer.
inline std::vector<std::byte> EncodeHarness(rig::CameraClient& client, uint32_t action,
                                            uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
  return client.Encode(q6isp::wire::CISP_CMD_CH_I2C_READ, HarnessCommandOf(action, a, b, c));
}

/// Runs an action and answers its status.
inline q6isp::wire::Status Harness(rig::CameraClient& client, uint32_t action, uint32_t a = 0,
                                   uint32_t b = 0, uint32_t c = 0) {
  return client.Call(q6isp::wire::CISP_CMD_CH_I2C_READ, HarnessCommandOf(action, a, b, c)).status;
}

}  // namespace q6isp::harness
