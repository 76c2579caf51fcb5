// The fixture of the performance manager's scenarios: the power-management board, booted and set
// up, with its performance-state controller, activity counters and CPU clusters at hand.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/performance.h"
#include "rig/devices/pmp/activity_counters.h"
#include "rig/devices/pmp/cluster_model.h"
#include "rig/devices/pmp/level_controller.h"
#include "rig/hosts/pmp/pmp_board.h"
#include "rig/testing/scenario.h"

namespace pmp_test {

using namespace std::chrono_literals;
namespace pw = k4417pmp::wire;
namespace wp = pw::performance;

inline constexpr uint32_t kSoc = 0, kDcs = 1, kDisp = 2, kCendro = 3;
/// The level codes of the board's domains: SOC, DISP and Cendro 2-4, DCS 4-6.
inline constexpr const uint32_t (&kFirstCode)[4] = rig::PmpBoard::kFirstCode;

class PerfScenario : public rig::Scenario {
 protected:
  /// `image` names the image that the board loads; `options` are the board's.
  explicit PerfScenario(const std::string& image = "k4417pmp",
                        const rig::Options& options = rig::ScenarioOptions())
      : Scenario(options), pmp{board, image} {}

  /// Boots, sets up the region and puts every domain at level 0.
  void Start();

  /// A type-2 request and its answer.
  uint64_t Call(uint64_t request) { return pmp.pmp().Call(request); }
  void Send(uint64_t request) { pmp.pmp().Send(request); }
  static uint64_t Request(wp::RequestCode code, uint32_t domain, uint32_t a, uint32_t b) {
    return pw::WideWord(pw::Type::kPerformance, wp::request::kCode.of(static_cast<uint8_t>(code)) |
                                                    wp::request::kDomain.of(domain) |
                                                    wp::request::kValueA.of(a) |
                                                    wp::request::kValueB.of(b));
  }
  void SetMode(uint32_t mode);

  uint32_t Level(uint32_t domain) const { return levels.code(domain) - kFirstCode[domain]; }
  /// The codes that the domain took since the start, in order.
  std::vector<uint32_t> CodesOf(uint32_t domain) const;
  void AwaitLevel(uint32_t domain, uint32_t level, rig::Duration limit = 10ms);
  /// A u32 of the power-domain window, and a wrapper line raised as its device would.
  void Write(uint64_t offset, uint32_t value) {
    board.bus().Write32(pw::address::kPowerDomains + offset, value);
  }
  void Raise(uint32_t line);
  /// The GPU's power state, told by its state line.
  void SetGpu(uint32_t state);

  /// The manager's samples so far, as counted in "Sampling Delay".
  uint64_t Samples();

  /// A u32 and a text of the shared region.
  uint32_t Region32(uint64_t offset);
  std::string RegionText(uint64_t offset, size_t size);

  rig::PmpBoard pmp;
  rig::LevelController& levels = pmp.levels();
  rig::PmpBoard::DramCounters& dram = pmp.dram_counters();
  rig::CpuClusters& clusters = pmp.clusters();
};

}  // namespace pmp_test
