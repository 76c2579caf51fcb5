// The ROHM64303's device side and moves: probe, reset, the current code as a two-byte buffer
// write, standby and the soft-landing ramps, and the logical moves over the focus limits.
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64303.h"

#include <algorithm>

#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/rohm_aps/wire/rohm_aps.h"
#include "vrn/core/CLogger.h"

using namespace q6isp::focus;
using namespace rohm_aps;

namespace {

constexpr char kLogSource[] = "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64303";
constexpr char kDeprecated[] = "ERROR: deprecated hardware.  This device is not supported \n";

constexpr uint16_t kProbeWake = 0x0100;
constexpr int kProbeWaitMs = 10;
constexpr int kResetWaitMs = 20;
// 33.333 ms, used for both the park and the wake ramp.
constexpr uint32_t kRampDelayNs = 33333000;
constexpr uint32_t kSettlingTime = 30000;
constexpr uint32_t kCoilReadEvery = 999;
// Tested with >=, while kCoilReadEvery is tested with >, so both take effect when the shared
// counter reaches 1000.
constexpr uint32_t kLongFrameAt = 1000;
constexpr uint16_t kHighestLimit = 2046;

struct RegisterValue {
  uint8_t reg;
  uint16_t value;
};
// Reset queues these in order and sends them with one trigger, only when the chip reports the
// expected version.
constexpr RegisterValue kSetup[] = {
    {reg::kRingingControl, kRingingOn}, {reg::kFrontEnd17, 0x0216},    {reg::kSensor35, 0x0000},
    {reg::kSensor34, 0x0000},           {reg::kRingingFilter, 0x027D}, {reg::kDrive, 0x0400},
    {reg::kFrontEnd14, 0x0050},         {reg::kFrontEnd15, 0x0050},
};

// Sign-extends a 12-bit value whose top four bits sit in the low nibble of the first byte: 0x07,
// 0xFF gives 2047, 0x08, 0x00 gives -2048 and 0x0F, 0xFF gives -1.
int16_t Twelve(uint8_t high, uint8_t low) {
  const int value = ((high & 0x0F) << 8) | low;
  return static_cast<int16_t>(value >= 0x800 ? value - 0x1000 : value);
}

}  // namespace

// Looks for the position sensor first, then wakes the driver chip and reads its identity. Null
// means the chip was not recognised; a failed Reset is only logged, and the driver is still
// returned.
CAutoFocusDevice* CAutoFocusROHM64303::IsAttached(CSMBusController* bus, const char* name,
                                                  CObject* parent, const sCImageSensorInfo*,
                                                  unsigned long) {
  uint8_t sensor[2];
  // Only the answer matters here; the two bytes read are not used.
  if (!ProbeRead(*bus, kSensorAddress, 0, 0, sensor, 2)) return nullptr;
  const uint8_t wake[2] = {kProbeWake >> 8, kProbeWake & 0xFF};
  if (WriteRegister(*bus, kAddress, reg::kRingingControl, wake, 2) != 0) return nullptr;
  // The chip has just been written its wake value, so the identity read waits.
  WaitMilliseconds(kProbeWaitMs);
  // Cleared because the read's status is dropped and the bytes alone decide the match.
  uint8_t identity[2] = {0, 0};
  (void)ReadRegister(*bus, kAddress, reg::kIdentity, 1, identity, 2);
  if (identity[0] != 0 || identity[1] != kKind64303) return nullptr;
  auto* driver = new CAutoFocusROHM64303(name, parent, bus, kAddress);
  if (driver->Reset() != 0) {
    VRN_LOG_AT(driver->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, "%s: Init failed\n",
               driver->NameGet());
  }
  return driver;
}

CAutoFocusROHM64303::CAutoFocusROHM64303(const char* name, CObject* parent, CSMBusController* bus,
                                         unsigned long address)
    : CAutoFocusRohmAps(name, parent, bus, address, {.park = kRampDelayNs, .wake = kRampDelayNs}) {
  stepSize = 143;
  actuatorSetting = 3;
  currentPosition = 0;
  currentDAC = kZeroCurrent;
  // The whole code range applies until FocusLimitsSet narrows it.
  minPosition = 0;
  maxPosition = 2047;
}

CAutoFocusROHM64303::~CAutoFocusROHM64303() { (void)Standby(true); }

uint32_t CAutoFocusROHM64303::IDGet() const { return 0x64303; }

// Only stages the two-byte value; nothing is sent before TriggerQueued.
void CAutoFocusROHM64303::Queue(uint8_t number, uint16_t value) {
  (void)EnqueueRegister(*focusBusController, kAddress, number, 1, value, 2);
}

uint32_t CAutoFocusROHM64303::TriggerQueued() { return TriggerStaged(*focusBusController); }

uint32_t CAutoFocusROHM64303::WriteDac(uint16_t code) {
  // Recorded before the version check, so it holds the last code requested even when none is sent.
  lastWrittenDAC = code;
  // Version 0 is what Reset stores when its read delivers nothing; the code is then not sent and
  // the call still returns 0.
  if (chipVersion == 0) {
    CLogger::Print(kDeprecated);
    return 0;
  }
  // The register number is static and dacBytes is a member because the staged write refers to both
  // by pointer. A code of 0x0400 is stored as 0x04, 0x00.
  static constexpr uint8_t kDriveRegister = reg::kDrive;
  dacBytes[0] = static_cast<uint8_t>(code >> 8);
  dacBytes[1] = static_cast<uint8_t>(code & 0xFF);
  (void)EnqueueBytes(*focusBusController, kAddress, &kDriveRegister, dacBytes, 2);
  return TriggerQueued();
}

// Powers the chip down and up again, reads its version and loads the setup. The result is the
// status of the version read.
uint32_t CAutoFocusROHM64303::Reset() {
  Queue(reg::kRingingControl, kPowerDown);
  (void)TriggerQueued();
  // The power-down has its own trigger so that it is sent before this wait, not together with the
  // next write.
  WaitMilliseconds(kResetWaitMs);
  Queue(reg::kRingingControl, kRingingOff);
  (void)TriggerQueued();
  uint8_t version[2] = {0, 0};
  const uint32_t status =
      ReadRegister(*focusBusController, kAddress, reg::kIdentity, 1, version, 2);
  chipVersion = static_cast<uint16_t>(version[0] << 8 | version[1]);
  if (chipVersion == kKind64303) {
    for (const RegisterValue& setting : kSetup) Queue(setting.reg, setting.value);
    (void)TriggerQueued();
  } else {
    CLogger::Print(kDeprecated);
  }
  // Starts the count toward the next long sensor frame afresh.
  coilReadCounter = 0;
  return status;
}

int CAutoFocusROHM64303::StandbyToInfinity(unsigned int* delay) {
  WakeDelaySet(delay);
  // With focus disabled the lens gets the fixed code, and the target and current codes stay as
  // they were.
  if (focusEnabled == 0) {
    (void)WriteDac(fixedDAC);
    return 1;
  }
  // Already aimed at the low limit, so there is no bus write. The result is 0 only when a move is
  // sent.
  if (olTargetDAC == minPosition) return 1;
  olTargetDAC = minPosition;
  currentDAC = minPosition;
  (void)WriteDac(minPosition);
  return 0;
}

uint32_t CAutoFocusROHM64303::SettlingTimeGet() { return kSettlingTime; }

int CAutoFocusROHM64303::MoveToPosition(unsigned short position) {
  // The position counts 256ths of the span. With limits 0 and 2047 the span is 2048, so 128 gives
  // code 1024 and 255 gives 2040. Keep it at 255 or below: 256 would land one past maxPosition.
  const int span = int{maxPosition} - int{minPosition} + 1;
  const auto code = static_cast<uint16_t>(minPosition + ((span * position) >> 8));
  // Target and current code are set together, so UpdateZGravity finds no pending move afterwards.
  olTargetDAC = code;
  currentDAC = code;
  currentPosition = position;
  return static_cast<int>(WriteDac(code));
}

void CAutoFocusROHM64303::FocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  // Limits arrive at half the scale of the codes: 100 and 900 become 200 and 1800. A minimum of 0
  // becomes 1, which FocusLimitsGet still reports as 0, and the maximum stops at 2046 = 2 x 1023.
  minPosition = minimum == 0 ? 1 : static_cast<uint16_t>(minimum * 2);
  maxPosition = static_cast<uint16_t>(std::min(maximum * 2, int{kHighestLimit}));
}

void CAutoFocusROHM64303::FocusLimitsGet(unsigned short* minimum, unsigned short* maximum) {
  if (minimum != nullptr) *minimum = minPosition >> 1;
  if (maximum != nullptr) *maximum = maxPosition >> 1;
}

int CAutoFocusROHM64303::UpdateZGravity(float gz, bool move) {
  // An unchanged gravity returns early; with focus disabled the new value is not stored either.
  if (focusEnabled == 0 || gz == currentGravity) return 0;
  // Sends a target that has not been written yet; the code itself is not recalculated from
  // gravity.
  if (move && olTargetDAC != currentDAC) {
    (void)WriteDac(olTargetDAC);
    currentDAC = olTargetDAC;
  }
  currentGravity = gz;
  return 0;
}

void CAutoFocusROHM64303::FocusDACLimitingEnable(bool enable) { dacLimiting = enable; }

void CAutoFocusROHM64303::ApsGetRawSensorMeasurement(short* a, short* b, int* coil, bool force) {
  // Unforced calls also advance the counter that APSTriggerPositionRead uses to space its long
  // frames.
  if (coilReadCounter > kCoilReadEvery || force) {
    coilReadCounter = 0;
  } else {
    ++coilReadCounter;
  }
  // Only a forced call reads the sensor, synchronously. Otherwise the values come from whatever
  // the last read left in rawSensor, so an asynchronous read must have completed first.
  if (force) {
    (void)ReadRegister(*focusBusController, kSensorAddress, 0, 0, rawSensor, k64303LongFrameLength);
  }
  if (a != nullptr) *a = Twelve(rawSensor[0], rawSensor[1]);
  if (b != nullptr) *b = Twelve(rawSensor[2], rawSensor[3]);
  if (coil != nullptr) *coil = coilResistance;
}

void CAutoFocusROHM64303::APSTriggerPositionRead() {
  // Counting these calls alone, 1000 short frames are followed by one long one, after which the
  // count restarts at 0.
  const bool reached = coilReadCounter >= kLongFrameAt;
  coilReadCounter = reached ? 0 : coilReadCounter + 1;
  // The read fills the member rawSensor after this method returns and signals apsContext when
  // done.
  const size_t length = reached ? k64303LongFrameLength : k64303FrameLength;
  (void)ReadAsync(*focusBusController, kSensorAddress, rawSensor, static_cast<unsigned>(length),
                  apsContext);
}

void CAutoFocusROHM64303::APSGetLastDriveValue(int* value) {
  if (value != nullptr) *value = lastDriveValue;
}

void CAutoFocusROHM64303::APSMoveToPosition(int, int*) {}

int CAutoFocusROHM64303::Info() const {
  int printed = CAutoFocusDevice::Info();
  const auto line = [&](const char* side, const char* label, int value) {
    printed += InfoPrint("    pAPSCalData->%s_%s = %d\n", label, side, value);
    // Gives the log a tick to drain after each line of this long dump.
    WaitTicks(1);
  };
  static constexpr const char* kSides[2] = {"W", "E"};
  static constexpr const char* kSideNames[2] = {"West", "East"};
  // Index 0 is west and 1 is east, in the calibration as in both name tables.
  for (int s = 0; s < 2; ++s) {
    const rohm_aps::Rohm64303SensorCal& c = sensorCal[s];
    for (int i = 0; i < 6; ++i) {
      printed += InfoPrint("    pAPSCalData->APS_%s_C%d = %d\n", kSideNames[s], i, int{c.C[i]});
      WaitTicks(1);
    }
    for (int i = 0; i < 5; ++i) {
      // The A labels count from 1, so A[0] prints as A1, while the C labels match their index.
      printed += InfoPrint("    pAPSCalData->APS_%s_A%d = %d\n", kSideNames[s], i + 1, int{c.A[i]});
      WaitTicks(1);
    }
    line(kSides[s], "chi", c.chi);
    line(kSides[s], "beta", c.beta);
    line(kSides[s], "d2", c.d2);
    line(kSides[s], "lambda", c.lambda);
    line(kSides[s], "rho", c.rho);
    line(kSides[s], "Word19", c.firstInput);
    line(kSides[s], "ApsInitialTemp", c.initialTemp);
  }
  return printed;
}
