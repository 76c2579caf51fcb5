// The fixture of the host-link scenarios: one GPU image on its board, with the host's driver.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "rig/hosts/gpu/gpu_board.h"
#include "rig/testing/scenario.h"

namespace gpufw_test {

using namespace std::chrono_literals;
namespace wire = gpufw::wire;

class GpuScenario : public rig::Scenario, public testing::WithParamInterface<std::string> {
 protected:
  GpuScenario() : gpu(board, GetParam()) {}

  bool guarded() const { return GetParam().starts_with("gpufw_b"); }
  rig::GpuDriver& driver() { return gpu.driver(); }

  /// Boots, hands over the init data and waits until the firmware is ready.
  void Start();
  /// Before the boot: the periodic check every millisecond, with the progress check on.
  void EveryMillisecond();
  /// Sends a word that must stop the firmware, and answers the crash message.
  std::string CrashMessage();

  rig::GpuBoard gpu;
};

/// Upper-case hexadecimal, as the abort texts print addresses.
inline std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

inline const auto kImages = testing::Values("gpufw_a", "gpufw_a2", "gpufw_b", "gpufw_b2");

}  // namespace gpufw_test
