// The projector chip's probe, construction and destruction, its rails and the chip's reset and
// initialisation.
#include "q6isp/drivers/STROBE/CStrobeDastro.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/CAPACITY/CTukko.h"
#include "q6isp/drivers/CAPACITY/CZelkor.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/STROBE/dastro_driver.h"
#include "vrn/core/CLogger.h"

namespace {

using dastro_driver::kLogSource;

/// The connectivity record that names the capacitance monitor's bus (its fourth word).
constexpr unsigned long kMonitorRecord = 3;
// Stands in for the monitor's bus when there is no configurator or no connectivity record; the
// constructor then probes for the monitor on the projector's own bus.
constexpr int32_t kOwnBus = -1;
constexpr int32_t kRailSettleMs = 10;

/// The register list the constructor starts from.
constexpr sDastroRegPair kInitialList[] = {
    {dastro::reg::kFixed28, 0},       {dastro::reg::kChannelSelectC, 0},
    {dastro::reg::kIout0, 0},         {dastro::reg::kIout1, 9},
    {dastro::reg::kIout2, 0},         {dastro::reg::kFixed4E, 0},
    {dastro::reg::kFixed4F, 0},       {dastro::reg::kAuxSelect, 0},
    {dastro::reg::kIout3, 0},         {dastro::reg::kIout4, 0},
    {dastro::reg::kContextEnable, 1}, {dastro::reg::kConfig55, 0x1F},
    {dastro::reg::kFixed56, 0},       {dastro::reg::kDelay, 0},
    {dastro::reg::kDelay + 1, 0},     {dastro::reg::kDelay + 2, 0},
    {dastro::reg::kDelay2, 0},        {dastro::reg::kDelay2 + 1, 0},
    {dastro::reg::kDelay2 + 2, 0},    {dastro::reg::kIdleVoltage0, 6},
    {dastro::reg::kIdleVoltage1, 6},  {sDastroRegPair::kEnd, 0},
};
// The constructor copies the whole list, end marker included, into regList_, so a longer list
// would write past that array.
static_assert(std::size(kInitialList) <= CStrobeDastro::kRegListEntries);

/// The module limit words that GetProjectorSpec reports.
constexpr uint32_t kSpecLimits[CStrobeDastro::kLimits] = {220, 141000, 14882, 7, 200000, 16000, 7};

struct CodeRow {
  uint32_t value;
  uint8_t code;
};

/// 6.0 MHz to 27.5 MHz in steps of 0.5 MHz, code = frequency / 125 kHz.
constexpr auto kClockTable = [] {
  std::array<CodeRow, 44> rows{};
  for (uint32_t n = 0; n < rows.size(); ++n) {
    const uint32_t hz = 6000000 + 500000 * n;
    // The division is exact because each step of 500 kHz is four codes: row 0 gives 48 and row 43,
    // 27.5 MHz, gives 220, which still fits the byte.
    rows[n] = {hz, static_cast<uint8_t>(hz / 125000)};
  }
  return rows;
}();
/// 0 mV, then 850 mV to 2350 mV in steps of 50 mV with codes 1 to 31.
constexpr auto kVoltageTable = [] {
  std::array<CodeRow, 32> rows{};
  // Starting at 1 leaves row 0 as value 0 with code 0, so an input of 1 to 849 mV also ends at
  // code 0.
  for (uint32_t n = 1; n < rows.size(); ++n) rows[n] = {800 + 50 * n, static_cast<uint8_t>(n)};
  return rows;
}();

/// The row with the largest value not above `input` among all rows but the last, which bounds the
/// table; at or above the bound the code is left as it is.
template <size_t kRows>
void LUTSearch(const std::array<CodeRow, kRows>& rows, uint32_t input, uint8_t& code, int level) {
  // The bound itself is refused: 2350 mV is logged and keeps the old code, while 2349 mV selects
  // the 2300 mV row, code 30.
  if (input >= rows.back().value) {
    VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError, "%s: %d not exists\n", "LUTSearch",
               static_cast<int>(input));
    return;
  }
  // An input below the first row falls back to row 0, so a clock of 5 MHz gets the 6 MHz code, 48.
  // The rows must ascend, because the loop keeps the last match.
  size_t chosen = 0;
  for (size_t n = 0; n + 1 < kRows; ++n) {
    if (rows[n].value <= input) chosen = n;
  }
  code = rows[chosen].code;
}

// Skips a line that is not fitted and does nothing before the configurator exists, so callers can
// pass a rail record unchecked.
void SetGpio(uint16_t gpio, bool on) {
  if (gpio != kNoPowerRail && CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->GpioSet(gpio, on);
  }
}

// Raises the clock line last and waits for it to settle; without a clock line there is no wait at
// all.
void RaiseGpios(const sPowerRailInfo& rails) {
  SetGpio(rails.aux1Gpio, true);
  SetGpio(rails.aux2Gpio, true);
  SetGpio(rails.shutdownGpio, true);
  if (rails.clockGpio != kNoPowerRail) {
    SetGpio(rails.clockGpio, true);
    ISP_delay(0, kRailSettleMs);
  }
}

// Takes the lines down in the reverse order of RaiseGpios, clock first, with no delay.
void LowerGpios(const sPowerRailInfo& rails) {
  SetGpio(rails.clockGpio, false);
  SetGpio(rails.shutdownGpio, false);
  SetGpio(rails.aux2Gpio, false);
  SetGpio(rails.aux1Gpio, false);
}

}  // namespace

// Probes for the chip and returns a new driver that the caller owns, or null. The rails go up
// before the first bus access, and each rejection after that point lowers them again.
CStrobeDriver* CStrobeDastro::IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                         unsigned long position) {
  if (bus == nullptr) return nullptr;
  sPowerRailInfo rails;
  // All ones in every field gives LowerGpios and PowerRailUpdate defined values even when the rail
  // lookup fails and the mapping is skipped.
  std::memset(&rails, 0xFF, sizeof rails);
  void* handle = nullptr;
  if (CPowerSupply::instance != nullptr &&
      CPowerSupply::instance->GetPowerRail(position, kPowerRailProjector, &handle) != 0 &&
      handle != nullptr) {
    CPowerSupply::instance->PowerRailMapping(handle, &rails);
    RaiseGpios(rails);
  }
  const uint8_t address = dastro::reg::kDevIdHigh;
  uint8_t id[3] = {};
  // One read from the high id byte fetches three in a row: id high, id low, version.
  if (bus->Read(dastro::kAddress, &address, 1, id, sizeof id, dastro_driver::kLongestTimeout) !=
      0) {
    bus->ErrorCountAdd(-1);
    LowerGpios(rails);
    return nullptr;
  }
  const uint16_t devId = static_cast<uint16_t>(id[0] << 8 | id[1]);
  // The version byte is checked for kDevIdA alone; kDevIdB0 passes with any version.
  if (devId == dastro::kDevIdA && id[2] != dastro::kVersionA) {
    CLogger::Print("Unsupported Dastro version %02x%02x%02x\n", unsigned{id[0]}, unsigned{id[1]},
                   unsigned{id[2]});
    LowerGpios(rails);
    return nullptr;
  }
  if (devId != dastro::kDevIdA && devId != dastro::kDevIdB0) {
    CLogger::Print("Unrecognized Dastro DEVID %02x%02x%02x\n", unsigned{id[0]}, unsigned{id[1]},
                   unsigned{id[2]});
    LowerGpios(rails);
    return nullptr;
  }
  // Packs the id into bits 16-31 and the version into bits 8-15, so bytes 12 34 56 (hex) become
  // 0x12345600. The constructor already resets and initialises the chip, so the rails must be up
  // by now.
  auto* driver = new CStrobeDastro(name, parent, hal::Window(), bus,
                                   uint32_t{devId} << 16 | uint32_t{id[2]} << 8);
  driver->PositionSet(position);
  driver->PowerRailUpdate(&rails);
  const uint32_t version = driver->ProjectorHWVersionGet();
  // 0x102 and above pass, 0 passes below after a log line, and 1 to 0x101 are rejected.
  if (version > 0x101) return driver;
  CLogger::Print("%s: Unsupported PROJ HW version %x\n", name, version);
  if (version == 0) return driver;  // No capacitance monitor: still a projector.
  // The destructor still writes to the chip, so the driver has to go before the rails drop.
  delete driver;
  LowerGpios(rails);
  return nullptr;
}

CStrobeDastro::CStrobeDastro(const char* name, CObject* parent, hal::Window registerBase,
                             CSMBusController* bus, uint32_t chipId)
    : CStrobeDriver(name, parent, registerBase, bus, dastro::kAddress), chipId_(chipId) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const sChannelConnectivity* record =
      configurator != nullptr ? configurator->ConnectivitiesGet(kMonitorRecord) : nullptr;
  const int32_t monitorBus = record != nullptr ? record->strobeBBus : kOwnBus;
  CSMBusController* qpBus = bus;
  // Three cases: -1 keeps the projector's bus, 0 or more looks up that bus, and any other negative
  // number gives no bus and so no monitor.
  if (monitorBus != kOwnBus) {
    qpBus = configurator != nullptr && monitorBus >= 0
                ? configurator->SMBInstanceGet(static_cast<uint32_t>(monitorBus))
                : nullptr;
  }
  if (qpBus != nullptr) monitor_ = CZelkor::IsAttached(qpBus, NameAppend("QP"), this);
  if (monitor_ == nullptr) CLogger::Log("No QP device detected.\n");
  tempChip_ = CTukko::IsAttached(bus, NameAppend("QX"), this);
  if (tempChip_ == nullptr) InfoPrint("No QX device detected.\n");

  // The braces zero the entries beyond the copied list. The driver owns the array and frees it in
  // the destructor.
  regList_ = new sDastroRegPair[kRegListEntries]{};
  std::copy(std::begin(kInitialList), std::end(kInitialList), regList_);
  setting32 = 4;
  LUTSearch(kClockTable, mclkHz_, mclkCode_, DbgLevelGet());
  LUTSearch(kVoltageTable, idleVoltMv_, idleVoltCode_, DbgLevelGet());
  powerOnFlag = 1;

  (void)Reset();
  // Follows Reset, which clears the register cache and puts the chip into a known state before the
  // test-page writes.
  ChipInit();
  SetContext();
  std::memset(otpImage_, 0, sizeof otpImage_);
  GetOTPVersion();
  (void)Standby(false);
  std::copy(std::begin(kSpecLimits), std::end(kSpecLimits), limits_);
  dotModuleBuild_ = 0xFF;
}

// Writes the same interrupt mask values as Reset, then frees what the constructor created. Either
// helper chip may be null, which delete accepts.
CStrobeDastro::~CStrobeDastro() {
  SequenceBegin();
  DirectWrite(dastro::reg::kInterruptMask0, 0x40);
  // Starts at 1 because mask 0 has just received its own value, 0x40.
  for (uint8_t mask = 1; mask < dastro::kInterruptStatusRegisters; ++mask) {
    OneByteUpdateQueue(static_cast<uint8_t>(dastro::reg::kInterruptMask0 + mask), 0);
  }
  OneByteUpdateQueue(dastro::reg::kClear29, 0);
  SequenceEnd();
  delete[] regList_;
  delete tempChip_;
  delete monitor_;
}

// Brings the chip and the driver's state to the same starting point. It needs the rails up, since
// it writes registers, and it reports 0 whatever happens.
uint32_t CStrobeDastro::Reset() {
  // After a power cycle the cached register values may no longer match the chip, so they are
  // dropped before the first write.
  cache_.Clear();
  SetWDTInterval(0);
  if (monitor_ != nullptr) monitor_->PowerOn();
  if (tempChip_ != nullptr) tempChip_->PowerOn();
  SequenceBegin();
  static constexpr sDastroRegPair kResetWrites[] = {
      {dastro::reg::kOutputConfig, dastro::kSafeOutputConfig},
      {dastro::reg::kConfig32, 4},
      {dastro::reg::kConfig73, 6},
      {dastro::reg::kConfig74, 0},
      {dastro::reg::kChannelSelect, 0},
      {dastro::reg::kChannelSelectC, 0},
      {dastro::reg::kInterruptMask0, 0x40},
      {dastro::reg::kInterruptMask0 + 1, 0},
      {dastro::reg::kInterruptMask0 + 2, 0},
      {dastro::reg::kInterruptMask0 + 3, 0},
      {dastro::reg::kInterruptMask0 + 4, 0},
      {dastro::reg::kClear29, 0},
  };
  // The table order is the write order: the output configuration comes first, before the channel
  // selects and interrupt masks.
  for (const sDastroRegPair& write : kResetWrites) {
    OneByteUpdateQueue(static_cast<uint8_t>(write.reg), static_cast<uint8_t>(write.value));
  }
  thermalOff_ = 0;
  SequenceEnd();
  overheatEvent_ = 0;
  protectionMode_ = 0;
  armed_ = 0;
  auxSelect_ = 0;
  tempReadCounter_ = 0xFE;
  protectionCounter_ = 1;
  std::fill(std::begin(lastCurrentsUa_), std::end(lastCurrentsUa_), 0);
  channelSelect_ = 0;
  // Tells AllowOn that it need not reset again.
  resetDone_ = 1;
  return 0;
}

void CStrobeDastro::ChipInit() {
  if (Flag::kDebugEntryAtInit.in(flags_)) SetDebugEntry(1);
  // With the flag set, the continuity check stays as the chip has it and no test register is
  // touched.
  if (!Flag::kKeepContinuityCheck.in(flags_)) {
    ISP_delay(0, 1);
    SequenceBegin();
    OneByteUpdateQueue(dastro::reg::kTestMode, dastro::kTestModeValue);
    // The continuity settings are written with page 1 selected; page 0 is restored afterwards so
    // that later writes do not land on the test page.
    OneByteUpdateQueue(dastro::reg::kTestPage, 1);
    OneByteUpdateQueue(dastro::reg::kCcSetting0, 0xFF);
    OneByteUpdateQueue(dastro::reg::kCcSetting0 + 1, 0xFF);
    OneByteUpdateQueue(dastro::reg::kCcSetting0 + 2, 0xE1);
    OneByteUpdateQueue(dastro::reg::kTestPage, 0);
    ISP_delay(0, 1);
    SequenceEnd();
    InfoPrint("DASTRO: %s - CC disabled\n", "ChipInit");
  }
  tempReadCounter_ = 0xFE;
  std::fill(std::begin(temperatures_), std::end(temperatures_), kNoTemperature);
}

void CStrobeDastro::PowerOnSequence(const sPowerRailInfo* rails) {
  if (rails != nullptr) RaiseGpios(*rails);
}

// The rails must be up before Reset, which talks to the chip and also powers on the monitor and
// temperature chip.
void CStrobeDastro::PowerOn() {
  sPowerRailInfo rails;
  std::memcpy(&rails, powerRails, sizeof rails);
  PowerOnSequence(&rails);
  (void)Reset();
}

// The helper chips are powered off first, while the rails are still up.
void CStrobeDastro::PowerOff() {
  if (monitor_ != nullptr) monitor_->PowerOff();
  if (tempChip_ != nullptr) tempChip_->PowerOff();
  sPowerRailInfo rails;
  std::memcpy(&rails, powerRails, sizeof rails);
  LowerGpios(rails);
}

// A reset, if still due, has to come before the base class allows output, because it rewrites the
// output configuration and clears the armed state.
void CStrobeDastro::AllowOn() {
  if (resetDone_ == 0) (void)Reset();
  CStrobeDriver::AllowOn();
}

// After the base class has locked, disarms the chip and then puts its output configuration back to
// the value Reset uses.
void CStrobeDastro::LockDown() {
  CStrobeDriver::LockDown();
  OneByteUpdateQueue(dastro::reg::kArm, 0);
  OneByteUpdateQueue(dastro::reg::kOutputConfig, dastro::kSafeOutputConfig);
}

// Both values are fixed, and a caller may pass null for one it does not want.
uint32_t CStrobeDastro::DurationGet(unsigned int* first, unsigned int* second) {
  if (first != nullptr) *first = 350;
  if (second != nullptr) *second = 10;
  return 0;
}
