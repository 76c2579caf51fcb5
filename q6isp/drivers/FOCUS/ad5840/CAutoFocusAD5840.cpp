// The AD5840 and AD5841 drivers' set-up: the two variants, the probes, construction with the
// chips' defaults, the reset sequences, the calibration hand-over and the dump.
#include "q6isp/drivers/FOCUS/ad5840/CAutoFocusAD5840.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include "q6isp/drivers/FOCUS/ad5840/ad5840_variant.h"
#include "q6isp/drivers/FOCUS/ad5840/wire/ad5840.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/drivers/FOCUS/ad5840/CAutoFocusAD5840";
constexpr char kDeprecated[] = "ERROR: deprecated hardware.  This device is not supported \n";

using q6isp::focus::AD5840Calibration;
namespace reg = ad5840::reg;

// One register number and the 16-bit value it takes. The tables of these are ordered lists, not
// maps: kAD5840Configuration writes register 0x02 first as 0x0000 and later as 0x00BF, and 0x04
// first as 0x0020 and later as 0x003F, so sorting or merging entries would change what the chip
// receives.
struct RegisterWrite {
  uint8_t reg;
  uint16_t value;
};

/// The AD5840's configuration after its soft reset, staged in this order and sent at once.
constexpr RegisterWrite kAD5840Configuration[] = {
    {0x02, 0x0000}, {0x04, 0x0020}, {0x05, 0x0000}, {0x06, 0x0000}, {0x07, 0x1919},
    {0x08, 0x7809}, {0x02, 0x00BF}, {0x03, 0xE003}, {0x04, 0x003F}, {0x09, 0xC3CA},
    {0x0A, 0x0268}, {0x0B, 0x0000}, {0x0C, 0x0000}, {0x0D, 0x0000},
};
/// The AD5841's, in two batches two ticks apart, after the control word and the ARC word.
constexpr RegisterWrite kAD5841Configuration[] = {
    {0x08, 0x1919}, {0x09, 0x009F}, {0x0B, 0x0009}, {0x07, 0x8080}, {0x0D, 0x03E9},
    {0x11, 0x1DE3}, {0x12, 0x1010}, {0x02, 0x00BF}, {0x03, 0xE003},
};
constexpr RegisterWrite kAD5841Drives[] = {{0x04, 0x1000}, {0x05, 0x0000}, {0x06, 0x0000}};

constexpr uint16_t kSoftReset = 0x0100;
constexpr uint16_t kAD5841Control = 0x0080;
// The same number that kAD5840Configuration writes to register 0x0A. ResetAD5840 stores it in
// focusModeWord, so a change to one of the two needs a look at the other.
constexpr uint16_t kFocusModeAtReset = 0x0268;
// The AD5841 must match this revision exactly, both in the probe and in the reset, while the
// AD5840 is accepted from its lowest supported revision upwards.
constexpr uint16_t kSupportedAD5841Revision = 1;
constexpr uint16_t kFirstSupportedAD5840Revision = 2;
constexpr int kSoftResetTicks = 20;

// Travel is held in 1/256 µm: 25600 / 256 = 100 µm. The limits that are compared with it, such as
// the calibrated hard stops, use the same unit.
constexpr int32_t kDefaultTravel = 25600;    ///< 100 µm.
constexpr int32_t kInnerTravelCap = 53760;   ///< 210 µm.
constexpr int32_t kInnerTravelInset = 8960;  ///< 35 µm.
constexpr int16_t kDefaultDriveLimit = 2046;
// The middle of the 10-bit code range 0 to 1023. Construction assumes the focus drive is here, and
// the destructor brings it back here.
constexpr uint16_t kMidScale = 512;
// Two thirds, applied only on the AD5841's old calculation path. The dump prints it for every
// AD5841, even when the calibration selects the new calculation.
constexpr float kBoostScaling = 0.6666667F;

/// The focus actuator type, bits 7-4 of "Focus Actuator ID".
uint8_t ActuatorType(uint8_t id) { return id >> 4; }
}  // namespace

using namespace q6isp::focus;

constexpr CAutoFocusAD5840Family::Variant kAD5840Variant{
    .chip = CAutoFocusAD5840Family::Chip::kAD5840,
    .id = 0x5840,
    .header = "CAutoFocusAD5840::Ois Calibration Data: \n",
    .minimumDac = 267,
    .maximumDac = 792,
    .driveFrameMode = 0,
    .flags = 0,
    .hToMicrons = 41,
    .emCoupling = 241,
    .radiansFromXtoH = {7 * std::numbers::pi_v<float> / 4, 5 * std::numbers::pi_v<float> / 4},
    .temperatureRegister = reg::kTemperature,
    .hallTrimRegister = reg::kHallTrim,
};

// The hToMicrons and emCoupling defaults are the AD5840's times 256 (41 * 256 = 10496 and 241 *
// 256 = 61696), so their ratio is the same on both chips but the raw numbers are not
// interchangeable. The two Hall angles are the AD5840's in reverse order, in step with the
// kHallAxesSwapped flag.
constexpr CAutoFocusAD5840Family::Variant kAD5841Variant{
    .chip = CAutoFocusAD5840Family::Chip::kAD5841,
    .id = 0x5841,
    .header = "CAutoFocusAD5841::Ois Calibration Data: \n",
    .minimumDac = 0,
    .maximumDac = 1023,
    .driveFrameMode = 2,
    .flags = AD5840Calibration::kHallAxesSwapped,
    .hToMicrons = 10496,
    .emCoupling = 61696,
    .radiansFromXtoH = {5 * std::numbers::pi_v<float> / 4, 7 * std::numbers::pi_v<float> / 4},
    .temperatureRegister = reg::kTemperature41,
    .hallTrimRegister = reg::kHallTrim41,
};

// Only the second identity byte is compared. The buffer starts uninitialised, which is why the
// read must succeed before it is looked at. On a match the caller receives a newly allocated
// driver, whose constructor already resets the chip.
CAutoFocusDevice* CAutoFocusAD5840::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo*,
                                               unsigned long) {
  uint8_t identity[2];
  if (!ProbeRead(*bus, ad5840::kRegisterPort, reg::kIdentity, 1, identity, 2)) return nullptr;
  if (identity[1] != ad5840::kAD5840Identity) return nullptr;
  return new CAutoFocusAD5840(name, parent, bus, ad5840::kRegisterPort);
}

CAutoFocusDevice* CAutoFocusAD5841::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo*,
                                               unsigned long) {
  // The revision read's failure stays counted on the bus: only the identity read takes it back.
  uint8_t revision[2] = {};
  // Both revision bytes must match, so only the word 0x0001 passes. The failed-read test comes
  // first and ends the condition early. Any mismatch gives up before the identity is read.
  if (ReadRegister(*bus, ad5840::kRegisterPort, reg::kRevision, 1, revision, 2) != 0 ||
      revision[0] != 0 || revision[1] != kSupportedAD5841Revision) {
    return nullptr;
  }
  uint8_t identity[2];
  if (!ProbeRead(*bus, ad5840::kRegisterPort, reg::kIdentity, 1, identity, 2)) return nullptr;
  if (identity[1] != ad5840::kAD5841Identity) return nullptr;
  return new CAutoFocusAD5841(name, parent, bus, ad5840::kRegisterPort);
}

CAutoFocusAD5840::CAutoFocusAD5840(const char* name, CObject* parent, CSMBusController* bus,
                                   unsigned long address)
    : CAutoFocusAD5840Family(name, parent, bus, address, kAD5840Variant) {}

CAutoFocusAD5841::CAutoFocusAD5841(const char* name, CObject* parent, CSMBusController* bus,
                                   unsigned long address)
    : CAutoFocusAD5840Family(name, parent, bus, address, kAD5841Variant) {}

// The order matters: Defaults fills the calibration whose angles ComputeK reads, and also the Hall
// trim and the ARC word that Reset sends. A failed reset is only logged, and the object still
// exists afterwards.
CAutoFocusAD5840Family::CAutoFocusAD5840Family(const char* name, CObject* parent,
                                               CSMBusController* bus, unsigned long address,
                                               const Variant& chipVariant)
    : COisDevice(name, parent, bus, address), variant(chipVariant) {
  Defaults();
  ComputeK();
  if (Reset() != 0) VRN_ERROR("%s: Init failed\n", NameGet());
}

bool CAutoFocusAD5840Family::is5841() const { return variant.chip == Chip::kAD5841; }

// Puts the software state and the calibration at values that work before any module data arrives.
// It touches no hardware; the constructor's Reset sends what is needed.
void CAutoFocusAD5840Family::Defaults() {
  currentPosition = resetPosition = 0;
  stepSize = 143;
  // The position, gravity and neutral ranges all start as the variant's whole code range, 267 to
  // 792 on the AD5840 and 0 to 1023 on the AD5841.
  minPosition = gravityLower = neutralLower = variant.minimumDac;
  maxPosition = gravityUpper = neutralUpper = variant.maximumDac;
  currentDAC = targetDAC = kMidScale;
  lastGravity = -1.0F;
  oisState = 1;
  dacLimiting = 1;
  driveFrameMode = variant.driveFrameMode;
  // The four values are plus X, minus X, plus Y and minus Y. The minus sides are negative numbers,
  // not magnitudes.
  travelLimits =
      innerTravelLimits = {kDefaultTravel, -kDefaultTravel, kDefaultTravel, -kDefaultTravel};
  driveLimit = kDefaultDriveLimit;

  AD5840Calibration& c = calibration;
  c.flags = variant.flags;
  for (int axis = 0; axis < 2; ++axis) {
    c.hToMicrons[axis] = variant.hToMicrons;
    c.emCoupling[axis] = variant.emCoupling;
    c.neutralHallPosition[axis] = 0;
    c.hallOffsetTrim[axis] = 0;
    c.radiansFromXtoH[axis] = variant.radiansFromXtoH[axis];
  }
  c.micronsToB[0] = 4330;
  c.micronsToB[1] = 4361;
  c.radiansFromXtoB[0] = 3 * std::numbers::pi_v<float> / 4;
  c.radiansFromXtoB[1] = 5 * std::numbers::pi_v<float> / 4;
  c.autofocusDampingGel = 1;
  c.tilvarDampingGel = 0;
  c.vcmCoefficient = 5.2313E-06F;
  c.vcmSensitivity = 2.2F;
  c.vcmStartStepDAC = 0;
  c.vcmStartStepValid = 0;
  c.focusActuatorId = 0;
  // This must stay below the calibration defaults, because ComputeOldCalculation derives its
  // factors from them. The ARC word is the one that actuator type 2 selects later, and with
  // focusEnabled set the first reset does not drive to disabledPosition.
  if (is5841()) {
    ComputeOldCalculation();
    focusArcWord = 0x0274;
    focusEnabled = 1;
    disabledPosition = kMidScale;
  }
}

// By the sine difference formula this is 256 * sin(bx - by), the sine of the angle between the two
// B axes scaled by 256. With the default angles 3π/4 and 5π/4 the difference is -π/2, so k comes
// out at about -256; parallel axes would give about zero. It has to be run again whenever
// radiansFromXtoB changes.
void CAutoFocusAD5840Family::ComputeK() {
  const float bx = calibration.radiansFromXtoB[0];
  const float by = calibration.radiansFromXtoB[1];
  k = 256.0F * (std::sin(bx) * std::cos(by) - std::cos(bx) * std::sin(by));
}

// Derives the factors of the old calculation from the current calibration. The q factors cross the
// axes: qX pairs the Y micronsToB with the X hToMicrons, and qY the reverse. With the AD5841
// defaults gX = 10496 / 241, about 43.55, and qX = (256 / 4361) / 41, about 0.00143. Doubles are
// needed because an integer 256 / 4361 would be 0.
void CAutoFocusAD5840Family::ComputeOldCalculation() {
  const double tX = calibration.hToMicrons[0], tY = calibration.hToMicrons[1];
  const double eX = calibration.emCoupling[0], eY = calibration.emCoupling[1];
  const double mX = calibration.micronsToB[0], mY = calibration.micronsToB[1];
  old.gX = static_cast<float>(tX / (eX / 256));
  old.gY = static_cast<float>(tY / (eY / 256));
  old.qX = static_cast<float>((256 / mY) / (tX / 256));
  old.qY = static_cast<float>((256 / mX) / (tY / 256));
  old.cX = old.qX * kBoostScaling;
  old.cY = old.qY * kBoostScaling;
  for (int axis = 0; axis < 2; ++axis) {
    // The cast drops the fraction instead of rounding: 4330 * 2/3 = 2886.67 is stored as 2886, and
    // 4361 becomes 2907.
    micronsToBScaled[axis] = static_cast<int16_t>(
        static_cast<float>(calibration.micronsToB[axis].get()) * kBoostScaling);
  }
}

// Turns the calibrated hard stops into the limits in use. On the AD5840 each stop is clamped to
// 100 µm either way and the inner limits keep their earlier values. On the AD5841 the stops are
// taken as they are, and only the inner limits are derived with a cap.
void CAutoFocusAD5840Family::LimitsFromHardStops() {
  const AD5840Calibration& c = calibration;
  if (!is5841()) {
    travelLimits = {std::min<int32_t>(c.hardStopPX, kDefaultTravel),
                    std::max<int32_t>(c.hardStopNX, -kDefaultTravel),
                    std::min<int32_t>(c.hardStopPY, kDefaultTravel),
                    std::max<int32_t>(c.hardStopNY, -kDefaultTravel)};
    return;
  }
  travelLimits = {c.hardStopPX, c.hardStopNX, c.hardStopPY, c.hardStopNY};
  // The cap is applied before the inset. A plus stop at 64000 (250 µm) is capped to 53760 and ends
  // at 44800 (175 µm), while one at 51200 (200 µm) ends at 42240 (165 µm). The minus sides mirror
  // this, with max and a positive inset.
  innerTravelLimits = {std::min<int32_t>(c.hardStopPX, kInnerTravelCap) - kInnerTravelInset,
                       std::max<int32_t>(c.hardStopNX, -kInnerTravelCap) + kInnerTravelInset,
                       std::min<int32_t>(c.hardStopPY, kInnerTravelCap) - kInnerTravelInset,
                       std::max<int32_t>(c.hardStopNY, -kInnerTravelCap) + kInnerTravelInset};
}

// Replaces the whole calibration, flags included, then rebuilds what is derived from it, and
// resets the chip last so that the reset sends the new words. Null returns 1 and changes nothing;
// otherwise the result is that of Reset, with 0 for success.
int CAutoFocusAD5840Family::OisCalibrationDataSet(const sOisCalData* data) {
  if (data == nullptr) return 1;
  calibration = AD5840Calibration::From(*data);
  if (is5841()) {
    // Without the flag, micronsToBScaled holds two thirds of the calibrated values; with it, the
    // values are copied unscaled and the old factors stay as they were last computed.
    if ((calibration.flags & AD5840Calibration::kUsingNewCalculation) == 0) {
      ComputeOldCalculation();
    } else {
      micronsToBScaled[0] = calibration.micronsToB[0];
      micronsToBScaled[1] = calibration.micronsToB[1];
    }
  }
  ComputeK();
  LimitsFromHardStops();
  if (is5841()) {
    // Only the upper four bits of the id count: 0x23 is type 2 and selects 0x0274. Any other type,
    // including an id of 0, is logged and gives an ARC word of 0, but the hand-over goes on and
    // the reset still follows.
    switch (ActuatorType(calibration.focusActuatorId)) {
      case 1:
        focusArcWord = 0x029F;
        break;
      case 2:
        focusArcWord = 0x0274;
        break;
      default:
        VRN_ERROR("%s: Invalid Actuator\n", NameGet());
        focusArcWord = 0;
        break;
    }
  }
  NeutralLimitsRecompute();
  // The new Hall offset trim reaches the chip with the reset.
  return static_cast<int>(Reset());
}

void CAutoFocusAD5840Family::OisCalibrationDataGet(sOisCalData* data) {
  if (data != nullptr) *data = calibration.Record();
}

uint32_t CAutoFocusAD5840Family::IDGet() const { return variant.id; }

// Packs both trims into one register value, axis 1 in the high byte and axis 0 in the low: trims
// of 0x12 and 0x34 for axes 0 and 1 give 0x3412. The mask keeps axis 0 out of the upper byte.
uint16_t CAutoFocusAD5840Family::HallOffsetTrimWord() const {
  return static_cast<uint16_t>(calibration.hallOffsetTrim[1] << 8 |
                               (calibration.hallOffsetTrim[0] & 0xFF));
}

// Queues one write with a one-byte register number and a two-byte value. TriggerStaged must follow
// to send the batch.
uint32_t CAutoFocusAD5840Family::Stage(uint8_t number, uint16_t value) {
  return EnqueueRegister(*focusBusController, ad5840::kRegisterPort, number, 1, value, 2);
}

uint32_t CAutoFocusAD5840Family::TriggerStaged() {
  // The qualified name is needed: inside the class a plain TriggerStaged finds this member, which
  // takes no argument, and hides the free function.
  return q6isp::focus::TriggerStaged(*focusBusController);
}

uint32_t CAutoFocusAD5840Family::Reset() { return is5841() ? ResetAD5841() : ResetAD5840(); }

namespace {
// Joins the bytes high first, so 0x00, 0x02 reads as revision 2. The read's result is dropped; if
// it fails and leaves the zeroed buffer alone, the revision is 0, which neither reset accepts, and
// the configuration is skipped.
uint16_t ReadRevision(CSMBusController& bus) {
  uint8_t bytes[2] = {};
  (void)ReadRegister(bus, ad5840::kRegisterPort, reg::kRevision, 1, bytes, 2);
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}
}  // namespace

// Takes the focus drive to 0 and waits before the soft reset, then reads the revision to decide
// whether the configuration may be sent. The Hall trim is written on either path, and the returned
// status is that of this last batch alone.
uint32_t CAutoFocusAD5840Family::ResetAD5840() {
  (void)Stage(reg::kFocusDrive, 0);
  (void)TriggerStaged();
  WaitTicks(kSoftResetTicks);
  (void)Stage(reg::kControl, kSoftReset);
  (void)TriggerStaged();
  chipRevision = ReadRevision(*focusBusController);
  if (chipRevision < kFirstSupportedAD5840Revision) {
    CLogger::Print(kDeprecated);
  } else {
    for (const RegisterWrite& write : kAD5840Configuration) (void)Stage(write.reg, write.value);
    (void)TriggerStaged();
  }
  focusModeWord = kFocusModeAtReset;
  readCounter = 0;
  (void)Stage(variant.hallTrimRegister, HallOffsetTrimWord());
  const uint32_t result = TriggerStaged();
  WaitTicks(1);
  return result;
}

// Unlike the AD5840's sequence, this starts directly with the soft reset. The ARC word goes out
// ahead of the configuration tables, so focusArcWord must be up to date before the call. An
// unsupported revision gets only the Hall trim, and the result again covers just that final batch.
uint32_t CAutoFocusAD5840Family::ResetAD5841() {
  (void)Stage(reg::kControl, kSoftReset);
  (void)TriggerStaged();
  chipRevision = ReadRevision(*focusBusController);
  if (chipRevision == kSupportedAD5841Revision) {
    (void)Stage(reg::kControl, kAD5841Control);
    (void)Stage(reg::kFocusArc41, focusArcWord);
    (void)TriggerStaged();
    for (const RegisterWrite& write : kAD5841Configuration) (void)Stage(write.reg, write.value);
    (void)TriggerStaged();
    WaitTicks(2);
    for (const RegisterWrite& write : kAD5841Drives) (void)Stage(write.reg, write.value);
    (void)TriggerStaged();
  } else {
    CLogger::Print(kDeprecated);
  }
  readCounter = 0;
  (void)Stage(variant.hallTrimRegister, HallOffsetTrimWord());
  const uint32_t result = TriggerStaged();
  WaitTicks(1);
  // With focus disabled, the drive is put back to its disabled position after everything else has
  // been sent. The outcome of this move does not affect the returned status.
  if (focusEnabled == 0) (void)DriveFocus(disabledPosition);
  return result;
}

// Does nothing if the device is already in standby. Otherwise the focus drive is returned to
// mid-scale first, unless it is already there, and only then is the state marked as standby.
CAutoFocusAD5840Family::~CAutoFocusAD5840Family() {
  if (PowerStateGet() == kPowerStandby) return;
  // An AD5841 whose focus is disabled is left at its present code; the AD5840 does not consult
  // focusEnabled here.
  if (!is5841() || focusEnabled != 0) {
    if (currentDAC != kMidScale) (void)DriveFocus(kMidScale);
    currentDAC = kMidScale;
  }
  powerState = kPowerStandby;
}

// Returns the sum of what the base dump and the print calls report, so each new line must add its
// count too.
int CAutoFocusAD5840Family::Info() const {
  int printed = CAutoFocusDevice::Info();
  printed += InfoPrint("%s", variant.header);
  printed += InfoCalibration();
  return printed;
}

int CAutoFocusAD5840Family::InfoCalibration() const {
  const AD5840Calibration& c = calibration;
  // Both strings are eleven characters wide, so the two damping gel lines end in the same column.
  const auto present = [](uint8_t flag) { return flag != 0 ? "    PRESENT" : "NOT PRESENT"; };
  const auto d = [](float value) { return static_cast<double>(value); };
  int n = 0;
  n += InfoPrint("  hToMicrons X, Y = %ld, %ld\n", static_cast<long>(c.hToMicrons[0].get()),
                 static_cast<long>(c.hToMicrons[1].get()));
  n += InfoPrint("  emCoupling X, Y = %ld, %ld\n", static_cast<long>(c.emCoupling[0].get()),
                 static_cast<long>(c.emCoupling[1].get()));
  n += InfoPrint("  neutralHallPosition X, Y = %ld, %ld\n",
                 static_cast<long>(c.neutralHallPosition[0].get()),
                 static_cast<long>(c.neutralHallPosition[1].get()));
  n += InfoPrint("  micronsToB X, Y = %d, %d\n", c.micronsToB[0].get(), c.micronsToB[1].get());
  if (is5841()) {
    n += InfoPrint("  micronsToBScaled X, Y = %d, %d\n", micronsToBScaled[0], micronsToBScaled[1]);
  }
  n += InfoPrint("  radiansFromXtoH X, Y = %f, %f\n", d(c.radiansFromXtoH[0]),
                 d(c.radiansFromXtoH[1]));
  n += InfoPrint("  radiansFromXtoB X, Y = %f, %f\n", d(c.radiansFromXtoB[0]),
                 d(c.radiansFromXtoB[1]));
  n += InfoPrint("  hallOffsetTrim X, Y = %u, %u\n", unsigned{c.hallOffsetTrim[0]},
                 unsigned{c.hallOffsetTrim[1]});
  n += InfoPrint("  autofocusDampingGel = %s\n", present(c.autofocusDampingGel));
  n += InfoPrint("  tilvarDampingGel = %s\n", present(c.tilvarDampingGel));
  n += InfoPrint("  vcmSensitivity = %f\n", d(c.vcmSensitivity));
  n += InfoPrint("  vcmStartStepDAC/valid = %u, %u\n", unsigned{c.vcmStartStepDAC},
                 unsigned{c.vcmStartStepValid});
  n += InfoPrint("  gravity DAC limits inf/mac = %u, %u\n", unsigned{gravityLower},
                 unsigned{gravityUpper});
  // The step through uint16_t stops sign extension: a limit of -2 prints as 0xfffe and not as
  // 0xfffffffe. The default 2046 prints as 0x7fe.
  n += InfoPrint("  tilvar drive limit in DAC counts = 0x%x\n",
                 static_cast<unsigned>(static_cast<uint16_t>(driveLimit)));
  n += InfoPrint("  hardStopPX/NX = %ld, %ld\n", static_cast<long>(c.hardStopPX.get()),
                 static_cast<long>(c.hardStopNX.get()));
  n += InfoPrint("  hardStopPY/NY = %ld, %ld\n", static_cast<long>(c.hardStopPY.get()),
                 static_cast<long>(c.hardStopNY.get()));
  // The raw hard stops are printed above for both chips. What follows are the limits derived from
  // them: the clamped ones on the AD5840, the capped and inset ones on the AD5841.
  if (!is5841()) {
    n += InfoPrint("  Limited hardStopPX/NX = %ld, %ld\n", static_cast<long>(travelLimits.plusX),
                   static_cast<long>(travelLimits.minusX));
    n += InfoPrint("  Limited hardStopPY/NY = %ld, %ld\n", static_cast<long>(travelLimits.plusY),
                   static_cast<long>(travelLimits.minusY));
  } else {
    n += InfoPrint("  TilvarVideo hardStopPX/NX = %ld, %ld\n",
                   static_cast<long>(innerTravelLimits.plusX),
                   static_cast<long>(innerTravelLimits.minusX));
    n += InfoPrint("  TilvarVideo hardStopPY/NY = %ld, %ld\n",
                   static_cast<long>(innerTravelLimits.plusY),
                   static_cast<long>(innerTravelLimits.minusY));
    n += InfoPrint("  Boost Scaling = %f\n", d(kBoostScaling));
  }
  n += InfoPrint("  Cal fudge factor = %f\n", d(c.calFudgeFactor));
  if (is5841()) {
    n += InfoPrint("  Using new calculation = %u\n",
                   (c.flags & AD5840Calibration::kUsingNewCalculation) != 0 ? 1U : 0U);
    n += InfoPrint("  Focus Actuator ID = 0x%x\n", unsigned{c.focusActuatorId});
  }
  n += InfoPrint("  Current GravityZ = %f\n", d(lastGravity));
  n += InfoPrint("  GravityZ Override/Value = %u, %f\n", unsigned{gravityOverride},
                 d(gravityOverrideValue));
  return n;
}
