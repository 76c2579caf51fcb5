// The ROHM64305's device side: probe, register set-up, how a code reaches the coil, standby and
// the soft-landing ramps, and the ringing (ISRC) control. Register writes are staged and sent by
// one trigger; the bus results of staged writes are not examined.
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64305.h"

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/rohm_aps/wire/rohm_aps.h"
#include "vrn/core/CLogger.h"

using namespace q6isp::focus;
using namespace rohm_aps;

namespace {

constexpr Rohm64305Kind kKinds[] = {
    {.kind = kKind5,
     .ringingAtReset = true,
     .extraSetup = false,
     .standbySetupAtReset = true,
     .frontEnd14 = 0x0133,
     .frontEnd15 = 0x0155,
     .frontEnd16 = 0x0000,
     .setup40 = 0x0003,
     .setup41 = 0x0428},
    {.kind = kKind9,
     .ringingAtReset = false,
     .extraSetup = true,
     .standbySetupAtReset = false,
     .frontEnd14 = 0x0115,
     .frontEnd15 = 0x0155,
     .frontEnd16 = 0x0115,
     .setup40 = 0x0001,
     .setup41 = 0x00FF},
};

const Rohm64305Kind& KindOf(uint16_t kind) { return kind == kKind9 ? kKinds[1] : kKinds[0]; }

constexpr char kDeprecated[] =
    "CAutoFocusROHM64305 line %d ERROR: deprecated hardware.  This device is not supported \n";
/// The line numbers the deprecated-hardware message has always carried; tools match on them.
constexpr int kDacWriteLine = 797;
constexpr int kResetLine = 383;

constexpr uint16_t kBiasBase = 0x4000;
constexpr uint16_t kBiasHighForm = 0xC000;
constexpr uint8_t kHighFormOption = 0xF8;
constexpr uint8_t kModuleWithPlainBias = 0x1A;
constexpr uint16_t kFrontEnd17Value = 0x4316;
constexpr uint16_t kFrontEnd13Value = 0x0505;
constexpr uint16_t kKind9SetupValue = 0x0400;
constexpr uint16_t kSetup3FValue = 0x0005;
constexpr uint16_t kSetup42Value = 0x0001;
constexpr uint16_t kRingingFilterStart = 0x0275;
constexpr uint16_t kRingingFilterFlag = 0x200;

constexpr int kVersionWaitMs = 10;
constexpr int kSettleWaitMs = 1;
constexpr uint32_t kParkDelayNs = 16666000;
constexpr uint32_t kWakeDelayNs = 1000000;
constexpr uint32_t kSettlingTime = 30000;
constexpr unsigned kNativeBits = 11;

}  // namespace

CAutoFocusDevice* CAutoFocusROHM64305::IsAttached(CSMBusController* bus, const char* name,
                                                  CObject* parent, const sCImageSensorInfo*,
                                                  unsigned long) {
  uint8_t sensor[2];
  if (!ProbeRead(*bus, kSensorAddress, reg::kIdentity, 1, sensor, 2)) return nullptr;
  uint8_t identity[2] = {0, 0};  // a failed read leaves these zero: no kind
  (void)ReadRegister(*bus, kAddress, reg::kIdentity, 1, identity, 2);
  if (identity[0] != 0) return nullptr;
  if (identity[1] != kKind9 && identity[1] != kKind5) return nullptr;
  return new CAutoFocusROHM64305(name, parent, bus, kAddress, identity[1]);
}

CAutoFocusROHM64305::CAutoFocusROHM64305(const char* name, CObject* parent, CSMBusController* bus,
                                         unsigned long address, uint16_t kind)
    : CAutoFocusRohmAps(name, parent, bus, address, {.park = kParkDelayNs, .wake = kWakeDelayNs}),
      kindTable(&KindOf(kind)),
      chipKind(kind) {
  stepSize = 143;
  actuatorSetting = 3;
  currentPosition = 0;
  minPosition = 0;
  maxPosition = 2047;
  currentDAC = kZeroCurrent;
  dacLimiting = 1;
  eflTemperatureCoefficient = 2.55F;
  sensitivityFactor[0] = sensitivity;
  sensitivityFactor[1] = maPerCode;
}

CAutoFocusROHM64305::~CAutoFocusROHM64305() { (void)Standby(true); }

uint32_t CAutoFocusROHM64305::IDGet() const { return 0x64305; }

void CAutoFocusROHM64305::Queue(uint8_t number, uint16_t value) {
  (void)EnqueueRegister(*focusBusController, kAddress, number, 1, value, 2);
}

uint32_t CAutoFocusROHM64305::TriggerQueued() { return TriggerStaged(*focusBusController); }

uint32_t CAutoFocusROHM64305::WriteDac(uint16_t code) {
  lastWrittenDAC = code;
  if (chipVersion != 0) {
    Queue(reg::kDrive, code & kCodeMask);
  } else {
    CLogger::Print(kDeprecated, kDacWriteLine);
  }
  return TriggerQueued();
}

uint16_t CAutoFocusROHM64305::BiasRegister() const {
  const bool highForm = calibration.apsCalibrationOption == kHighFormOption &&
                        calibration.cameraModule != kModuleWithPlainBias;
  return static_cast<uint16_t>(currentBiasReg | (highForm ? kBiasHighForm : kBiasBase));
}

uint16_t CAutoFocusROHM64305::RingingFilterRegister() const {
  const float f = calibration.afResFrequency;
  const float code = (f - 49.2F) / 0.4F + 48.0F;
  return static_cast<uint16_t>(base::SaturateCast<uint16_t>(code) | kRingingFilterFlag);
}

void CAutoFocusROHM64305::QueueSupportedSetup() {
  const Rohm64305Kind& k = *kindTable;
  hwSupported = 1;
  if (k.extraSetup) Queue(reg::kKind9Setup, kKind9SetupValue);
  Queue(reg::kBias, kBiasBase);
  Queue(reg::kFrontEnd17, kFrontEnd17Value);
  Queue(reg::kFrontEnd11, 0x0000);
  (void)TriggerQueued();

  Queue(reg::kFrontEnd13, kFrontEnd13Value);
  Queue(reg::kBias, BiasRegister());
  Queue(reg::kFrontEndOffset, offsetReg);
  Queue(reg::kFrontEndOffsetC, offsetRegC);
  (void)TriggerQueued();

  Queue(reg::kDrive, kZeroCurrent);
  Queue(reg::kFrontEnd14, k.frontEnd14);
  Queue(reg::kFrontEnd15, k.frontEnd15);
  Queue(reg::kFrontEnd16, k.frontEnd16);
  if (k.standbySetupAtReset) Queue(reg::kStandbySetup, 0x0000);
  Queue(reg::kSetup3F, kSetup3FValue);
  Queue(reg::kSetup40, k.setup40);
  Queue(reg::kSetup41, k.setup41);

  Queue(reg::kSetup42, kSetup42Value);
  Queue(reg::kRingingFilter, kRingingFilterStart);
  (void)TriggerQueued();

  Queue(reg::kRingingFilter, RingingFilterRegister());
}

uint32_t CAutoFocusROHM64305::Reset() {
  if (kindTable->ringingAtReset) {
    Queue(reg::kRingingControl, isrcState != 0 ? kRingingOn : kRingingOff);
    (void)TriggerQueued();
  }
  WaitMilliseconds(kVersionWaitMs);
  uint8_t version[2] = {0, 0};
  (void)ReadRegister(*focusBusController, kAddress, reg::kVersion, 1, version, 2);
  chipVersion = static_cast<uint16_t>(version[0] * 256 + version[1]);
  if (chipVersion <= kHighestSupportedOld) {
    hwSupported = 0;
    CLogger::Print(kDeprecated, kResetLine);
  } else {
    QueueSupportedSetup();
  }
  const uint32_t status = TriggerQueued();
  WaitMilliseconds(kSettleWaitMs);
  coilReadCounter = 0;
  return status;
}

void CAutoFocusROHM64305::ParkingWrites() {
  if (kindTable->ringingAtReset) {
    Queue(reg::kDrive, kZeroCurrent);
    (void)TriggerQueued();
    Queue(reg::kRingingControl, kPowerDown);
    (void)TriggerQueued();
  }
  Queue(reg::kStandbySetup, 0x0000);
  (void)TriggerQueued();
}

int CAutoFocusROHM64305::StandbyToInfinity(unsigned int* delay) {
  WakeDelaySet(delay);
  if (focusEnabled == 0) {
    (void)WriteDac(fixedDAC);
    return 1;
  }
  if (currentDAC == minPosition) return 1;
  currentDAC = minPosition;
  (void)WriteDac(currentDAC);
  return 0;
}

uint32_t CAutoFocusROHM64305::SettlingTimeGet() { return kSettlingTime; }
int CAutoFocusROHM64305::NativeDacUnitsGet() { return kNativeBits; }

int CAutoFocusROHM64305::FocusISRCEnableSet(bool enable) {
  if (ringingControl == 0) {
    Queue(reg::kRingingControl, kRingingOff);
    (void)TriggerQueued();
    isrcState = 0;
  } else {
    if (isrcState != 0 && !enable) {
      Queue(reg::kRingingControl, kRingingOff);
      (void)TriggerQueued();
    } else if (isrcState == 0 && enable) {
      Queue(reg::kRingingControl, kRingingOn);
      (void)TriggerQueued();
    }
    isrcState = enable;
  }
  lastIsrcRequest = enable;
  return 0;
}

int CAutoFocusROHM64305::EnableAFRingingControlSet(unsigned char enable) {
  ringingControl = enable != 0;
  return FocusISRCEnableSet(lastIsrcRequest != 0);
}

int CAutoFocusROHM64305::EnableAFRingingControlGet(unsigned char* enable) {
  if (enable != nullptr) *enable = ringingControl;
  return 0;
}

void CAutoFocusROHM64305::SoftwareSlewRateControlConfigGet(
    CAutoFocusSoftwareSlewRateConfigGet* record, bool towardInfinity) {
  if (record == nullptr) return;
  *record = {.softLandingLimit = static_cast<uint16_t>(towardInfinity ? 255 : 0),
             .softLandingStepSize = 1,
             .softLandingStepDelay = 16667,
             .slewLimit = static_cast<uint16_t>(towardInfinity ? 0 : 255),
             .slewStepSize = 1,
             .slewStepDelay = 1000,
             .stepControl = 0,
             .rate = 1,
             .maximumStep = 255,
             .buffer = 0};
}

void CAutoFocusROHM64305::APSTriggerPositionRead() {
  (void)ReadAsync(*focusBusController, kSensorAddress, rawSensor, kFrameLength, apsContext);
}

void CAutoFocusROHM64305::APSGetRawActuatorValue(short* value) {
  if (value != nullptr) *value = static_cast<short>(lastWrittenDAC);
}

void CAutoFocusROHM64305::APSGetLastDriveValue(int* value) {
  if (value != nullptr) *value = lastDriveValue;
}

void CAutoFocusROHM64305::APSGetPosition(int*, int, int, float, bool) {}

void CAutoFocusROHM64305::APSGainGet(float* gain) {
  if (gain != nullptr) *gain = maPerCode * calibration.vcmHigherPrecision;
}

void CAutoFocusROHM64305::APSCalibrationDataGet(sApsCalData* out) {
  if (out != nullptr) *out = calibration;
}
