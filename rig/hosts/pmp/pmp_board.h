// The power-management processor's board: the co-processor with the SoC devices that the image
// drives, and the host that speaks its "pmp" endpoint. Every window that the image maps has its
// model here, so that any scenario boots the whole image.
//
//   PmpBoard pmp(board);
//   pmp.Boot();
//   const uint64_t page = pmp.pmp().SetUp();
#pragma once

#include <array>
#include <memory>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/kernel/power_manager.h"
#include "rig/devices/kernel/qiv.h"
#include "rig/devices/kernel/report_fifo.h"
#include "rig/devices/kernel/spmi_master.h"
#include "rig/devices/pmp/activity_counters.h"
#include "rig/devices/pmp/cluster_model.h"
#include "rig/devices/pmp/doorbell_pages.h"
#include "rig/devices/pmp/level_controller.h"
#include "rig/devices/pmp/sensor_bank.h"
#include "rig/devices/pmp/soc_registers.h"
#include "rig/devices/pmp/velmo_pmu.h"
#include "rig/hosts/kernel/coprocessor.h"
#include "rig/hosts/pmp/pmp_host.h"

namespace rig {

class PmpBoard {
 public:
  /// The level codes that the boot loader leaves the domains at: SOC, DCS, DISP, Cendro.
  static constexpr uint32_t kFirstCode[LevelController::kDomains] = {2, 4, 2, 2};
  static constexpr size_t kDramControllers = std::size(k4417pmp::wire::performance::kDramCounters);
  using DramCounters = std::array<std::unique_ptr<ActivityCounters>, kDramControllers>;

  /// `image` names the image that the board loads.
  explicit PmpBoard(Board& board, const std::string& image = "k4417pmp");

  Coprocessor& coprocessor() { return coprocessor_; }
  KernelHost& host() { return coprocessor_.host(); }
  PmpHost& pmp() { return pmp_; }
  KernelLoader& loader() { return coprocessor_.loader(); }
  PowerManager& power_domains() { return power_domains_; }
  SpmiMaster& spmi() { return spmi_; }
  VelmoPmu& pmu() { return pmu_; }
  /// The start of the SoC register space that the sampler reads.
  SocRegisters& soc_registers() { return soc_registers_; }
  ReportFifo& report_fifo() { return report_fifo_; }
  /// The on-chip sensors: the DRAM's temperature is channel 0 of bank 7.
  SensorBank& sensors() { return sensors_; }
  Storage& hub_publish() { return hub_publish_; }
  Storage& wrapper_timers() { return wrapper_timers_; }
  DoorbellPages& doorbells() { return doorbells_; }
  LevelController& levels() { return levels_; }
  ActivityCounters& device_counters() { return device_counters_; }
  /// The power-domain controller's energy counters, 16 bytes apart, at its counter block.
  ActivityCounters& domain_counters() { return domain_counters_; }
  /// The devices' power-node energy counters, one window a device.
  /// One window of counters a DRAM controller.
  DramCounters& dram_counters() { return dram_counters_; }
  CpuClusters& clusters() { return clusters_; }
  /// The level controller driver's progress register.

  /// A cold boot, up to the hello on "pmp"; answers the hello.
  uint64_t Boot();

 private:
  Coprocessor coprocessor_;
  PowerManager power_domains_;
  Qiv interrupt_controller_;
  Storage& wrapper_timers_;
  Storage& hub_publish_;
  SpmiMaster spmi_;
  VelmoPmu pmu_;
  SocRegisters soc_registers_;
  SensorBank sensors_;
  FifoUnit fifo_unit_;
  ReportFifo report_fifo_;
  DoorbellPages doorbells_;
  LevelController levels_;
  ActivityCounters device_counters_;
  ActivityCounters domain_counters_;
  ActivityCounters node_counters_;
  DramCounters dram_counters_;
  CpuClusters clusters_;
  Storage& level_progress_;
  PmpHost pmp_;
};

}  // namespace rig
