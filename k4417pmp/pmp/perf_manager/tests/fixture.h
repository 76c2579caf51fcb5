// The fixture of the performance manager's scenarios: the power-management board with the
// performance-state controller, the activity counters and the progress register, booted and set up.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/performance.h"
#include "rig/devices/pmp/activity_counters.h"
#include "rig/devices/pmp/level_controller.h"
#include "rig/hosts/pmp/pmp_board.h"
#include "rig/testing/scenario.h"

namespace pmp_test {

using namespace std::chrono_literals;
namespace pw = k4417pmp::wire;
namespace wp = pw::performance;

inline constexpr uint32_t kSoc = 0, kDcs = 1, kDisp = 2, kCendro = 3;
/// The level codes of the board's domains: SOC, DISP and Cendro 2-4, DCS 4-6.
inline constexpr uint32_t kFirstCode[] = {2, 4, 2, 2};

class PerfScenario : public rig::Scenario {
 protected:
  PerfScenario();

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

  /// A u32 and a text of the shared region.
  uint32_t Region32(uint64_t offset);
  std::string RegionText(uint64_t offset, size_t size);

  rig::PmpBoard pmp{board};
  rig::LevelController levels{board, "level controller", pw::address::kInterruptController};
  rig::ActivityCounters device_counters{board, "device counters", 0x2'0015'4000, 0x3000};
  std::array<std::unique_ptr<rig::ActivityCounters>, 8> dram;
  rig::Storage& progress{
      board.bus().AddStorage("level progress", wp::kDebugRegister, wp::kDebugRegisterSize)};
};

}  // namespace pmp_test
