// What the hub's scenarios share: a booted hub, and bytes of values.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "base/wire.h"
#include "rig/hosts/aop/aop_board.h"
#include "rig/testing/scenario.h"

namespace rig {

inline std::vector<std::byte> Bytes(std::string_view text) {
  const auto bytes = std::as_bytes(std::span(text));
  return {bytes.begin(), bytes.end()};
}

template <typename T>
std::vector<std::byte> Bytes(const T& value) {
  const auto bytes = base::BytesOf(value);
  return {bytes.begin(), bytes.end()};
}

inline uint32_t U32(const std::vector<std::byte>& bytes, size_t offset = 0) {
  return base::Load<uint32_t>(bytes, offset).value_or(~0u);
}

class HubScenario : public Scenario {
 protected:
  HubScenario() = default;
  explicit HubScenario(const Options& options) : Scenario(options) {}

  /// Up to the end of start-up, after every service's system-ready step.
  void SetUp() override {
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  }
  AopHost& hub() { return aop.hub(); }

  AopBoard aop{board};
};

}  // namespace rig
