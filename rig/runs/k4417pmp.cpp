// Boots the power-management image, hands it the shared region as the host's driver does, and
// checks what it publishes against the board's models.
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/message.h"
#include "k4417pmp/wire/performance.h"
#include "rig/devices/pmp/activity_counters.h"
#include "rig/devices/pmp/cluster_model.h"
#include "rig/devices/pmp/level_controller.h"
#include "rig/hosts/pmp/pmp_board.h"
#include "rig/runs/run.h"

namespace rig {
namespace {

namespace pw = k4417pmp::wire;

void Boot(Run& run, PmpBoard& pmp, uint64_t& hub_page) {
  pmp.Boot();
  const uint64_t answer = pmp.pmp().SetUp();
  hub_page = pw::kHubPage.in(answer);
  const bool right = pw::SubtypeOf(answer) == uint8_t(pw::SystemSubtype::kSetUpDone) &&
                     hub_page != 0 && pmp.hub_publish().Peek32(0) == hub_page;
  run.Check("boot, hello and set-up",
            Format("hub page 0x%llx, published 0x%x", static_cast<unsigned long long>(hub_page),
                   pmp.hub_publish().Peek32(0)),
            right);
}

void Echo(Run& run, PmpBoard& pmp) {
  const uint64_t answer = pmp.pmp().Call(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEcho));
  run.Check("echo", Format("0x%016llx", static_cast<unsigned long long>(answer)),
            answer == pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEchoed));
}

namespace wp = pw::performance;

/// The models that the performance manager drives and reads, in place before the boot.
struct PerformanceModels {
  explicit PerformanceModels(Board& board)
      : levels(board, "level controller", pw::address::kInterruptController),
        devices(board, "device counters", wp::kDeviceCounters, wp::kDeviceCountersSize),
        progress(
            board.bus().AddStorage("level progress", wp::kDebugRegister, wp::kDebugRegisterSize)),
        clusters(board) {
    for (size_t i = 0; i < std::size(wp::kDramCounters); ++i)
      dram.push_back(std::make_unique<ActivityCounters>(
          board, Format("dram counters %zu", i), wp::kDramCounters[i], wp::kDramCountersSize));
    for (uint32_t d = 0; d < LevelController::kDomains; ++d) levels.ForceCode(d, kFirstCode[d]);
  }

  /// Bytes per sampling period of 250 us, three fifths read, spread over the controllers.
  void Traffic(double bytes) {
    const double per_second = bytes / 250e-6 / static_cast<double>(dram.size());
    for (auto& controller : dram) {
      controller->SetRate(wp::kDramReadBytes, per_second * 3 / 5);
      controller->SetRate(wp::kDramWriteBytes, per_second * 2 / 5);
    }
  }

  static constexpr uint32_t kFirstCode[] = {2, 4, 2, 2};  ///< SOC, DCS, DISP, Cendro
  static constexpr uint32_t kDcs = 1;
  LevelController levels;
  ActivityCounters devices;
  Storage& progress;
  std::vector<std::unique_ptr<ActivityCounters>> dram;
  CpuClusters clusters;
};

/// Powers VENC and plays two DRAM loads: the DCS codes that the level controller took, and how
/// long it ran each level.
void SteerByLoad(Run& run, PmpBoard& pmp, PerformanceModels& models) {
  const bool set = pmp.pmp().Call(0x0020200000010000) == 0x0020300000010000 &&
                   pmp.pmp().Call(0x0020800000830001) == 0x0020900000830001;
  const Time start = run.board().now();
  models.Traffic(2.5e6);
  run.board().RunFor(std::chrono::milliseconds(5));
  models.Traffic(5e6);
  run.board().RunFor(std::chrono::milliseconds(5));
  const Time end = run.board().now();
  std::string codes;
  std::vector<uint32_t> seen;
  for (const LevelController::Change& change : models.levels.changes(PerformanceModels::kDcs)) {
    codes += Format("%s%u", codes.empty() ? "" : ",", change.code);
    seen.push_back(change.code);
  }
  std::string times;
  for (uint32_t level = 0; level < 3; ++level) {
    const Duration at = models.levels.TimeAt(
        PerformanceModels::kDcs, PerformanceModels::kFirstCode[PerformanceModels::kDcs] + level,
        start, end);
    times += Format("%s%.0f", level == 0 ? "" : "/", InSeconds(at) * 1e6);
  }
  // Each load moves DCS one level within two samples and a step of the controller.
  const double at0 = InSeconds(models.levels.TimeAt(PerformanceModels::kDcs, 4, start, end));
  const double at1 = InSeconds(models.levels.TimeAt(PerformanceModels::kDcs, 5, start, end));
  run.Check("DCS under 2.5e6, 5e6 B/250us",
            Format("codes %s, us at 0/1/2 %s", codes.c_str(), times.c_str()),
            set && seen == std::vector<uint32_t>{4, 5, 6} && at0 < 550e-6 && at1 > 4.4e-3 &&
                at1 < 5.6e-3);
  models.Traffic(0);
}

}  // namespace

void Job(Run& run) {
  PmpBoard pmp(run.board());
  PerformanceModels models(run.board());
  uint64_t hub_page = 0;
  Boot(run, pmp, hub_page);
  Echo(run, pmp);
  SteerByLoad(run, pmp, models);
  run.Check("log", "\"PMP started\"", pmp.host().syslog().Contains("PMP started"));
  std::ofstream log(run.OutputPath("log.txt"));
  for (const SyslogLine& line : pmp.host().syslog().lines()) log << line.text << '\n';
}

}  // namespace rig
