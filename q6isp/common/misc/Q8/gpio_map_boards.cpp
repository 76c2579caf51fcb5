// The boards' GPIO maps: Init creates the ISP's own pin driver as driver 0 and installs the
// board's table (the configurator's GeneralGpioInit calls it); Append adds the GPIO expander once
// the camera PMUs exist (the Q8 construction calls it); SmbDeviceAppend names the I2C buses of
// the devices outside the connectivity table.
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/board_tables.h"
#include "q6isp/common/misc/Q8/gpio_tables.h"
#include "q6isp/common/misc/Q8/pemberk_gpio_drivers.h"
#include "q6isp/drivers/GPIO/CGPIODriverISP.h"
#include "vrn/core/CLogger.h"

namespace {

/// A driver's first global pin is the total of the pins before it.
void AddDriver(sGPIOConfig& config, size_t slot, CGPIODriver* driver) {
  CLogger::Log("%s %d\n", driver->NameGet(), static_cast<int>(driver->PinCountGet()));
  config.drivers[slot] = driver;
  config.firstIndex[slot] = config.totalPins;
  config.totalPins = static_cast<uint16_t>(config.totalPins + driver->PinCountGet());
}

void InstallTable(sGPIOConfig& config, const sGPIOEntry* entries, uint16_t count,
                  const uint32_t* shared, uint16_t sharedCount) {
  config.entries = entries;
  config.count = count;
  config.sharedList = shared;
  config.sharedCount = sharedCount;
}

void CreateIspPins(sGPIOConfig& config, CObject* parent) {
  AddDriver(config, 0, new CGPIODriverISP("GPIODrvISP", parent));
}

void GpioOn(int index) {
  if (CSystemConfigurator::instance != nullptr) CSystemConfigurator::instance->GpioSet(index, true);
}

/// The first empty driver slot, or kDrivers when all are taken.
size_t FreeSlot(const sGPIOConfig& config) {
  size_t slot = 0;
  while (slot < sGPIOConfig::kDrivers && config.drivers[slot] != nullptr) ++slot;
  return slot;
}

/// Steps 1 to 3 of an Append: the expander on `bus`, in the first free slot. False (after the
/// log line) without the bus or a free slot.
template <class Expander>
bool AppendExpander(sGPIOConfig& config, CObject* parent, const char* function, uint32_t bus,
                    const char* missingText, size_t* slot) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) {
    CLogger::Log("%s: Missing system configurator", function);
    return false;
  }
  *slot = FreeSlot(config);
  CSMBusController* controller = configurator->SMBInstanceGet(bus);
  if (controller == nullptr || *slot == sGPIOConfig::kDrivers) {
    CLogger::Log(missingText, function);
    return false;
  }
  auto* expander = new Expander("GPIODrvYiv", parent, controller);
  AddDriver(config, *slot, expander);
  (void)expander->OneTimeConfig();
  return true;
}

void LogAppended(const char* function, size_t slot, const sGPIOConfig& config) {
  CLogger::Log("%s %ld %p %d %p %d %d %p\n", function, static_cast<long>(slot),
               static_cast<const void*>(config.entries), static_cast<int>(config.count),
               static_cast<const void*>(config.sharedList), static_cast<int>(config.sharedCount),
               static_cast<int>(config.totalPins), static_cast<const void*>(config.refCounts));
}

constexpr int kZ7vPmu1Clock = 0;
constexpr int kZ7vPmu2Clock = 1;
constexpr int kW905PmuClock = 0;

}  // namespace

// Z7v.

int GpioMapInitZ7v(sGPIOConfig& config, CObject* parent) {
  CreateIspPins(config, parent);
  const bool twoPmu = board_tables::IsZ7vTwoPmu(board_tables::sBoardIdentity::Current());
  InstallTable(config, twoPmu ? gpio_tables::kZ7vTwoPmu : gpio_tables::kZ7vOnePmu,
               gpio_tables::kZ7vEntries, gpio_tables::kZ7vShared, 7);
  if (twoPmu) GpioOn(kZ7vPmu2Clock);
  GpioOn(kZ7vPmu1Clock);
  return 1;
}

int GpioMapAppendZ7v(sGPIOConfig& config, CObject* parent) {
  size_t slot = 0;
  if (!AppendExpander<CGPIODriverYiv>(config, parent, "GpioMapAppendZ7v", 5,
                                      "%s: I2C bus 5 missing, YIV init failed\n", &slot)) {
    return 1;
  }
  LogAppended("GpioMapAppendZ7v", slot, config);
  return 0;
}

void SmbDeviceAppendZ7v(uint32_t& busMask) {
  busMask |= board_tables::SmbDeviceMask(board_tables::sBoardIdentity::Current());
}

// W905.

int GpioMapInitW905(sGPIOConfig& config, CObject* parent) {
  CreateIspPins(config, parent);
  if (board_tables::IsW905SWideBeforeEvt(board_tables::sBoardIdentity::Current())) {
    gpio_tables::ConnectW905SWideAvdd1();
  }
  InstallTable(config, gpio_tables::gW905, gpio_tables::kW905Entries, gpio_tables::kW905Shared, 4);
  GpioOn(kW905PmuClock);
  return 1;
}

int GpioMapAppendW905(sGPIOConfig& config, CObject* parent) {
  size_t slot = 0;
  if (!AppendExpander<CGPIODriverYiv>(config, parent, "GpioMapAppendW905", 5,
                                      "%s: I2C bus 5 missing, YIV init failed\n", &slot)) {
    return 1;
  }
  CLogger::Log("%s %ld %d %d %d\n", "GpioMapAppendW905", static_cast<long>(slot),
               static_cast<int>(config.count), static_cast<int>(config.sharedCount),
               static_cast<int>(config.totalPins));
  return 0;
}

void SmbDeviceAppendW905(uint32_t& busMask) {
  busMask |= board_tables::SmbDeviceMask(board_tables::sBoardIdentity::Current());
}

// T8Q.

int GpioMapInitT8Q(sGPIOConfig& config, CObject* parent) {
  CreateIspPins(config, parent);
  InstallTable(config, gpio_tables::kT8Q, gpio_tables::kT8QEntries, nullptr, 0);
  return 1;
}

int GpioMapAppendT8Q(sGPIOConfig& config, CObject* parent) {
  size_t slot = 0;
  if (!AppendExpander<CGPIODriverYivT8Q>(config, parent, "GpioMapAppendT8Q", 3,
                                         "%s: I2C bus 3 missing, YIV init failed\n", &slot)) {
    return 1;
  }
  LogAppended("GpioMapAppendT8Q", slot, config);
  return 0;
}

void SmbDeviceAppendT8Q(uint32_t& busMask) {
  busMask |= board_tables::SmbDeviceMask(board_tables::sBoardIdentity::Current());
}
