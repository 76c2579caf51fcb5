// The host's side of "aop-voicetrigger" for the scenarios: its commands and its 32-bit properties.
#pragma once

#include <span>
#include <vector>

#include "rig/hosts/aop/aop_host.h"
#include "zizov/aopfw/tests/hub_fixture.h"

namespace rig {

class VoiceTriggerHost {
 public:
  static constexpr std::string_view kEndpoint = "aop-voicetrigger";
  static constexpr uint32_t kKey = 0x1000001C;  // Its row's index.

  explicit VoiceTriggerHost(AopHost& hub) : hub_(hub) {}

  AopHost::Reply Command(uint32_t opcode, const std::vector<std::byte>& input = {}) {
    return hub_.Call(kEndpoint, kKey, static_cast<uint16_t>(opcode), input);
  }
  AopHost::Reply Get(uint32_t property) { return hub_.GetProperty(kEndpoint, kKey, property); }
  /// A property that must answer its four bytes.
  uint32_t Value(uint32_t property) {
    const AopHost::Reply reply = Get(property);
    EXPECT_EQ(reply.status, 0u) << property;
    EXPECT_EQ(reply.payload.size(), 4u) << property;
    return U32(reply.payload);
  }

 private:
  AopHost& hub_;
};

}  // namespace rig
