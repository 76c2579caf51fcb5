// The host's side of the harness image's actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "q6isp/tests/harness/harness_actions.h"
#include "q6isp/wire/command.h"
#include "rig/hosts/camera/camera_client.h"

namespace q6isp::harness {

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
