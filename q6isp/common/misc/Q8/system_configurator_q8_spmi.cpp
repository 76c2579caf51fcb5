// The camera power-management chips (PMUs): their SPMI masters, from the address block that boot
// argument 15 names, their GPIO drivers in the board's map and the I2C buses they bridge (4 to 7
// on SPMI 0, 8 to 11 on SPMI 1, 12 to 15 on SPMI 2); and the reset of all of it on resume.
#include <cstdio>

#include "q6isp/common/misc/Q8/CSystemConfiguratorQ8.h"
#include "q6isp/common/misc/Q8/pemberk_gpio_drivers.h"
#include "q6isp/drivers/GPIO/wire/pemberk.h"
#include "q6isp/drivers/I2C/CSMBusControllerPemberkBridge.h"
#include "q6isp/drivers/SPMI/CSpmiControllerQ7.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CTimeProfiler.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"

namespace {

constexpr char kLogSource[] = "./q6isp/common/misc/Q8/CSystemConfiguratorQ8";

namespace pemberk = q6isp::wire::pemberk;

/// Boot argument 15: the physical address of the SoC's SPMI address block.
constexpr size_t kSpmiBootArg = 15;
/// The block's words: the configuration base, then (from word 2) each bus's base.
constexpr uint32_t kConfigurationWord = 0;
// Word 1 is not read here. The base of bus n is word 2 + n, so bus 1 reads byte offset 12.
constexpr uint32_t kFirstBusWord = 2;
// Five words cover the two leading ones and three bus bases. Wiring and unwiring use this same
// length, so reading a further word means enlarging it.
constexpr size_t kBlockBytes = 5 * sizeof(uint32_t);
constexpr int kFirstSpmiLine = 29;
constexpr int kBusDebugLevel = 20;
/// Each PMU bridges four buses, from 4 on.
constexpr uint32_t kBridgesPerPmu = 4;
constexpr uint32_t kFirstBridgeBus = 4;
// An SPMI index or a bridged bus number is added to this mark: 0x5A06'0201 stands for SPMI 1 and
// 0x5A06'020A for bus 10. The numbers 0 to 2 and 4 to 15 do not overlap, so one base serves both.
constexpr uint32_t kDebugMarkSpmi = 0x5A06'0200;
constexpr uint32_t kDebugMarkReset = 0x5A06'0280;
constexpr size_t kDebugRegister = 6;

// Rounds the bus down to its group of four, then counts groups from 4 on: bus 10 gives 8 / 4 - 1 =
// 1. Below 4 the unsigned result would wrap, so the range has to be checked before the call.
uint32_t SpmiOfBridge(uint32_t bus) { return (bus & ~3u) / kBridgesPerPmu - 1; }

void Profile(const char* label) {
  if (CTimeProfiler::instance != nullptr) CTimeProfiler::instance->Profiling(label);
}

/// Makes the PMU's board driver and runs its one-time configuration: the driver, or null after
/// deleting it with `result` its failure.
template <typename Driver>
CGPIODriverPemberk* PmuDriverMake(const char* name, CObject* parent, CSpmiController* master,
                                  uint32_t& result) {
  auto* driver = new Driver(name, parent, master);
  result = driver->OneTimeConfig();
  if (result == 0) return driver;
  delete driver;
  return nullptr;
}

}  // namespace

// Can be called again, as GpioReset does: a bus that already has a master only gets its addresses
// set anew, and its driver is not appended to the map a second time. Returns 1 when the address
// block cannot be used, otherwise the first append failure or 0. A failing bus does not stop the
// ones after it.
uint32_t CSystemConfiguratorQ8::SpmiControllerInit() {
  uint32_t block = 0;
  if (CEnvironment::instance->BootArg(kSpmiBootArg, &block) != 0) {
    VRN_ERROR("%s: Fail to get SOC_SPMI boot arg \n", NameGet());
    return 1;
  }
  CMMU* mmu = CMMU::instance;
  // The block has to stay wired for as long as `words` is read, so each later exit unwires it with
  // the same address and length. Without an MMU object both steps are skipped.
  if (mmu != nullptr && mmu->WireShared(hal::Address(block), kBlockBytes, 0, __LINE__) != 0) {
    VRN_ERROR("%s: Fail to wire shared SOC_SPMI boot arg \n", NameGet());
    return 1;
  }
  const hal::Window words{hal::Address(block)};
  const uint32_t configuration = words.read32(kConfigurationWord * 4);
  if (configuration == 0) {
    VRN_ERROR("Invalid SOC_SPMI_CSR base address %#08zx", static_cast<size_t>(configuration));
    if (mmu != nullptr) (void)mmu->UnwireShared(hal::Address(block), kBlockBytes, 0, __LINE__);
    return 1;
  }
  uint32_t result = 0;
  for (uint32_t bus = 0; bus < kSpmiBuses; ++bus) {
    if (!SpmiBusUsed(bus)) continue;
    const uint32_t base = words.read32((kFirstBusWord + bus) * 4);
    // A zero base is logged and leaves a null slot, which the bridge set-up and the reset test
    // for; it does not change the result.
    if (base == 0) {
      VRN_ERROR("Invalid SOC_SPMI_%u base address %#08zx", bus, static_cast<size_t>(base));
      spmi[bus] = nullptr;
      continue;
    }
    if (spmi[bus] != nullptr) {
      (void)spmi[bus]->ConfigAndBaseAddressSet(configuration, base);
      continue;
    }
    spmi[bus] =
        new CSpmiControllerQ8(NameAppend("Spmi", static_cast<int>(bus)), this, configuration, base,
                              kFirstSpmiLine + static_cast<int>(bus), kBusDebugLevel);
    // The master must already be in `spmi` here, because the append reaches
    // SmbBridgeControllerInit, which looks it up there and refuses the bus if it is null.
    const uint32_t appended = GpioMapAppendSpmiDev(bus, spmi[bus]);
    if (appended != 0) {
      VRN_ERROR("GPIO map append failed for bus %u", bus);
      if (result == 0) result = appended;
    }
  }
  Profile("MSC_SPMI_DONE");
  if (mmu != nullptr) (void)mmu->UnwireShared(hal::Address(block), kBlockBytes, 0, __LINE__);
  return result;
}

// Chooses the driver class by bus and board, puts the configured driver in the first free slot and
// brings up its bridges. The driver is deleted if its configuration fails or the map is full; once
// in the map it stays, even when a bridge fails and the result becomes 1.
uint32_t CSystemConfiguratorQ8::GpioMapAppendSpmiDev(uint32_t bus, CSpmiController* master) {
  size_t slot = 0;
  while (slot < sGPIOConfig::kDrivers && gpioConfig.drivers[slot] != nullptr) ++slot;
  const uint32_t board = CEnvironment::instance->PlatformId();
  CGPIODriverPemberk* driver = nullptr;
  uint32_t configured = 0;
  if (bus == 0 && (board == kBoardZ7v || board == kBoardZ7vB)) {
    driver = PmuDriverMake<CGPIODriverPemberkPMU1>("GPIODrvPMU1", this, master, configured);
  } else if (bus == 0) {
    driver = PmuDriverMake<CGPIODriverPemberkPMU>("GPIODrvPMU", this, master, configured);
  } else if (bus == 1) {
    driver = PmuDriverMake<CGPIODriverPemberkPMU2>("GPIODrvPMU2", this, master, configured);
  } else {
    VRN_ERROR("%s: Unsupported SPMI bus %u\n", "GpioMapAppendSpmiDev", bus);
    return 1;
  }
  if (driver == nullptr) {
    VRN_ERROR("%s: Pemberk %u one time config failed!", "GpioMapAppendSpmiDev", bus);
    return configured;
  }
  // The search stops at kDrivers when no slot is null, and storing there would write past the
  // array.
  if (slot == sGPIOConfig::kDrivers) {
    delete driver;
    return 1;
  }
  gpioConfig.drivers[slot] = driver;
  CLogger::Print("%s %d\n", driver->NameGet(), static_cast<int>(driver->PinCountGet()));
  // The driver's pins start at the total so far, so this is stored before the total grows: with
  // 100 pins mapped and a driver of 20, firstIndex is 100 and the total becomes 120.
  gpioConfig.firstIndex[slot] = gpioConfig.totalPins;
  gpioConfig.totalPins = static_cast<uint16_t>(gpioConfig.totalPins + driver->PinCountGet());
  uint32_t result = 0;
  const uint32_t first = kFirstBridgeBus + bus * kBridgesPerPmu;
  for (uint32_t n = first; n < first + kBridgesPerPmu; ++n) {
    // For SPMI 1 the loop covers buses 8 to 11, and a mask of 0x0500 would let through only 8 and
    // 10.
    if ((smbBusMask >> n & 1) == 0) continue;
    if (SmbBridgeControllerInit(n, driver) != 0) {
      VRN_ERROR("%s: Failed to initialize Pemberk %u SMB bridge %u", "GpioMapAppendSpmiDev", bus,
                n);
      if (result == 0) result = 1;
    }
  }
  return result;
}

// Makes the controller that fits the chip's revision. `pmu` must be a CGPIODriverPemberk, since
// the cast below does not check it.
uint32_t CSystemConfiguratorQ8::SmbBridgeControllerInit(uint32_t bus, CGPIODriver* pmu) {
  if (bus < kFirstBridgeBus || bus >= kBuses) {
    VRN_ERROR("%s: Invalid I2C bus %u", "SmbBridgeControllerInit", bus);
    return 1;
  }
  const uint32_t spmiBus = SpmiOfBridge(bus);
  // The bridge's number within its PMU, 0 to 3: bus 10 gives 10 - 8 = 2.
  const uint32_t bridge = bus - (bus & ~3u);
  if (spmi[spmiBus] == nullptr) {
    VRN_ERROR("%s SPMI_%u missing, skip bus %u", "SmbBridgeControllerInit", spmiBus, bus);
    return 1;
  }
  const uint64_t revision = static_cast<CGPIODriverPemberk*>(pmu)->ChipRevisionGet();
  const vrn::Name name = NameAppend("Smb", static_cast<int>(bus));
  if (pemberk::IsA0(revision)) {
    buses[bus] = new CSMBusControllerPemberkBridge(name, this, bridge, spmiBus, kBusDebugLevel);
  } else if (pemberk::IsB0(revision)) {
    buses[bus] = new CSMBusControllerPemberkBridgeB0(name, this, bridge, spmiBus, kBusDebugLevel);
  } else {
    VRN_ERROR("%s Unsupported chip revision %#x", "SmbBridgeControllerInit",
              static_cast<unsigned>(revision));
    // With an unsupported revision the set-up goes on only if the slot already holds a controller;
    // otherwise the call below would go through null.
    if (buses[bus] == nullptr) return 1;
  }
  buses[bus]->SetSMBRegisters(bridge, false);
  Profile("MSC_SPMI_DONE");
  return 0;
}

void CSystemConfiguratorQ8::GpioReset() {
  // Runs first so that existing masters have their addresses again before the PMU drivers are
  // reset. Its failure does not stop the reset.
  if (OnPmuBoard()) (void)SpmiControllerInit();
  size_t next = 0;
  if (gpioConfig.drivers[0] != nullptr) {
    (void)gpioConfig.drivers[0]->Reset();
    next = 1;
  }
  CEnvironment::instance->LogToGPR(kDebugMarkReset, kDebugRegister);
  for (uint32_t s = 0; s < kSpmiBuses; ++s) {
    // A skipped bus leaves `next` where it is: driver slots are paired with the buses handled, not
    // with bus numbers, which relies on the PMU drivers standing in the map in bus order after the
    // first driver.
    if (!SpmiBusUsed(s) || spmi[s] == nullptr) continue;
    CGPIODriver* pmu = next < sGPIOConfig::kDrivers ? gpioConfig.drivers[next] : nullptr;
    if (pmu == nullptr) {
      VRN_ERROR("%s: GPIO driver index %d is null pointer", "GpioReset", static_cast<int>(next));
      break;
    }
    (void)pmu->Reset();
    CEnvironment::instance->LogToGPR(kDebugMarkSpmi + s, kDebugRegister);
    const uint32_t first = kFirstBridgeBus + s * kBridgesPerPmu;
    for (uint32_t n = first; n < first + kBridgesPerPmu; ++n) {
      // Null means that the bus was never brought up, for instance because its mask bit is clear.
      if (buses[n] == nullptr) continue;
      (void)buses[n]->Reset();
      buses[n]->SetSMBRegisters(s, false);
      buses[n]->ErrorCountClear();
      CEnvironment::instance->LogToGPR(kDebugMarkSpmi + n, kDebugRegister);
    }
    ++next;
  }
  // Resets the drivers that the loop above did not reach, including those after an early break;
  // slots before `next` have had their reset.
  for (; next < sGPIOConfig::kDrivers; ++next) {
    if (gpioConfig.drivers[next] != nullptr) (void)gpioConfig.drivers[next]->Reset();
  }
}
