// An image on the camera processor together with its host and the camera's board: the ISP's
// register banks with the configuration block and the time code, its timers, I2C masters with
// their buses, SPMI masters, pins, the GPIO expander and the rails, the rest of the ISP's register
// window, and in the peer window the registers that the camera only stores to with the ISP's power
// domains at kPmuBase: what the product image touches from power-on. Where scenarios and jobs
// start.
//
// The board number is the host's platform identifier. 174, the default, has no camera PMU and
// every chip on an ISP I2C bus; on 172, 173 and 175 boot argument 15 points the image at the SPMI
// masters' addresses.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/afe_unit.h"
#include "rig/devices/camera/back_end_scaler.h"
#include "rig/devices/camera/camera_power.h"
#include "rig/devices/camera/gpio_expander.h"
#include "rig/devices/camera/i2c_master.h"
#include "rig/devices/camera/isp_banks.h"
#include "rig/devices/camera/isp_pins.h"
#include "rig/devices/camera/isp_window.h"
#include "rig/devices/camera/lpdp_receiver.h"
#include "rig/devices/camera/mipi_receivers.h"
#include "rig/devices/camera/offline_blocks.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/devices/camera/pio_dma.h"
#include "rig/devices/camera/power_domains.h"
#include "rig/devices/camera/processor.h"
#include "rig/devices/camera/spmi_master.h"
#include "rig/devices/camera/statistics_pipes.h"
#include "rig/hosts/camera/back_channel_host.h"
#include "rig/hosts/vrn/vrn_host.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig {

class CameraBoard {
 public:
  static constexpr uint32_t kPlatformId = 174;
  /// The host memory that the host hands out, from the window's start. The host's memory fills
  /// the image's whole window, as on a device: the rest is there for an address that names it.
  static constexpr uint32_t kHostMemorySize = 512 * base::kMiB;
  /// Where the image's window of host memory ends.
  static constexpr uint64_t kHostWindowEnd = bsp::wire::kSharedBase + bsp::wire::kSharedSize;
  static constexpr unsigned kI2cBuses = 4;
  static constexpr unsigned kSpmiBuses = 3;
  /// The I2C bus of the GPIO expander.
  static constexpr unsigned kExpanderBus = 3;
  /// Where the host places the ISP's power domains, in the peer window.
  static constexpr uint64_t kPmuBase = 0xF140'0000;

  /// Board 174's rails, by what they feed.
  struct Rails {
    camera::CameraPower::Rail channel0_clock, channel0_enable, channel0_focus;
    camera::CameraPower::Rail channel2_clock, channel2_enable;
    camera::CameraPower::Rail strobe_enable;
  };

  /// Board 174, and 20 boot arguments of 0.
  static VrnHost::Settings DefaultSettings();
  /// Whether a board has SPMI masters to a camera PMU.
  static bool HasSpmi(uint32_t board);

  /// Adds host memory to the board; another image's host may share memory().
  explicit CameraBoard(Board& board, std::string image = "q6isp",
                       VrnHost::Settings settings = DefaultSettings());

  /// Powers on; the host answers as the board runs.
  void Start();
  /// The same, and waits until the image has acknowledged the host's go.
  void Boot();
  /// Waits until the image has suspended or shut down, then takes its power and the ISP's.
  void PowerOffWhenStopped();
  /// Powers a suspended image on, and waits until it is back.
  void Resume();

  uint32_t board_number() { return host_.settings().platform_id; }
  Board& board() { return board_; }

  camera::Processor& processor() { return processor_; }
  Core& core() { return processor_.core(); }
  HostMemory& memory() { return memory_; }
  VrnHost& host() { return host_; }

  camera::IspBanks& banks() { return banks_; }
  camera::ConfigurationBlock& configuration() { return banks_.configuration(); }
  camera::StatisticsPipes& statistics() { return statistics_; }
  camera::AfeUnits& afe_units() { return afe_units_; }
  camera::TimeCode& time_code() { return banks_.configuration().time_code(); }
  /// The back-end scaler and its two co-processors.
  camera::BackEndScaler& back_end() { return back_end_; }
  camera::IspTimers& timers() { return processor_.host_interface().timers(); }
  camera::I2cMaster& i2c(unsigned bus) { return *i2c_masters_.at(bus); }
  I2cBus& i2c_bus(unsigned bus) { return i2c_buses_.at(bus); }
  camera::SpmiMaster& spmi(unsigned bus) { return *spmi_masters_.at(bus); }
  camera::IspPins& pins() { return pins_; }
  camera::MipiReceivers& mipi() { return mipi_; }
  camera::PioDma& pio(unsigned engine) { return *pio_.at(engine); }
  camera::LpdpReceiver& lpdp() { return lpdp_; }
  camera::GpioExpander& expander() { return expander_; }
  camera::CameraPower& power() { return power_; }
  const Rails& rails() const { return rails_; }
  camera::BackChannelHost& back_channel() { return back_channel_; }
  /// The offline vision blocks (data sources 14-18 and 21).
  camera::OfflineBlocks& offline_blocks() { return offline_blocks_; }
  /// The ISP's register window where no other model answers.
  camera::IspWindow& isp_window() { return isp_window_; }
  /// The peer window's stored-to registers (PMP descriptors, id-clear tables).
  camera::PeerRegisters& peer() { return peer_; }
  /// The ISP's power domains at kPmuBase.
  camera::PowerDomainUnit& power_domains() { return power_domains_; }

 private:
  void AddI2c();
  void AddSpmi();
  void WireRails();
  void ConnectIspLines();
  /// Points boot argument 15 at the SPMI addresses, unless the scenario has set it.
  void OfferSpmiAddresses();
  /// The ISP loses its power with the processor's; the host interface and the pins keep theirs.
  void ResetIsp();

  Board& board_;
  camera::Processor processor_;
  HostMemory memory_;
  VrnHost host_;
  camera::IspBanks banks_;
  camera::StatisticsPipes statistics_;
  camera::AfeUnits afe_units_;
  camera::BackEndScaler back_end_;
  std::array<I2cBus, kI2cBuses> i2c_buses_;
  std::array<std::unique_ptr<camera::I2cMaster>, kI2cBuses> i2c_masters_;
  Storage spmi_configuration_;
  std::array<std::unique_ptr<camera::SpmiMaster>, kSpmiBuses> spmi_masters_;
  uint32_t spmi_addresses_ = 0;
  camera::IspPins pins_;
  camera::MipiReceivers mipi_;
  std::array<std::unique_ptr<camera::PioDma>, 2> pio_;
  camera::LpdpReceiver lpdp_;
  camera::GpioExpander expander_;
  camera::CameraPower power_;
  Rails rails_{};
  camera::BackChannelHost back_channel_;
  camera::OfflineBlocks offline_blocks_;
  camera::IspWindow isp_window_;
  camera::PeerRegisters peer_;
  camera::PowerDomainUnit power_domains_;
};

}  // namespace rig
