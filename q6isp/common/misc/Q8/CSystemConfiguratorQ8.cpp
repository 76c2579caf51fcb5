// The Q8 configurator's life and its bus, block and face-depth interrupt answers.
#include "q6isp/common/misc/Q8/CSystemConfiguratorQ8.h"

#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/LPDP/wire/lpdp.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SPMI/CSpmiControllerQ7.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/drivers/timer/wire/isp_timer.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

// Builds the hardware services in dependency order and takes them down in reverse where one needs
// another: SPMI masters first, then the board's GPIO entries, then the power supply that is
// discovered last. The bus table joins the base's ISP buses with the bridged ones, and the
// face-depth calls go through the first SPMI master. On a board without PMUs, or when that master
// is missing, those calls do nothing and return 0.
constexpr char kLogSource[] = "./q6isp/common/misc/Q8/CSystemConfiguratorQ8";

namespace timer = q6isp::wire::isp_timer;

/// The face-depth interrupt: PMU slave 9's external line 11, cleared by writing back its status.
constexpr uint8_t kPmuSlave = 9;
constexpr uint32_t kHalvexLine = 11;
constexpr uint16_t kHalvexStatus = 0x1DC0;
constexpr uint32_t kHalvexTimeoutMs = 10;

}  // namespace

CSystemConfiguratorQ8::CSystemConfiguratorQ8(const char* name, CObject* parent, bool restore)
    : CSystemConfigurator(name, parent, restore) {
  lpdp =
      new CLPDPQ8(NameAppend("LPDP", 0), this, hal::Window(hal::Address(q6isp::wire::lpdp::kBase)));
  CreateTimers();
  debugUtility = new CDebugUtility("DebugUtil", this);
  block0Supported = false;
  // The low slots copy the base's pointers, and the bridged slots start out null.
  // SpmiControllerInit is called after this, so that what it brings up is not wiped by these
  // loops.
  for (size_t bus = 0; bus < kISPBuses; ++bus) buses[bus] = ispBuses[bus];
  for (size_t bus = kISPBuses; bus < kBuses; ++bus) buses[bus] = nullptr;
  if (OnPmuBoard()) (void)SpmiControllerInit();
  AppendBoardGpios();
  // Discovery runs only when no supply is set yet, so an existing one is not replaced.
  if (powerSupply == nullptr) powerSupply = PowerDiscoverSPMI("PowerSupplyDrv", this);
  if (powerSupply != nullptr) {
    // Init must not be called before the supply's task is ready.
    powerSupply->WaitTaskReady();
    (void)powerSupply->Init();
  }
}

CSystemConfiguratorQ8::~CSystemConfiguratorQ8() {
  // Waits for the supply before the drivers and buses below are taken away.
  if (powerSupply != nullptr) (void)powerSupply->WaitHWReady();
  // The PMUs' GPIO drivers de-initialise over their SPMI masters: before those go.
  GeneralGpioDeinit();
  // Starts above the ISP buses because the lower slots only copy the base's pointers; deleting
  // them here would destroy objects that this class did not make.
  for (size_t bus = kISPBuses; bus < kBuses; ++bus) {
    delete buses[bus];
    buses[bus] = nullptr;
  }
  // The masters go after the bridged buses and the GPIO drivers, which work over them.
  for (CSpmiControllerQ8*& master : spmi) {
    delete master;
    master = nullptr;
  }
  delete debugUtility;
  debugUtility = nullptr;
}

void CSystemConfiguratorQ8::CreateTimers() {
  static constexpr const char* kNames[kTimers] = {"ISPTimer0", "ISPTimer1", "ISPTimer2",
                                                  "ISPTimer3"};
  // Timer n takes the n-th register base and interrupt line, so timer 2 uses kFirstLine + 2.
  for (unsigned n = 0; n < kTimers; ++n) {
    timers[n].timer = new CISPTimerQ8(kNames[n], this, hal::Window(hal::Address(timer::Base(n))),
                                      timer::kFirstLine + static_cast<int>(n), IspTimerFrequency());
    timers[n].available = true;
  }
}

bool CSystemConfiguratorQ8::OnPmuBoard() const {
  const uint32_t board = CEnvironment::instance->PlatformId();
  return board == kBoardZ7v || board == kBoardZ7vB || board == kBoardW905;
}

void CSystemConfiguratorQ8::AppendBoardGpios() {
  switch (CEnvironment::instance->PlatformId()) {
    case kBoardZ7v:
    case kBoardZ7vB:
      (void)GpioMapAppendZ7v(gpioConfig, this);
      break;
    case kBoardT8Q:
      (void)GpioMapAppendT8Q(gpioConfig, this);
      break;
    case kBoardW905:
      (void)GpioMapAppendW905(gpioConfig, this);
      break;
    default:
      break;
  }
}

CSMBusController* CSystemConfiguratorQ8::SMBInstanceGet(uint32_t bus) {
  // A bus number out of range is a programming error here, whereas SpmiInstanceGet answers one
  // with null. A bridged bus that was never made also comes back as null, so callers on boards
  // without PMUs have to expect it.
  VRN_ASSERT(bus < kBuses);
  if (bus < kISPBuses && buses[bus] == nullptr) return CSystemConfigurator::SMBInstanceGet(bus);
  return buses[bus];
}

CSpmiController* CSystemConfiguratorQ8::SpmiInstanceGet(uint32_t bus) {
  // The host's SPMI commands name the bus: one this processor lacks has no controller.
  return bus < kSpmiBuses ? spmi[bus] : nullptr;
}

// Only block 0 depends on the flag, which the constructor sets to false; every other block counts
// as supported.
bool CSystemConfiguratorQ8::IsHWBlockSupported(eISPHWBlock block) {
  return block != 0 || block0Supported;
}

uint32_t CSystemConfiguratorQ8::HalvexInterruptCtrl(bool enable, SEMA semaphore) {
  if (!OnPmuBoard() || spmi[0] == nullptr) return 0;
  if (enable) {
    (void)spmi[0]->ExternalInterruptSemaRegister(kPmuSlave, kHalvexLine, semaphore);
  } else {
    (void)spmi[0]->ExternalInterruptSemaUnregister(kHalvexLine, semaphore);
  }
  return 1;
}

uint32_t CSystemConfiguratorQ8::HalvexIntEventClear() {
  if (!OnPmuBoard() || spmi[0] == nullptr) return 0;
  // The status register's address goes high byte first.
  const uint8_t address[2] = {static_cast<uint8_t>(kHalvexStatus >> 8),
                              static_cast<uint8_t>(kHalvexStatus & 0xFF)};
  // Starts at zero, so if the read leaves it untouched, the write-back carries no set bits. The
  // write takes the 16-bit register number itself, while the read takes it as the two bytes 0x1D,
  // 0xC0.
  uint8_t status = 0;
  (void)spmi[0]->Read(kPmuSlave, address, sizeof address, &status, 1, kHalvexTimeoutMs);
  (void)spmi[0]->Write(kPmuSlave, kHalvexStatus, static_cast<unsigned char>(status),
                       kHalvexTimeoutMs);
  return 1;
}

uint64_t CSystemConfiguratorQ8::HalvexIntTimeStamp() {
  if (!OnPmuBoard() || spmi[0] == nullptr) return 0;
  return spmi[0]->IsrTimeGet();
}
