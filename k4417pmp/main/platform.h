// The platform description that the image carries, and the state that the start-up derives from
// it and from the image settings. Nothing writes the description after the start-up.
//
// A register window is named by an address word: with bit 63 clear it is the physical address;
// with bit 63 set, bits 56-62 index the host's relocation table (when `DART` is on) and the word
// without its top byte is the address otherwise.
#pragma once

#include <cstdint>
#include <span>

#include "base/bits.h"
#include "hal/address.h"
#include "k4417pmp/main/host_region.h"
#include "k4417pmp/main/settings.h"
#include "kernel/dev/device.h"
#include "kernel/status.h"

class mrl_fifo_unit;
class mrl_power_manager;
class mrl_qiv;
class mrl_report_fifo;
class mrl_spmi_controller;

namespace k4417pmp {

struct BatteryConfig;
struct EnergyHubConfig;
struct PmConfig;
struct PowerMonitorConfig;
struct sampler_config;
struct pmu_telemetry_config;

namespace window_address {
inline constexpr base::Bit kRelocated{63};
inline constexpr base::Field kTableIndex{.shift = 56, .width = 7};
inline constexpr base::Field kAddress{.shift = 0, .width = 56};
}  // namespace window_address

/// A device whose register window the image resolves at run time.
struct DeviceWindow {
  mrl_device* device;
  uint64_t address;  ///< An address word, as above.
  uint64_t size;
};

/// The SoC register space that the sampler reads.
struct SamplerWindow {
  static constexpr uint64_t kDefaultSize = 256 * 1024 * 1024;

  hal::BusAddress base;
  uint64_t size_a;  ///< Without the sampler switch.
  uint64_t size_b;  ///< With it.
  bool mapped = false;
  hal::Address mapped_base{};
  uint64_t mapped_size = 0;

  uint64_t SizeFor(bool sampler_on) const {
    const uint64_t size = sampler_on ? size_b : size_a;
    return size != 0 ? size : kDefaultSize;
  }
};

/// What the performance manager and the parameter table give the rest of the image. A null entry
/// leaves its step out.
struct ManagerHooks {
  /// Starts the manager on the region's area; a step of the host's set-up.
  MRL_status (*start_performance_manager)(const PmConfig& config) = nullptr;
  void (*start_dram_statistics)() = nullptr;
  /// Queues a type-2 word without blocking; false when it does not fit or nobody takes it.
  bool (*queue_performance_request)(uint64_t request) = nullptr;
  /// Lists every provider's parameters in the region; the set-up's last step.
  void (*fill_parameter_table)() = nullptr;
  /// Sets the parameter of the table's `index`; the value in force, or `kNoParameter`.
  uint32_t (*set_parameter)(uint32_t index, uint32_t value) = nullptr;
};

struct Platform {
  SamplerWindow* sampler_window = nullptr;
  /// Set in the power-domain controller's register `kPowerDomainControl` at start and wake.
  uint8_t power_domain_bit = 8;
  uint8_t trace_enable = 1;
  /// Histogram report slots; 0 takes the image default.
  uint8_t histogram_slots = 86;
  uint16_t power_thread_stack = 2048;
  /// Upper bound of `TCAP`.
  uint32_t trace_ring_limit = 0xFC00;
  mrl_spmi_controller* spmi = nullptr;
  mrl_spmi_controller* alternative_spmi = nullptr;
  DeviceWindow wrapper_interrupts{};  ///< The unit whose source the report FIFO is.
  DeviceWindow report_fifo{};
  /// The DRAM energy multiplier, then the letters of the sampler's power domains.
  const uint8_t* dram_statistics = nullptr;
  const EnergyHubConfig* energy_hub = nullptr;
  const PmConfig* performance_manager = nullptr;
  const PowerMonitorConfig* power_monitor = nullptr;
  const pmu_telemetry_config* telemetry = nullptr;
  const sampler_config* sampler = nullptr;
  const BatteryConfig* battery = nullptr;
  /// Lines of the interrupt-controller variant are routed with 1 << this.
  uint8_t routing_line = 6;

  ManagerHooks manager{};
  mrl_power_manager* power_domains = nullptr;
  mrl_qiv* interrupt_controller = nullptr;
  DeviceWindow wrapper_timers{};
};

/// Offsets in the power-domain controller's window and the wrapper timer window.
inline constexpr uint64_t kPowerDomainControl = 0xD4004;
inline constexpr uint64_t kWrapperTimerEnables[] = {0x4, 0x8};
inline constexpr base::Bit kWrapperTimerEnable{16};
inline constexpr uint64_t kWrapperTimerMode = 0x4000;
inline constexpr uint32_t kWrapperTimerModeValue = 3;

/// The cascade of the interrupt-controller variant on the wrapper's interrupt unit.
inline constexpr uint32_t kCascadeLine = 0x10000;

/// Where the host rings wrapper line `line`: one bit of a doorbell page.
struct Doorbell {
  hal::BusAddress address;
  uint64_t bit;
};
constexpr Doorbell DoorbellOf(uint32_t line) {
  return {hal::BusAddress(0x2'3BC1'C000 + uint64_t{line / 8} * 0x4000), uint64_t{1} << (line % 8)};
}

/// What the start-up made of the description and the settings.
class PlatformState {
 public:
  void Publish(const Platform& platform, const FeatureSwitches& switches) {
    platform_ = &platform;
    switches_ = switches;
  }

  const Platform* platform() const { return platform_; }
  const FeatureSwitches& switches() const { return switches_; }
  PmpShared& region() { return region_; }
  const PmpShared& region() const { return region_; }

  /// The SPMI controller that the set-up brought up for the PMU ADCs; null before.
  mrl_spmi_controller* spmi() const { return spmi_; }
  void SetSpmi(mrl_spmi_controller* spmi) { spmi_ = spmi; }

  /// Resolves the window and maps it. MRL_ST_NOT_FOUND, and the device left unmapped, when the
  /// host's relocation table has no address for it.
  [[nodiscard]] MRL_status MapWindow(const DeviceWindow& window) const;
  /// The physical address that the address word stands for; 0 when the table has none.
  hal::BusAddress Resolve(uint64_t address) const;

 private:
  const Platform* platform_ = nullptr;
  FeatureSwitches switches_;
  PmpShared region_;
  mrl_spmi_controller* spmi_ = nullptr;
};

/// The image's state.
PlatformState& State();

}  // namespace k4417pmp
