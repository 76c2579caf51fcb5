// Board 174's wiring, and the addresses that no driver gives (labelled synthetic).
#include "rig/hosts/camera/camera_board.h"

#include "q6isp/IspEngine/wire/pio_dma.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/drivers/MIPI/wire/csi2_q8.h"
#include "q6isp/drivers/SPMI/wire/spmi.h"
#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig {
namespace {

using namespace bsp::wire;
namespace isp = q6isp::wire;

// Twenty arguments give indexes 0 to 19, which leaves room for the SPMI address argument that
// OfferSpmiAddresses fills.
constexpr size_t kBootArguments = 20;

/// Synthetic: where the SPMI configuration block and the three buses' register blocks lie, in the
/// window of the other co-processors' registers.
constexpr uint32_t kSpmiConfigurationBase = 0xFC00'0000;
// Each bus gets its own 64 KiB step: bus 0 at 0xFC01'0000, bus 2 at 0xFC03'0000.
constexpr uint32_t SpmiBusBase(unsigned bus) { return 0xFC01'0000 + 0x1'0000 * bus; }
// Checks the lowest address and the end of the highest block, which together bound all the SPMI
// blocks. The 2 is the last bus written out as a literal, so it must change if kSpmiBuses does.
static_assert(kSpmiConfigurationBase >= kPeerRegistersBase &&
              SpmiBusBase(2) + isp::spmi::kSize <= kPeerRegistersBase + kPeerRegistersSize);

/// Board 174's pins: the two sensor clocks and shutdown lines, and the strobe driver's enable.
constexpr unsigned kChannel0ClockPin = 0, kChannel2ClockPin = 1;
// Board 172 uses these same two pin numbers to release its PMUs from reset.
constexpr unsigned kChannel0EnablePin = 4, kChannel2EnablePin = 5;
constexpr unsigned kStrobeEnablePin = 17;

// Six significant digits with trailing zeros dropped: 2800.0 becomes "BUCK0 2800 mV". snprintf
// cuts the text to the buffer if it were ever longer.
std::string Millivolts(double millivolts) {
  char text[32];
  std::snprintf(text, sizeof text, "BUCK0 %.6g mV", millivolts);
  return text;
}

}  // namespace

// The parentheses matter: they make a vector of twenty zeros, where braces would make one element
// holding 20. The zeros also matter, since OfferSpmiAddresses fills its argument only when it is
// 0.
VrnHost::Settings CameraBoard::DefaultSettings() {
  return {.platform_id = kPlatformId, .boot_arguments = std::vector<uint32_t>(kBootArguments)};
}

// Decides only whether the address block is offered in the boot arguments; the SPMI masters
// themselves are built for every board.
bool CameraBoard::HasSpmi(uint32_t board) { return board == 172 || board == 173 || board == 175; }

// Members are initialised in the order the class declares them, not the order written here. pins_
// calls into processor_ and host_ is given memory_, so processor_ and memory_ have to be declared
// ahead of their users.
CameraBoard::CameraBoard(Board& board, std::string image, VrnHost::Settings settings)
    : board_(board),
      processor_(board, image),
      memory_(board, kSharedBase, kHostMemorySize),
      host_(board, memory_,
            {.name = image,
             .scratch = kHostInterfaceBase + host_interface::kScratch,
             .doorbell = kHostInterfaceBase + host_interface::kInboundSet},
            std::move(settings)),
      banks_(board),
      statistics_(board, banks_),
      afe_units_(board, banks_),
      back_end_(board, banks_),
      spmi_configuration_(isp::spmi::config::kSize),
      pins_(board.bus(), processor_.host_interface()),
      mipi_(board),
      lpdp_(board),
      power_(board),
      back_channel_(host_),
      offline_blocks_(board, banks_),
      isp_window_(board),
      peer_(board),
      power_domains_(board, kPmuBase) {
  board.bus().AddRam("host memory", kSharedBase, kSharedSize);
  processor_.host_interface().OnRing([this](unsigned group) { host_.OnDoorBell(group); });
  // kBlockReset is an absolute address, while the hook takes an offset from the start of the host
  // interface, hence the subtraction.
  processor_.host_interface().OnWrite(
      isp::isp_host_words::kBlockReset - kHostInterfaceBase,
      [this](uint32_t value) { configuration().BlockResetWritten(value); });
  // The two tests are independent, so one write that pulses both bits resets both statistics
  // pipes.
  configuration().OnBlockReset([this](uint32_t pulsed) {
    if (isp::isp_host_words::kStatisticsPipe0Reset.in(pulsed)) statistics_.BlockReset(0);
    if (isp::isp_host_words::kStatisticsPipe1Reset.in(pulsed)) statistics_.BlockReset(1);
  });
  AddI2c();
  AddSpmi();
  WireRails();
  ConnectIspLines();
}

// Gives each master its own bus object and the interrupt line at its index after kFirstLine. The
// expander is attached to a bus of the ISP's own masters; board 172 attaches a separate one behind
// a PMU bridge.
void CameraBoard::AddI2c() {
  for (unsigned bus = 0; bus < kI2cBuses; ++bus) {
    i2c_masters_[bus] =
        std::make_unique<camera::I2cMaster>(board_, "ISP I2C master " + std::to_string(bus),
                                            isp::i2c_master::Base(bus), i2c_buses_[bus]);
    processor_.interrupts().Connect(isp::i2c_master::kFirstLine + bus, i2c_masters_[bus]->line());
  }
  i2c_buses_[kExpanderBus].Attach(isp::gpio_expander::kAddress, expander_);
}

// Maps the configuration block and the masters, then writes their addresses into shared host
// memory. It only stores the block's location in spmi_addresses_; the boot argument is filled
// later, at Start.
void CameraBoard::AddSpmi() {
  board_.bus().AddDevice("SPMI configuration", kSpmiConfigurationBase, isp::spmi::config::kSize,
                         spmi_configuration_);
  for (unsigned bus = 0; bus < kSpmiBuses; ++bus) {
    spmi_masters_[bus] = std::make_unique<camera::SpmiMaster>(
        board_, "SPMI master " + std::to_string(bus), SpmiBusBase(bus));
    processor_.interrupts().Connect(isp::spmi::kFirstLine + bus, spmi_masters_[bus]->line());
  }
  // The address block, as the host's boot loader leaves it.
  spmi_addresses_ = memory_.Allocate(isp::spmi::kAddressBlockWords * sizeof(uint32_t));
  // Zeroed first, so any word that is neither the configuration word nor a bus word is written as
  // 0 and not left undefined.
  std::array<uint32_t, isp::spmi::kAddressBlockWords> words{};
  words[isp::spmi::kConfigurationWord] = kSpmiConfigurationBase;
  for (unsigned bus = 0; bus < kSpmiBuses; ++bus) {
    words[isp::spmi::kFirstBusWord + bus] = SpmiBusBase(bus);
  }
  memory_.Write(spmi_addresses_, words);
}

// Creates each rail at the present level of its pin or expander output, then follows the changes.
// rails_ must be filled before the handlers are registered, because they look up their rail in it.
void CameraBoard::WireRails() {
  rails_ = {
      .channel0_clock = power_.AddRail("channel 0 clock", pins_.high(kChannel0ClockPin)),
      .channel0_enable = power_.AddRail("channel 0 enable", pins_.high(kChannel0EnablePin)),
      .channel0_focus = power_.AddRail("focus supply", expander_.level()),
      .channel2_clock = power_.AddRail("channel 2 clock", pins_.high(kChannel2ClockPin)),
      .channel2_enable = power_.AddRail("channel 2 enable", pins_.high(kChannel2EnablePin)),
      .strobe_enable = power_.AddRail("strobe enable", pins_.high(kStrobeEnablePin)),
  };
  pins_.OnChange([this](unsigned pin, bool high) {
    switch (pin) {
      case kChannel0ClockPin:
        return power_.Set(rails_.channel0_clock, high);
      case kChannel0EnablePin:
        return power_.Set(rails_.channel0_enable, high);
      case kChannel2ClockPin:
        return power_.Set(rails_.channel2_clock, high);
      case kChannel2EnablePin:
        return power_.Set(rails_.channel2_enable, high);
      case kStrobeEnablePin:
        return power_.Set(rails_.strobe_enable, high);
      default:
        // Pins without a rail here are ignored, so other listeners can use them freely.
        return;
    }
  });
  expander_.OnOutput([this](bool level) { power_.Set(rails_.channel0_focus, level); });
  // The voltage is only noted as text in the power record; the focus rail itself follows the
  // on/off output above.
  expander_.OnVoltage([this](double millivolts) { power_.Note(Millivolts(millivolts)); });
}

// The ISP rows take consecutive interrupt lines from kFirstIspLine, whereas each PIO DMA engine
// takes its base and line from a table, so those need not be adjacent.
void CameraBoard::ConnectIspLines() {
  for (unsigned row = 0; row < isp::kIspLineCount; ++row) {
    processor_.interrupts().Connect(isp::kFirstIspLine + row, configuration().line(row));
  }
  processor_.interrupts().Connect(q6isp::wire::csi2_q8::kLine, mipi_.line());
  for (unsigned engine = 0; engine < isp::pio_dma::kEngineCount; ++engine) {
    pio_[engine] = std::make_unique<camera::PioDma>(board_, "PIO DMA " + std::to_string(engine));
    board_.bus().AddDevice("PIO DMA " + std::to_string(engine), isp::pio_dma::kBase[engine],
                           camera::PioDma::kSize, *pio_[engine]);
    processor_.interrupts().Connect(isp::pio_dma::kLine[engine], pio_[engine]->line());
  }
}

void CameraBoard::OfferSpmiAddresses() {
  std::vector<uint32_t>& arguments = host_.settings().boot_arguments;
  // An index equal to the size is already past the end, so "<=" is what rejects a list one entry
  // too short.
  if (!HasSpmi(board_number()) || arguments.size() <= isp::spmi::kAddressBootArgument) return;
  uint32_t& argument = arguments[isp::spmi::kAddressBootArgument];
  // A value already set in the settings wins, which also makes a second call harmless.
  if (argument == 0) argument = spmi_addresses_;
}

// Returns the register models to their reset state after power is removed. The shared host memory
// and the boot arguments are not touched here, so the SPMI address block is still in place for
// Resume.
void CameraBoard::ResetIsp() {
  banks_.Reset();
  back_end_.Reset();
  timers().Reset();
  for (auto& master : i2c_masters_) master->Reset();
  spmi_configuration_.Wipe();
  for (auto& master : spmi_masters_) master->Reset();
}

// Puts the address block into the boot arguments before the host starts, and has the host started
// before the processor gets power. It does not wait for the boot; Boot does.
void CameraBoard::Start() {
  OfferSpmiAddresses();
  host_.Start();
  processor_.PowerOn();
}

void CameraBoard::Boot() {
  Start();
  host_.AwaitBoot();
}

// Waits for both sides: the host must have seen the stop and the processor must allow power-off.
// Only then is power cut, and the blocks are reset after that, so running firmware never sees its
// registers cleared.
void CameraBoard::PowerOffWhenStopped() {
  board_.RunUntil([&] { return host_.stopped() && processor_.AllowsPowerOff(); },
                  VrnHost::kDefaultTimeout, "the camera to stop");
  processor_.PowerOff();
  ResetIsp();
}

// The host is prepared before power returns, so it is ready when the processor begins to run.
// Unlike Start, this neither offers the SPMI addresses again nor calls host_.Start().
void CameraBoard::Resume() {
  host_.PrepareResume();
  processor_.PowerOn();
  board_.RunUntil([&] { return host_.resumed(); }, VrnHost::kDefaultTimeout,
                  "the camera to resume");
}

}  // namespace rig
