// ROHM open-loop voice-coil drivers. Position words are 0xC000 (plain), 0xC400 (with the chip's
// ringing compensation, ISRC) or 0xC800 (two-speed move) with the DAC in bits 0-9.
#include "q6isp/drivers/FOCUS/rohm_voice_coil.h"

#include <algorithm>
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/voice_coil.h"
#include "vrn/core/CLogger.h"

using namespace q6isp::focus;

namespace {
constexpr uint16_t kAddress = 0x0C;
namespace word {
constexpr uint16_t kPosition = 0xC000, kPositionIsrc = 0xC400, kPositionTwoSpeed = 0xC800;
constexpr uint16_t kPowerDown = 0x4000;
constexpr uint16_t kDacMask = 0x03FF;
constexpr uint32_t kSlewLongJump = 0xCC0408, kSlewShortJump = 0xCC1002;  ///< 24-bit.
}  // namespace word

constexpr uint16_t kWake64241[] = {0xCC3B, 0xD401, 0xDC02, 0xE421};
constexpr uint16_t kWake64290[] = {0xCC3A, 0xD401, 0xDC02, 0xF401, 0xE421};
constexpr uint32_t kRampDelay = 1000000;  ///< ns.
constexpr uint32_t kRohm64290Delay = 33333000;
constexpr uint16_t kShortJump = 17;       ///< ROHM64742: from here a move uses a slew setting.
constexpr uint16_t kLongJump = 128;       ///< Beyond it the long-jump setting.
constexpr uint16_t kWakeStep = 3;         ///< ROHM64742: codes a wake-ramp call.
constexpr uint16_t kParkStep = 20;        ///< ROHM64290: codes a parking step.
constexpr uint32_t kNominalEfl = 216268;  ///< 3.3 mm, 16.16.
constexpr float kCircleOfConfusion = 0.005376F;

constexpr VcmModule kModule{.sensitivity = 5.44F,
                            .milliampsPerCode = 0.09775171F,
                            .sfrChartInfinity = 2000.0F,
                            .sfrChartMacro = 100.0F};

uint16_t PositionWord(uint16_t mode, uint16_t dac) {
  return static_cast<uint16_t>(mode | (dac & word::kDacMask));
}

void WriteWords(CSMBusController& bus, const uint16_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) (void)WriteWord(bus, kAddress, words[i]);
}

/// Every probe: the focus identifier, then any answer at 0x0C.
bool Identify(CSMBusController& bus, const sCImageSensorInfo* sensor, auto... accepted) {
  if (!FocusIdIs(FocusIdOf(sensor), accepted...)) return false;
  uint8_t answer[2];
  return ProbeRead(bus, kAddress, 0, 0, answer, sizeof answer);
}
}  // namespace

struct CAutoFocusROHMOpenLoop::Chip {
  uint32_t identity;
  uint16_t focusId;         ///< Accepted besides 0xFFFF.
  bool immediatePowerDown;  ///< The ROHM64241 powers down by an immediate write, DAC cleared.
  bool wakeSequence;        ///< The ROHM64241 configures itself on waking.
  bool twoSpeed;            ///< The ROHM64742's slew-rate control; else the ISRC bit.
  bool wakeRamp;            ///< The ROHM64742 ramps to infinity itself; else the base's.
  bool parkOnDestruction;
};

namespace {
constexpr CAutoFocusROHMOpenLoop::Chip kROHM64241{.identity = 0x64241,
                                                  .focusId = 2,
                                                  .immediatePowerDown = true,
                                                  .wakeSequence = true,
                                                  .twoSpeed = false,
                                                  .wakeRamp = false,
                                                  .parkOnDestruction = true};
constexpr CAutoFocusROHMOpenLoop::Chip kROHM64742{.identity = 0x64742,
                                                  .focusId = 6,
                                                  .immediatePowerDown = false,
                                                  .wakeSequence = false,
                                                  .twoSpeed = true,
                                                  .wakeRamp = true,
                                                  .parkOnDestruction = false};
}  // namespace

CAutoFocusDevice* CAutoFocusROHMOpenLoop::Probe(const Chip& chip, CSMBusController* bus,
                                                const char* name, CObject* parent,
                                                const sCImageSensorInfo* sensor) {
  if (!Identify(*bus, sensor, kNoFocusId, chip.focusId)) return nullptr;
  return new CAutoFocusROHMOpenLoop(name, parent, bus, chip);
}

CAutoFocusDevice* CAutoFocusROHM64241::IsAttached(CSMBusController* bus, const char* name,
                                                  CObject* parent, const sCImageSensorInfo* sensor,
                                                  unsigned long) {
  return Probe(kROHM64241, bus, name, parent, sensor);
}

CAutoFocusDevice* CAutoFocusROHM64742::IsAttached(CSMBusController* bus, const char* name,
                                                  CObject* parent, const sCImageSensorInfo* sensor,
                                                  unsigned long) {
  return Probe(kROHM64742, bus, name, parent, sensor);
}

CAutoFocusROHMOpenLoop::CAutoFocusROHMOpenLoop(const char* name, CObject* parent,
                                               CSMBusController* bus, const Chip& chip)
    : CAutoFocusDevice(name, parent, bus, kAddress), chip(chip) {
  currentPosition = resetPosition = 0;
  stepSize = 143;
  CAutoFocusDevice::FocusLimitsSet(96, 496);
  actuatorSetting = 2;
}

CAutoFocusROHMOpenLoop::~CAutoFocusROHMOpenLoop() {
  if (chip.parkOnDestruction) (void)Standby(true);
}

uint32_t CAutoFocusROHMOpenLoop::IDGet() const { return chip.identity; }

uint32_t CAutoFocusROHMOpenLoop::Queue(uint32_t value, unsigned bytes) {
  return SendWord(*focusBusController, kAddress, value, bytes);
}

int CAutoFocusROHMOpenLoop::MoveToPosition(unsigned short position) {
  const uint16_t dac = LogicalToDac(minPosition, maxPosition, position);
  const bool slew = slewRateControl != 0;
  uint16_t mode = word::kPosition;
  if (chip.twoSpeed) {
    const uint16_t distance = static_cast<uint16_t>(std::abs(int{dac} - int{currentDAC}));
    if (slew && distance >= kShortJump) {
      (void)Queue(distance > kLongJump ? word::kSlewLongJump : word::kSlewShortJump, 3);
      mode = word::kPositionTwoSpeed;
    }
  } else if (slew) {
    mode = word::kPositionIsrc;
  }
  const uint32_t result = Queue(PositionWord(mode, dac), 2);
  currentPosition = position;
  currentDAC = dac;
  return static_cast<int>(result);
}

uint32_t CAutoFocusROHMOpenLoop::Standby(bool enter) {
  if (!enter) {
    if (chip.wakeSequence) WriteWords(*focusBusController, kWake64241, std::size(kWake64241));
    powerState = 2;
    return 0;
  }
  if (PowerStateGet() == 1) return 0;
  if (currentDAC != 0) {
    if (chip.immediatePowerDown) {
      (void)WriteWord(*focusBusController, kAddress, word::kPowerDown);
    } else {
      (void)Queue(word::kPowerDown, 2);
    }
  }
  if (chip.immediatePowerDown) currentDAC = 0;
  powerState = 1;
  return 0;
}

int CAutoFocusROHMOpenLoop::InfinityToStandby(unsigned int* delay) {
  if (delay != nullptr) *delay = kRampDelay;
  if (currentDAC >= actuatorSetting) {
    currentDAC = static_cast<uint16_t>(currentDAC - actuatorSetting);
    (void)Queue(PositionWord(word::kPosition, currentDAC), 2);
    return currentDAC == 0 ? 1 : 0;
  }
  (void)Standby(true);
  currentDAC = 0;
  return 1;
}

int CAutoFocusROHMOpenLoop::StandbyToInfinity(unsigned int* delay) {
  if (!chip.wakeRamp) return CAutoFocusDevice::StandbyToInfinity(delay);
  if (delay != nullptr) *delay = kRampDelay;
  if (currentDAC == minPosition) return 1;
  currentDAC = std::min<uint16_t>(currentDAC + kWakeStep, minPosition);
  (void)Queue(PositionWord(word::kPosition, currentDAC), 2);
  return 0;
}

uint32_t CAutoFocusROHMOpenLoop::InfinityToStandbyDelayGet() {
  if (!chip.wakeRamp) return CAutoFocusDevice::InfinityToStandbyDelayGet();
  return base::DivideOrZero(uint32_t{minPosition}, uint32_t{actuatorSetting}) * kRampDelay;
}

uint32_t CAutoFocusROHMOpenLoop::StandbyToInfinityDelayGet() {
  if (!chip.wakeRamp) return CAutoFocusDevice::StandbyToInfinityDelayGet();
  return InfinityToStandbyDelayGet();
}

// ROHM64290.

template <typename Driver>
CAutoFocusDevice* CAutoFocusROHM64290::Probe(const Variant& variant, CSMBusController* bus,
                                             const char* name, CObject* parent,
                                             const sCImageSensorInfo* sensor) {
  if (!FocusIdIs(FocusIdOf(sensor), variant.focusId)) return nullptr;
  if (variant.announce != nullptr) CLogger::Print(variant.announce, variant.focusId);
  uint8_t answer[2];
  if (!ProbeRead(*bus, kAddress, 0, 0, answer, sizeof answer)) return nullptr;
  auto* driver = new Driver(name, parent, bus, kAddress);
  driver->ModuleSet(variant);
  return driver;
}

CAutoFocusDevice* CAutoFocusROHM64290IMX149::IsAttached(CSMBusController* bus, const char* name,
                                                        CObject* parent,
                                                        const sCImageSensorInfo* sensor,
                                                        unsigned long) {
  static constexpr Variant kVariant{.focusId = 23,
                                    .dacLimiting = true,
                                    .announce = "CAutoFocusROHM64290IMX149::IsAttached: %d\n"};
  return Probe<CAutoFocusROHM64290IMX149>(kVariant, bus, name, parent, sensor);
}

CAutoFocusDevice* CAutoFocusROHM64290OV5690::IsAttached(CSMBusController* bus, const char* name,
                                                        CObject* parent,
                                                        const sCImageSensorInfo* sensor,
                                                        unsigned long) {
  static constexpr Variant kVariant{.focusId = 39, .dacLimiting = false, .announce = nullptr};
  return Probe<CAutoFocusROHM64290OV5690>(kVariant, bus, name, parent, sensor);
}

CAutoFocusROHM64290::CAutoFocusROHM64290(const char* name, CObject* parent, CSMBusController* bus,
                                         unsigned long address)
    : CAutoFocusDevice(name, parent, bus, address) {
  currentPosition = 0;
  stepSize = 143;
  actuatorSetting = 2;
  FocusLimitsSet(96, 496);
}

void CAutoFocusROHM64290::ModuleSet(const Variant& variant) {
  currentPosition = resetPosition = 0;
  // The limits were set before the variant's values: its margin counts from the next limits.
  module = kModule;
  if (variant.dacLimiting) dacLimiting = 1;
  (void)FocusISRCEnableSet(true);
}

CAutoFocusROHM64290::~CAutoFocusROHM64290() { Park(); }

void CAutoFocusROHM64290::Park() {
  if (PowerStateGet() == 1) return;
  if (currentDAC != 0) {
    currentDAC = lastCommandedDAC = 0;
    (void)MoveToDac(0);
    currentPosition = 0;
  }
  powerState = 1;
}

uint32_t CAutoFocusROHM64290::IDGet() const { return 0x64290; }

uint32_t CAutoFocusROHM64290::Standby(bool enter) {
  if (!enter) {
    WriteWords(*focusBusController, kWake64290, std::size(kWake64290));
    powerState = 2;
    return 0;
  }
  Park();
  return 0;
}

uint32_t CAutoFocusROHM64290::MoveToDac(uint16_t dac) {
  lastMoveResult =
      SendWord(*focusBusController, kAddress, PositionWord(word::kPositionIsrc, dac), 2);
  return lastMoveResult;
}

int CAutoFocusROHM64290::MoveToPosition(unsigned short position) {
  MoveToPosition(position, 0);
  return static_cast<int>(lastMoveResult);
}

void CAutoFocusROHM64290::MoveToPosition(unsigned short position, unsigned short) {
  (void)SoftwareSlewRateControl(position);
  (void)MoveToDac(currentDAC);
}

uint16_t CAutoFocusROHM64290::SoftwareSlewRateControl(uint16_t target) {
  currentPosition = SoftApproach::NextPosition(currentPosition, target);
  currentDAC = lastCommandedDAC = applyAFDACLimits(travel.DacFor(currentPosition));
  return currentDAC;
}

uint16_t CAutoFocusROHM64290::applyAFDACLimits(uint16_t dac) { return travel.Clamp(dac); }

void CAutoFocusROHM64290::FocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  CAutoFocusDevice::FocusLimitsSet(minimum, maximum);
  margin =
      dacLimiting != 0 ? SoftApproach::MarginFor(module.milliampsPerCode, module.sensitivity) : 0;
  // Without limiting the neutral ends are the focus limits themselves.
  travel.LimitsSet(minimum, maximum, true, margin);
}

void CAutoFocusROHM64290::NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  FocusLimitsSet(minimum, maximum);
  module.peakInfDown = module.infDown = minPosition;
  module.peakMacroUp = module.macroUp = maxPosition;
}

int CAutoFocusROHM64290::UpdateZGravity(float gz, bool move) {
  if (gz == lastGravity || PowerStateGet() != 2) return 0;
  travel.GravityApply(gz);
  const uint16_t dac = applyAFDACLimits(lastCommandedDAC);
  if (move && dac != currentDAC) {
    (void)MoveToDac(dac);
    currentDAC = dac;
  }
  lastGravity = gz;
  return 0;
}

int CAutoFocusROHM64290::InfinityToStandby(unsigned int* delay) {
  while (currentDAC != 0) {
    currentDAC = lastCommandedDAC = currentDAC > kParkStep ? currentDAC - kParkStep : 0;
    (void)MoveToDac(currentDAC);
    WaitMilliseconds(1);
  }
  (void)Standby(true);
  currentPosition = 0;
  if (delay != nullptr) *delay = kRampDelay;
  return 1;
}

int CAutoFocusROHM64290::StandbyToInfinity(unsigned int* delay) {
  if (delay != nullptr) *delay = kRampDelay;
  if (currentDAC == travel.lower()) return 1;
  currentPosition = 0;
  currentDAC = lastCommandedDAC = applyAFDACLimits(travel.lower());
  (void)MoveToDac(currentDAC);
  return 0;
}

uint32_t CAutoFocusROHM64290::InfinityToStandbyDelayGet() { return kRohm64290Delay; }
uint32_t CAutoFocusROHM64290::StandbyToInfinityDelayGet() { return kRohm64290Delay; }

void CAutoFocusROHM64290::SoftwareSlewRateControlConfigGet(
    CAutoFocusSoftwareSlewRateConfigGet* record, bool towardInfinity) {
  if (record != nullptr) *record = FineLandingRecord(towardInfinity);
}

int CAutoFocusROHM64290::FocusISRCEnableSet(bool enable) {
  enableISRC = enable;
  modeSelect = enable ? 4 : 0;
  return 0;
}

float CAutoFocusROHM64290::GetNominalEFL() { return kNominalEfl; }

void CAutoFocusROHM64290::GetHyperFocalObjectDistance(int efl, float* nc, int* distance) {
  if (nc != nullptr) *nc = kCircleOfConfusion;
  if (distance != nullptr) *distance = HyperfocalDistance(efl, kCircleOfConfusion);
}

int CAutoFocusROHM64290::Info() const {
  int printed = CAutoFocusDevice::Info();
  printed += InfoPrint("  enableISRC     = 0x%02x\n", unsigned{enableISRC});
  printed += InfoPrint("  modeSelect     = 0x%02x\n", modeSelect);
  printed += InfoPrint("  sensitivity    = %f um/mA\n", static_cast<double>(module.sensitivity));
  printed += InfoPrint("  sfr chart distance inf, macro: %f, %f\n",
                       static_cast<double>(module.sfrChartInfinity),
                       static_cast<double>(module.sfrChartMacro));
  printed += InfoPrint("  inf down, macro up:            %u, %u\n", unsigned{module.infDown},
                       unsigned{module.macroUp});
  printed += InfoPrint("  peak inf down, macro up:       %u, %u\n", unsigned{module.peakInfDown},
                       unsigned{module.peakMacroUp});
  return printed;
}
