// The AD5816 at 0x0E: 8-bit registers behind a one-byte sub-address, the DAC in register 0x03
// (two bytes). Revisions up to 5 park at code 1 and need a start-up fix of their oscillator.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/voice_coil.h"

namespace {
constexpr char kLogSource[] = "q6isp/drivers/FOCUS/CAutoFocusAD5816";
constexpr uint16_t kAddress = 0x0E;
constexpr uint8_t kIdentity = 0x24;

namespace reg {
constexpr uint8_t kIdentity = 0x00, kRevision = 0x01, kControl = 0x02, kDac = 0x03;
constexpr uint8_t kMode = 0x06, kTiming = 0x07, kRingingPeriod = 0x08;
constexpr uint8_t kTrimUnlock = 0xC0, kTrimSource = 0xD1, kTrimTarget = 0xD2;
}  // namespace reg

constexpr uint16_t kProbeLower = 96, kProbeUpper = 1023;  ///< Focus limits at probe time.
constexpr uint8_t kLastEarlyRevision = 5;
constexpr uint8_t kTrimDefault = 7;  ///< Used when the trim cannot be read.
constexpr uint16_t kRampDown = 20;   ///< DAC codes a parking step.
constexpr uint32_t kSettling = 30000;
constexpr uint32_t kParkingDelay = 800000;
constexpr uint32_t kWakingDelay = 30000000;
constexpr uint32_t kNominalEfl = 216268;  ///< 3.3 mm, 16.16.
constexpr float kCircleOfConfusion = 0.005376F;

// At 5.44 um per mA and 0.09775 mA a code, one DAC code moves the lens by about 0.53 um. The ends
// of the travel are not stated here; NativeFocusLimitsSet fills them in.
constexpr q6isp::focus::VcmModule kModule{.sensitivity = 5.44F,
                                          .milliampsPerCode = 0.09775171F,
                                          .sfrChartInfinity = 2000.0F,
                                          .sfrChartMacro = 100.0F};
}  // namespace

namespace q6isp::focus {
// Spreads logical positions 0-255 over the codes minimum to maximum. With 96 and 1023 the span is
// 928: position 0 gives 96, 128 gives 96 + 464 = 560 and 255 gives 1020, so the topmost codes stay
// out of reach. Position 256 would land one past maximum. The span is unsigned, so maximum must
// not be below minimum.
uint16_t LogicalToDac(uint16_t minimum, uint16_t maximum, uint16_t position) {
  const uint32_t span = uint32_t{maximum} - minimum + 1;
  return static_cast<uint16_t>(minimum + ((span * position) >> 8));
}

// The direction only swaps the two limits between 0 and 255; steps and delays are the same both
// ways.
CAutoFocusSoftwareSlewRateConfigGet FineLandingRecord(bool towardInfinity) {
  return {.softLandingLimit = static_cast<uint16_t>(towardInfinity ? 255 : 0),
          .softLandingStepSize = 1,
          .softLandingStepDelay = 16667,
          .slewLimit = static_cast<uint16_t>(towardInfinity ? 0 : 255),
          .slewStepSize = 1,
          .slewStepDelay = 1000,
          .stepControl = 0,
          .rate = 1,
          .maximumStep = 170,
          .buffer = 0};
}

// Unlike the fine record, its slewLimit lies inside the travel (80 toward infinity, 200 the other
// way), and landing takes steps of 4 at a shorter delay.
CAutoFocusSoftwareSlewRateConfigGet CoarseLandingRecord(bool towardInfinity) {
  return {.softLandingLimit = static_cast<uint16_t>(towardInfinity ? 255 : 0),
          .softLandingStepSize = 4,
          .softLandingStepDelay = 1900,
          .slewLimit = static_cast<uint16_t>(towardInfinity ? 80 : 200),
          .slewStepSize = 1,
          .slewStepDelay = 700,
          .stepControl = 1,
          .rate = 4,
          .maximumStep = 6,
          .buffer = 0};
}

// Computes f + f * f / nc in mm from a 16.16 focal length and returns a tenth of it with 8
// fraction bits. For efl 196608 (3.0 mm) and nc 0.00324 that is 3 + 2777.8 = 2780.8, then 278,
// then 278 * 256 = 71168. The cast comes before the * 256, so the result is a multiple of 256.
int HyperfocalDistance(int efl, float nc) {
  const float f = static_cast<float>(efl) / 65536;
  const float hyperfocal = f + f * f / nc;
  return base::SaturateCast<int>(static_cast<double>(hyperfocal) * 0.1) * 256;
}
}  // namespace q6isp::focus

using namespace q6isp::focus;

template <const CAutoFocusAD5816::Variant& kVariant>
CAutoFocusDevice* CAutoFocusAD5816::Probe(CSMBusController* bus, const char* name, CObject* parent,
                                          const sCImageSensorInfo* sensor) {
  // The focus id is checked before the first bus access, so a sensor with another id causes no
  // traffic at this address.
  if (!FocusIdIs(FocusIdOf(sensor), 0, kNoFocusId, kVariant.focusId)) return nullptr;
  uint8_t identity = 0;
  if (!ProbeRead(*bus, kAddress, reg::kIdentity, 1, &identity, 1)) return nullptr;
  if (identity != kIdentity) return nullptr;
  // The constructor reads the revision and resets the chip, so the device has already been written
  // to when the caller receives the pointer.
  return new CAutoFocusAD5816(name, parent, bus, kVariant);
}

CAutoFocusDevice* CAutoFocusAD5816::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo* sensor,
                                               unsigned long) {
  return Probe<kPlain>(bus, name, parent, sensor);
}

CAutoFocusDevice* CAutoFocusAD5816IMX149::IsAttached(CSMBusController* bus, const char* name,
                                                     CObject* parent,
                                                     const sCImageSensorInfo* sensor,
                                                     unsigned long) {
  return Probe<kVariant>(bus, name, parent, sensor);
}

CAutoFocusDevice* CAutoFocusAD5816OV5690::IsAttached(CSMBusController* bus, const char* name,
                                                     CObject* parent,
                                                     const sCImageSensorInfo* sensor,
                                                     unsigned long) {
  return Probe<kVariant>(bus, name, parent, sensor);
}

CAutoFocusAD5816::CAutoFocusAD5816(const char* name, CObject* parent, CSMBusController* bus,
                                   const Variant& variant)
    : CAutoFocusDevice(name, parent, bus, kAddress) {
  stepSize = 143;
  actuatorSetting = 3;
  currentPosition = resetPosition = 0;
  // The module values and dacLimiting have to be in place before FocusLimitsSet below, which
  // derives the margin from them.
  if (variant.moduleValues) module = kModule;
  dacLimiting = variant.dacLimiting;
  // The gravity-neutral ends start at the probe's limits: left at 0 without DAC limiting, the
  // first gravity update would pull the top of the travel down to the middle or to 0.
  travel.LimitsSet(kProbeLower, kProbeUpper, true, 0);
  FocusLimitsSet(kProbeLower, kProbeUpper);
  Initialise();
}

void CAutoFocusAD5816::Initialise() {
  // Starting from 0 means that a failed read which leaves the variable alone counts as an early
  // revision, with parking code 1 and the oscillator fix.
  uint8_t revision = 0;
  (void)ReadRegister(*focusBusController, kAddress, reg::kRevision, 1, &revision, 1);
  chipRevision = revision;
  parkingCode = chipRevision <= kLastEarlyRevision ? 1 : 0;
  // Reset depends on chipRevision and parkingCode, so it runs last. A failure is only logged here;
  // deviceError keeps it for later.
  if (Reset() != 0) VRN_ERROR("%s: Init failed\n", NameGet());
}

uint32_t CAutoFocusAD5816::IDGet() const { return 0x5816; }

// Configures the chip, applies the trim fix on early revisions and parks the lens. The results of
// the configuration writes are dropped; only the final DAC write decides the return value and
// deviceError. currentDAC and currentPosition are left as they were.
uint32_t CAutoFocusAD5816::Reset() {
  CSMBusController& bus = *focusBusController;
  (void)SendRegister(bus, kAddress, reg::kControl, 1, 0x0D, 1);
  WaitTicks(2);
  (void)SendRegister(bus, kAddress, reg::kMode, 1, 0x02, 1);
  (void)SendRegister(bus, kAddress, reg::kTiming, 1, 0x43, 1);
  (void)SendRegister(bus, kAddress, reg::kRingingPeriod, 1, 0x08, 1);
  (void)SendRegister(bus, kAddress, reg::kControl, 1, 0x0E, 1);
  if (chipRevision <= kLastEarlyRevision) {
    (void)SendRegister(bus, kAddress, reg::kTrimUnlock, 1, 0xB6, 1);
    uint8_t trim = kTrimDefault;
    // The default is assigned again because a failed read may already have changed trim.
    if (ReadRegister(bus, kAddress, reg::kTrimSource, 1, &trim, 1) != 0) trim = kTrimDefault;
    (void)WriteNoAck(bus, kAddress, reg::kTrimTarget, trim);
    (void)SendRegister(bus, kAddress, reg::kDac, 1, 0x0002, 2);
    WaitTicks(2);
  }
  // The high byte goes first, so the DAC receives 0 or 1, whichever parkingCode holds.
  const uint8_t park[2] = {0x00, parkingCode};
  const uint32_t result = WriteRegister(bus, kAddress, reg::kDac, park, 2);
  deviceError = result != 0 ? 1 : 0;
  return static_cast<int>(result);
}

// Records dac as the current code even when the write fails; the failure shows only in
// lastMoveResult. The ramp in InfinityToStandby relies on this to come to an end on a dead bus.
uint32_t CAutoFocusAD5816::MoveToDac(uint16_t dac) {
  lastMoveResult = SendRegister(*focusBusController, kAddress, reg::kDac, 1, dac, 2);
  currentDAC = dac;
  return lastMoveResult;
}

int CAutoFocusAD5816::MoveToPosition(unsigned short position) {
  MoveToPosition(position, 0);
  return static_cast<int>(lastMoveResult);
}

void CAutoFocusAD5816::MoveToPosition(unsigned short position, unsigned short) {
  SoftwareSlewRateControl(position);
  (void)MoveToDac(currentDAC);
}

// Only works out the next position and code; the caller sends it. currentPosition becomes what
// NextPosition returns, which need not be the target itself.
void CAutoFocusAD5816::SoftwareSlewRateControl(uint16_t target) {
  currentPosition = SoftApproach::NextPosition(currentPosition, target);
  currentDAC = applyAFDACLimits(travel.DacFor(currentPosition));
}

uint16_t CAutoFocusAD5816::applyAFDACLimits(uint16_t dac) { return travel.Clamp(dac); }

void CAutoFocusAD5816::FocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  CAutoFocusDevice::FocusLimitsSet(minimum, maximum);
  // Without DAC limiting the margin is 0; with it, the margin follows from the module's current
  // and sensitivity per code.
  const uint16_t margin =
      dacLimiting != 0 ? SoftApproach::MarginFor(module.milliampsPerCode, module.sensitivity) : 0;
  travel.LimitsSet(minimum, maximum, dacLimiting != 0, margin);
}

void CAutoFocusAD5816::NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  FocusLimitsSet(minimum, maximum);
  // The peak ends get the same values as the plain ends, so a calibrated peak is overwritten too.
  module.peakInfDown = module.infDown = minPosition;
  module.peakMacroUp = module.macroUp = maxPosition;
}

int CAutoFocusAD5816::UpdateZGravity(float gz, bool move) {
  // While the device is not awake (state 2), gz is not recorded either, so the same reading takes
  // effect on the first call after waking.
  if (gz == lastGravity || PowerStateGet() != 2) return 0;
  travel.GravityApply(gz);
  // New gravity can shift the permitted travel past the code in force. With move false the lens
  // stays where it is, and the next move clamps its own code.
  const uint16_t dac = applyAFDACLimits(currentDAC);
  if (move && dac != currentDAC) (void)MoveToDac(dac);
  lastGravity = gz;
  return 0;
}

// Leaving standby only changes the state and sends nothing; StandbyToInfinity or a move brings the
// lens back. Entering it twice has no further effect.
uint32_t CAutoFocusAD5816::Standby(bool enter) {
  if (!enter) {
    powerState = 2;
    return 0;
  }
  if (PowerStateGet() == 1) return 0;
  if (currentDAC != 0) (void)MoveToDac(parkingCode);
  powerState = 1;
  return 0;
}

int CAutoFocusAD5816::InfinityToStandby(unsigned int* delay) {
  // Lowers the lens in steps of 20 codes, 1 ms apart, and blocks meanwhile: 96 goes 76, 56, 36,
  // 16, 0 in five writes, and 1023 takes 52. At 0, Standby finds nothing left to move and just
  // sets the state.
  while (currentDAC != 0) {
    (void)MoveToDac(currentDAC > kRampDown ? currentDAC - kRampDown : 0);
    WaitMilliseconds(1);
  }
  (void)Standby(true);
  currentDAC = 0;
  currentPosition = 0;
  if (delay != nullptr) *delay = kParkingDelay;
  return 1;
}

int CAutoFocusAD5816::StandbyToInfinity(unsigned int* delay) {
  if (delay != nullptr) *delay = kWakingDelay;
  // A return of 1 says that the lens already stands at the lower end of the travel; 0 says that a
  // move was sent.
  if (currentDAC == travel.lower()) return 1;
  // Goes there in a single move, not below the parking code and within the travel as gravity has
  // set it.
  currentDAC = applyAFDACLimits(std::max<uint16_t>(parkingCode, travel.lower()));
  currentPosition = 0;
  (void)MoveToDac(currentDAC);
  return 0;
}

// Counts the steps of size actuatorSetting from code 0 to minPosition: with 96 and 3 that is 32 *
// 800000 = 25600000. The result serves both directions.
uint32_t CAutoFocusAD5816::StepDelay() const {
  return base::DivideOrZero(uint32_t{minPosition}, uint32_t{actuatorSetting}) * kParkingDelay;
}

uint32_t CAutoFocusAD5816::InfinityToStandbyDelayGet() { return StepDelay(); }
uint32_t CAutoFocusAD5816::StandbyToInfinityDelayGet() { return StepDelay(); }
uint32_t CAutoFocusAD5816::SettlingTimeGet() { return kSettling; }

void CAutoFocusAD5816::SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                                        bool towardInfinity) {
  if (record != nullptr) *record = FineLandingRecord(towardInfinity);
}

// The value stays in 16.16 form although the return type is float: 216268 stands for 3.3 mm.
float CAutoFocusAD5816::GetNominalEFL() { return kNominalEfl; }

void CAutoFocusAD5816::GetHyperFocalObjectDistance(int efl, float* nc, int* distance) {
  if (nc != nullptr) *nc = kCircleOfConfusion;
  if (distance != nullptr) *distance = HyperfocalDistance(efl, kCircleOfConfusion);
}

int CAutoFocusAD5816::Info() const {
  int printed = CAutoFocusDevice::Info();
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
