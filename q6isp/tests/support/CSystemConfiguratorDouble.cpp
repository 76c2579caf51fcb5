// The configurator double's tables.
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"

#include <cstdio>
#include <cstring>

#include "hal/cpu.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/drivers/timer/wire/isp_timer.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "q6isp/tests/support/CSystemConfiguratorDouble";

constexpr uint32_t kBoardDefault400k = 224;

/// One board's I2C rows: speed, then the words for 0x38, 0x30 and 0x2C.
constexpr sSMBSetupRegs kT8QFast{1'000'000, 0x3133'33A9, 0x3003'0020, 0x3000'6020};
constexpr sSMBSetupRegs kT8QBus1{400'000, 0x4333'33A9, 0x4434'0000, 0x4433'0000};
constexpr sSMBSetupRegs kDefault400k{400'000, 0x3133'2009, 0x3003'0020, 0x3000'6020};
constexpr sSMBSetupRegs kDefault{1'000'000, 0x3133'2009, 0x3003'0020, 0x3000'6020};

struct GpioRow {
  int gpio;
  CSystemConfiguratorDouble::GpioRoute route;
};
using Route = CSystemConfiguratorDouble::GpioRoute;
/// Board 174's map. GPIO 43, the bias supply's good line, is an ISP pin of the test board that
/// a scenario drives.
constexpr GpioRow kT8QGpios[] = {
    {0, {Route::kIspPins, 0}},  {1, {Route::kIspPins, 1}},  {2, {Route::kIspPins, 4}},
    {3, {Route::kIspPins, 5}},  {7, {Route::kIspPins, 17}}, {8, {Route::kExpander, 0}},
    {43, {Route::kIspPins, 6}},
};

}  // namespace

CSystemConfiguratorDouble::CSystemConfiguratorDouble(CObject* parent)
    : CSystemConfigurator("SystemConfigurator", parent) {
  for (unsigned channel = 0; channel < kChannels; ++channel) {
    sChannelConnectivity& record = connectivities_[channel];
    std::memset(&record, 0xFF, sizeof record);
    record.linkFlag = 0;
    record.probeList = nullptr;
    std::snprintf(record.name, sizeof record.name, "Channel%u", channel);
    record.powerRedirect = 0;
    record.reserved1 = 0;
  }
  instance = this;
}

CSystemConfiguratorDouble::~CSystemConfiguratorDouble() { instance = nullptr; }

void CSystemConfiguratorDouble::IspTimersAdd() {
  namespace timer = q6isp::wire::isp_timer;
  for (unsigned n = 0; n < timer::kCount; ++n) {
    char name[vrn::kNameSize];
    std::snprintf(name, sizeof name, "ISPTimer%u", n);
    ISPTimerSet(n, new CISPTimerQ8(name, this, hal::Window(hal::Address(timer::Base(n))),
                                   timer::kFirstLine + static_cast<int>(n), IspTimerFrequency()));
  }
}

void CSystemConfiguratorDouble::Refuse(const char* call) {
  CLogger::Log("CONFIGURATOR DOUBLE: %s is not for the drivers\n", call);
  VRN_ASSERT_TEXT(false, call);
  hal::Stop();
}

CSMBusController* CSystemConfiguratorDouble::SMBInstanceGet(uint32_t bus) {
  return bus < kBusNumbers ? buses_[bus] : nullptr;
}

CSpmiController* CSystemConfiguratorDouble::SpmiInstanceGet(uint32_t bus) {
  return bus < spmi_.size() ? spmi_[bus] : nullptr;
}

uint32_t CSystemConfiguratorDouble::GetDeviceSMBRegisterMap(unsigned long bus,
                                                            sSMBSetupRegs* regs) {
  if (bus >= kBuses || regs == nullptr) return 1;
  switch (CEnvironment::instance->PlatformId()) {
    case kBoardT8Q:
      *regs = bus == 1 ? kT8QBus1 : kT8QFast;
      break;
    case kBoardDefault400k:
      *regs = kDefault400k;
      break;
    default:
      *regs = kDefault;
  }
  return 0;
}

CISPTimer* CSystemConfiguratorDouble::ISPTimerGet() {
  for (TimerSlot& slot : timers_) {
    if (slot.timer != nullptr && slot.available) {
      slot.available = false;
      return slot.timer;
    }
  }
  VRN_ERROR("ISPTimerGet: NULL\n");
  return nullptr;
}

void CSystemConfiguratorDouble::ISPTimerReturn(CISPTimer* timer) {
  for (TimerSlot& slot : timers_) {
    if (slot.timer == timer && timer != nullptr) slot.available = true;
  }
}

CSystemConfiguratorDouble::GpioRoute CSystemConfiguratorDouble::GpioRouteGet(int gpio) {
  const uint32_t board = CEnvironment::instance->PlatformId();
  if (board == kBoardT8Q || (board == t8qMapAlso_ && board != 0)) {
    for (const GpioRow& row : kT8QGpios) {
      if (row.gpio == gpio) return row.route;
    }
  }
  return {GpioRoute::kNone, 0};
}

CGPIODriver* CSystemConfiguratorDouble::DriverOf(GpioRoute route) const {
  return route.driver == GpioRoute::kIspPins    ? pins_
         : route.driver == GpioRoute::kExpander ? expander_
                                                : nullptr;
}

void CSystemConfiguratorDouble::GpioSet(int gpio, bool on) {
  const GpioRoute route = GpioRouteGet(gpio);
  CGPIODriver* driver = DriverOf(route);
  if (driver == nullptr) {
    VRN_ERROR("GpioSet: no GPIO %d\n", gpio);
    return;
  }
  driver->GpioSet(route.pin, on);
}

uint32_t CSystemConfiguratorDouble::GpioRead(int gpio) {
  const GpioRoute route = GpioRouteGet(gpio);
  CGPIODriver* driver = DriverOf(route);
  if (driver == nullptr) {
    VRN_ERROR("GpioRead: no GPIO %d\n", gpio);
    return 0;
  }
  return driver->GpioRead(route.pin) & 1;
}

void CSystemConfiguratorDouble::GpioInfo() {
  for (const GpioRow& row : kT8QGpios) {
    if (CGPIODriver* driver = DriverOf(row.route)) {
      CLogger::Log("  gpio %d: %s pin %u = %u\n", row.gpio, driver->NameGet(),
                   unsigned{row.route.pin}, driver->GpioRead(row.route.pin));
    }
  }
}

uint32_t CSystemConfiguratorDouble::GetDeviceSensorResetMap(uint32_t) {
  CLogger::Log("%s: %s: Q8 support deprecated, use new GPIODrv\n", NameGet(),
               "GetDeviceSensorResetMap");
  return 0;
}

uint32_t CSystemConfiguratorDouble::GetDeviceSensorClockMap(uint32_t) {
  CLogger::Log("%s: %s: Q8 support deprecated, use new GPIODrv\n", NameGet(),
               "GetDeviceSensorClockMap");
  return 0;
}

const sChannelConnectivity* CSystemConfiguratorDouble::ConnectivitiesGet(unsigned long channel) {
  return channel < kChannels ? &connectivities_[channel] : nullptr;
}
