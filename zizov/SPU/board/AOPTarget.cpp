// The board target of this board, and its part of start-up.
#include "zizov/SPU/board/AOPTarget.h"

#include <array>
#include <cstring>

#include "base/bits.h"
#include "kernel/core/vm.h"
#include "kernel/dev/wrapper_config.h"
#include "kernel/patchbay.h"
#include "zizov/SPU/board/platform.h"
#include "zizov/SPU/bus/bus_devices.h"
#include "zizov/SPU/service/SPUService.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/SPU/service/log.h"
#include "zizov/wire/board.h"

namespace spu {
// The analytics extensions of the services that report to the host's analytics.
void AttachAnalyticsExtension(SPUService& service);
}  // namespace spu

namespace {

using spu::board::kWindowSize;

constexpr kernel::Patch<uint32_t> kBoardVariant{"AOPt"};

/// The always-on block's power and pad registers that start-up programs. What the power words
/// mean is the hardware's; these are the values that it is given.
namespace always_on {
inline constexpr uint32_t kPowerA = 0x104, kPowerB = 0x108, kPowerC = 0x10C;
inline constexpr uint32_t kPowerAValue = 0x7DC3F020, kPowerBValue = 0xE0003C00,
                          kPowerCValue = 0xFFFFFFEF;
/// Two bits a pad field, sixteen fields a word.
inline constexpr uint32_t kPadFields = 0x200, kPadFieldsPerWord = 16, kPadFieldWidth = 2;
}  // namespace always_on

/// The word of each SCM device's register block that the extensions' start sets a bit in.
namespace scm_block {
inline constexpr uint32_t kControl = 0x1C;
inline constexpr base::Bit kExtensionsEnable{11};
}  // namespace scm_block

constexpr size_t kInterfaces = 15;
constexpr size_t kBuses = 3;

struct PinConfiguration {
  uint16_t pin;
  uint32_t configuration;
};
/// The board's only table; other variants apply nothing more.
constexpr PinConfiguration kGpioTable0[] = {{16, 0x807}, {14, 0x807}, {29, 0x200}};

constexpr std::pair<uint32_t, uint16_t> kBoardPins[] = {{0, 29}, {1, 28},  {3, 5},  {4, 6},
                                                        {9, 22}, {10, 35}, {11, 27}};

class BoardTarget final : public AOPTarget {
 public:
  void init() override {
    gpio_pins_.fill(spu::kNoPin);
    for (const auto& [interface, pin] : kBoardPins) gpio_pins_[interface] = pin;
  }
  void startBuses(uint32_t flags) override { spu::StartBoardController(flags); }
  spu::Status busForInterface(uint32_t interface, uint32_t* bus, uint32_t* scm) const override {
    const spu::ProximityBus proximity = spu::BoardProximityBus();
    const std::pair<uint32_t, uint32_t> kRoutes[] = {
        {4, 0}, {proximity.bus, proximity.scm}, {kNoBus, 2}};
    const bool known = interface < std::size(kRoutes);
    if (bus != nullptr) *bus = known ? kRoutes[interface].first : kNoBus;
    if (scm != nullptr) *scm = known ? kRoutes[interface].second : kNoBus;
    return known ? spu::kOk : spu::kUnsupported;
  }
  uint16_t gpioForInterface(uint32_t interface) const override {
    return interface < kInterfaces ? gpio_pins_[interface] : spu::kNoPin;
  }
  bool isScmBus(uint32_t bus) const override {
    return bus < kBuses && kBusKinds[bus] == BusKind::kScm;
  }
  bool busExists(uint32_t bus) const override { return bus < kBuses; }
  BusKind busKind(uint32_t bus) const override {
    if (bus == kControllerBus) return static_cast<BusKind>(spu::BoardControllerBus().kind);
    return bus < kBuses ? kBusKinds[bus] : BusKind::kController;
  }
  I2CController* busControllerFor(uint32_t bus) const override {
    return bus == kControllerBus ? spu::BoardControllerBus().controller : nullptr;
  }
  I2CSCMController* scmController(uint32_t index) const override {
    return index < 2 ? spu::BoardScmController(index) : nullptr;
  }
  mrl_device* deviceForInterface(uint32_t interface) const override {
    switch (interface) {
      case 0:
      case 1:
      case 2:
        return &spu::bus::ScmDevice(0);
      case 3:
      case 5:
        return &spu::bus::ScmDevice(1);
      case 6:
        return &spu::platform::Uart(2);
      default:
        return nullptr;
    }
  }
  mrl_device* busHardwareFor(uint32_t bus) const override {
    if (bus == kControllerBus) return spu::BoardControllerBus().hardware;
    return bus < kScmBuses ? &spu::bus::ScmDevice(bus) : nullptr;
  }
  KQSMBDevice* ioDevice(uint32_t index) const override {
    return index < spu::io_device::kCount ? spu::BoardRegisterDevice(index) : nullptr;
  }

 private:
  static constexpr uint32_t kScmBuses = 2;  ///< "i2cm0" and "i2cm1".
  static constexpr uint32_t kControllerBus = 2;
  static constexpr BusKind kBusKinds[kBuses] = {BusKind::kScm, BusKind::kScm, BusKind::kController};
  std::array<uint16_t, kInterfaces> gpio_pins_{};
};

constinit BoardTarget* target = nullptr;

hal::Window MapWindow(uint64_t physical) {
  const hal::Address mapped = MRL_vm_map_device(hal::BusAddress(physical), kWindowSize);
  SPU_ASSERT_VALUE(static_cast<bool>(mapped), physical);
  return hal::Window{mapped};
}

void WriteAlwaysOnRegisters(hal::Window registers) {
  registers.write32(always_on::kPowerA, always_on::kPowerAValue);
  registers.write32(always_on::kPowerB, always_on::kPowerBValue);
  registers.write32(always_on::kPowerC, always_on::kPowerCValue);
}

void ApplyGpioTable() {
  if (kBoardVariant.Read() != 0) return;  // Table 0 is the only one.
  for (const PinConfiguration& entry : kGpioTable0)
    SPU_gpio_controller(entry.pin).Configure(spu::PinNumber(entry.pin), entry.configuration);
}

/// Each field is cleared and then set, in two read-modify-write steps.
void SetPadFields(hal::Window registers) {
  using namespace always_on;
  constexpr std::pair<uint32_t, uint32_t> kFields[] = {{15, 1}, {16, 1}, {17, 2}, {18, 1}};
  for (const auto& [field, value] : kFields) {
    const uint32_t offset = kPadFields + sizeof(uint32_t) * (field / kPadFieldsPerWord);
    const base::Field pad{.shift = kPadFieldWidth * (field % kPadFieldsPerWord),
                          .width = kPadFieldWidth};
    registers.clear32(offset, static_cast<uint32_t>(pad.mask()));
    registers.set32(offset, static_cast<uint32_t>(pad.of(value)));
  }
}

void AOP_target_attach_extensions() {
  AOP_get_target().startBuses(0);
  for (const uint64_t block : spu::board::kScmRegisterBlocks) {
    const hal::Window registers = MapWindow(block);
    registers.set32(scm_block::kControl,
                    static_cast<uint32_t>(scm_block::kExtensionsEnable.mask()));
  }
  for (SPUServiceDescriptor& row : spu::ServiceTable()) {
    if (row.has(SPUServiceDescriptor::kFailed) || row.object == nullptr) continue;
    if (std::strcmp(row.name, "prox") == 0 || std::strcmp(row.name, "ttw") == 0)
      spu::AttachAnalyticsExtension(*row.object);
  }
}

}  // namespace

bool AOPTarget::usesScm(uint32_t interface) const {
  uint32_t scm = kNoBus;
  return busForInterface(interface, nullptr, &scm) == spu::kOk && scm != kNoBus;
}

uint32_t AOPTarget::proxI2CBus() const {
  uint32_t bus = kNoBus;
  busForInterface(spu::interface::kProximity, &bus, nullptr);
  return bus == kNoBus ? 255 : bus;
}

uint32_t AOPTarget::proxScmIndex() const {
  uint32_t scm = kNoBus;
  busForInterface(spu::interface::kProximity, nullptr, &scm);
  return scm == kNoBus ? 255 : scm;
}

AOPTarget& AOP_get_target() {
  if (target == nullptr) {
    target = spu::MakeStatic<BoardTarget>();
    target->init();
  }
  return *target;
}

void AOP_target_init() {
  const hal::Window always_on = MapWindow(spu::board::kAlwaysOnRegisters);
  WriteAlwaysOnRegisters(always_on);
  AOP_get_target();
  ApplyGpioTable();
  AOP_get_target();
  SetPadFields(always_on);
  AOP_target_attach_extensions();
}

void AOP_target_power_hook(uint32_t mode) {
  // The wrapper's configuration device is its power sub-device: mode 0 lets it gate the core's
  // power, mode 2 takes that back.
  if (mode != 0 && mode != 2) MRL_abort("unsupported %#x", static_cast<unsigned>(mode));
  MRL_dev_control(&MRL_dev_obk_config, MRL_WRAPPER_SET_ENABLE, mode == 0);
}
