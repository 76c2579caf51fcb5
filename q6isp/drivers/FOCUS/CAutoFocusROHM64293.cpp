/*
 * Drives a voice-coil lens actuator through 16-bit words that combine a command, a mode bit and a
 * 10-bit code. Probing picks the settings by focus id, and Standby(false) later sends them to the
 * chip. Plain moves map a logical position linearly onto codes, while the APS functions go through
 * a gravity-dependent model of position against coil current, built from the calibration data.
 * There is no position sensor behind the APS readings: positions are predicted from the last code
 * the APS path wrote. Lens positions are in micrometres with 8 fraction bits (Q8), focal lengths
 * in mm as 16.16.
 */
#include "q6isp/drivers/FOCUS/CAutoFocusROHM64293.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/focus_dump.h"
#include "q6isp/drivers/FOCUS/voice_coil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "vrn/core/CLogger.h"

using namespace q6isp::focus;

namespace {
constexpr uint16_t kAddress = 0x0C;
constexpr uint8_t kIdentityQuery = 0xC0;
constexpr uint8_t kIdentityEnd = 0x00;
constexpr uint8_t kIdentity = 12;  ///< The second byte answered after the query.
constexpr uint16_t kProjectModule = 87;

namespace word {
constexpr uint16_t kCode = 0xD000, kPowerDown = 0x5000, kReference = 0xD800;
constexpr uint16_t kResonance = 0xE002, kWake = 0xF821;
}  // namespace word

// Keeps a code within bits 0-9, so that it cannot spill into the mode bit (bit 10) of the word.
constexpr uint16_t kCodeMask = 0x3FF;
constexpr uint16_t kRampStep = 2;
constexpr uint32_t kRampDelay = 1000000;
constexpr uint32_t kIsrcDelay = 33333000;
constexpr uint32_t kNominalEfl = 196608;  ///< 3.0 mm, 16.16.
constexpr float kCircleOfConfusion = 0.00324F;
constexpr float kQ8 = 256.0F;
// How far the focus search may go beyond the infinity and macro ends, and below, how far it stays
// away from the mechanical stops.
constexpr float kSearchMarginUm = 30.0F;
constexpr float kStopMarginUm = 10.0F;
constexpr float kUnsetResonance = 83.0F;
constexpr uint16_t kUnsetReference = 128;

constexpr VcmModule kModule{.sensitivity = 3.2F,
                            .milliampsPerCode = 0.11730205F,
                            .sfrChartInfinity = 2700.0F,
                            .sfrChartMacro = 120.0F,
                            .infDown = 132,
                            .macroUp = 1023,
                            .peakInfDown = 132,
                            .peakMacroUp = 732};

// Expects a signed code counted from the code of zero current, not the raw 0-1023 value; callers
// subtract 512 first.
float Current(float code) { return GcolModel::MilliampsOf(code); }

}  // namespace

/// What a module of project 87 states of its actuator, in the driver bytes of its module record
/// from byte 101 (offsets into them; the module's calibration parser writes them there).
struct CAutoFocusROHM64293::ProjectModule {
  uint8_t project = 0;
  bool referenceValid = false, resonanceValid = false;
  uint16_t reference = 0;
  uint16_t peakInfDown = 0, peakMacroUp = 0;
  float resonanceHz = 0;
  float sensitivity = 0;  ///< um per mA.
  float sfrChartInfinity = 0, sfrChartMacro = 0;

  static ProjectModule From(const sCImageSensorModuleInfo& info) {
    const uint8_t* bytes = info.driverBytes101;
    // Copies byte by byte because the fields are packed without alignment: the 16-bit reference
    // sits at offset 3 and the float resonance at 11.
    const auto at = [bytes]<typename T>(size_t offset, T& out) {
      std::memcpy(&out, bytes + offset, sizeof out);
    };
    ProjectModule m;
    at(0, m.project);
    // The flags are compared with 0 rather than copied, since a bool may hold no other value than
    // 0 or 1.
    m.referenceValid = bytes[1] != 0;
    m.resonanceValid = bytes[2] != 0;
    at(3, m.reference);
    at(5, m.peakInfDown);
    at(7, m.peakMacroUp);
    at(11, m.resonanceHz);
    at(15, m.sensitivity);
    at(19, m.sfrChartInfinity);
    at(23, m.sfrChartMacro);
    return m;
  }
};
// The last field is a four-byte float at offset 23, so From reads up to byte 26.
static_assert(sizeof(sCImageSensorModuleInfo::driverBytes101) >= 27);

CAutoFocusDevice* CAutoFocusROHM64293::IsAttached(CSMBusController* bus, const char* name,
                                                  CObject* parent, const sCImageSensorInfo* sensor,
                                                  unsigned long) {
  const uint16_t focusId = FocusIdOf(sensor);
  // Setting bit 4 before comparing accepts two ids, 87 and 71 (87 - 16). Id 87 takes its settings
  // from the module record, 71 the fixed ones below.
  if ((focusId | 16) != kProjectModule) return nullptr;
  // The query opens an identity exchange that kIdentityEnd closes below, whether or not the answer
  // matched. If the query itself fails, there is nothing to close.
  if (WriteBytes(*bus, kAddress, &kIdentityQuery, 1) != 0) return nullptr;
  uint8_t answer[2] = {0, 0};
  CAutoFocusROHM64293* driver = nullptr;
  // The sub-address length is 0, so this is a plain read of two bytes, and only the second one
  // identifies the chip.
  if (ReadRegister(*bus, kAddress, 0, 0, answer, 2) == 0 && answer[1] == kIdentity) {
    driver = new CAutoFocusROHM64293(name, parent, bus);
    if (focusId == kProjectModule) {
      driver->ProjectModuleSet(ProjectModule::From(sensor->module));
    } else {
      driver->ModuleSet(96, 80.0F, false);
    }
  }
  (void)WriteBytes(*bus, kAddress, &kIdentityEnd, 1);
  return driver;
}

CAutoFocusROHM64293::CAutoFocusROHM64293(const char* name, CObject* parent, CSMBusController* bus)
    : CAutoFocusDevice(name, parent, bus, kAddress) {
  stepSize = 143;
  // Base-class limits only: the search range and the APS limits are worked out later, in
  // NativeFocusLimitsSet or APSCalibrationDataSet.
  CAutoFocusDevice::FocusLimitsSet(132, 732);
  currentDAC = 384;
  actuatorSetting = kRampStep;
  module = kModule;
}

// Parks the lens and powers the chip down, so the bus controller has to outlive this object.
CAutoFocusROHM64293::~CAutoFocusROHM64293() { (void)Standby(true); }

// Stores the settings without sending them. They reach the chip with the next Standby(false), and
// the mode with the next code word.
void CAutoFocusROHM64293::ModuleSet(uint16_t reference, float resonance, bool isrc) {
  referencePos = reference;
  CLogger::Print("refPos set to 0x%x\n", unsigned{referencePos});
  vcmResFreq = resonance;
  CLogger::Print("vcmResFreq set to %f\n", static_cast<double>(vcmResFreq));
  (void)FocusISRCEnableSet(isrc);
}

void CAutoFocusROHM64293::ProjectModuleSet(const ProjectModule& m) {
  cameraProject = m.project;
  // Reference and resonance each have a valid flag and fall back to 128 and 83 Hz without it. The
  // values below have no flag and are taken as they are. infDown and macroUp keep their values
  // from kModule.
  ModuleSet(m.referenceValid ? m.reference : kUnsetReference,
            m.resonanceValid ? m.resonanceHz : kUnsetResonance, true);
  module.sensitivity = m.sensitivity;
  module.sfrChartInfinity = m.sfrChartInfinity;
  module.sfrChartMacro = m.sfrChartMacro;
  module.peakInfDown = m.peakInfDown;
  module.peakMacroUp = m.peakMacroUp;
}

uint32_t CAutoFocusROHM64293::IDGet() const { return 0x64293; }

uint32_t CAutoFocusROHM64293::Send(uint16_t value) {
  return SendWord(*focusBusController, kAddress, value, 2);
}

// Code 384 (0x180) in mode 4 becomes 0xD000 | 0x400 | 0x180 = 0xD580; in mode 0 it is 0xD180.
uint32_t CAutoFocusROHM64293::SendCode(uint16_t code) {
  return Send(static_cast<uint16_t>(word::kCode | (modeSelect << 8) | (code & kCodeMask)));
}

uint32_t CAutoFocusROHM64293::Standby(bool enter) {
  if (!enter) {
    // Turns the resonance into a step count that sits above the low three bits of the word. For 83
    // Hz: 16.6 - 9 + 0.5 = 8.1, so 8, then 8 * 8 = 0x40, and the word is 0xE042. The 0.5 is there
    // for rounding. Below 42.5 Hz the sum is negative and saturates at 0.
    const float steps = vcmResFreq * 20 / 100 - 9 + 0.5F;
    (void)Send(static_cast<uint16_t>((base::SaturateCast<uint16_t>(steps) * 8) | word::kResonance));
    (void)Send(static_cast<uint16_t>(word::kReference | referencePos));
    (void)Send(word::kWake);
    // Waking sends no position; the lens gets one from StandbyToInfinity or the next move.
    powerState = 2;
    return 0;
  }
  if (PowerStateGet() != 1) {
    // The lens goes to the parking code before the power-down word. That word is sent even if the
    // device was already in standby.
    if (currentDAC != ParkingCode()) (void)SendCode(ParkingCode());
    currentDAC = ParkingCode();
    powerState = 1;
  }
  (void)Send(static_cast<uint16_t>(word::kPowerDown | (modeSelect << 8) | ParkingCode()));
  return 0;
}

int CAutoFocusROHM64293::MoveToPosition(unsigned short position) {
  MoveToPosition(position, 0);
  return static_cast<int>(lastMoveResult);
}

void CAutoFocusROHM64293::MoveToPosition(unsigned short position, unsigned short) {
  const uint32_t span = uint32_t{maxPosition} - minPosition + 1;
  // With limits 132 and 732 the span is 601, so position 128 gives 132 + (76928 >> 8) = 432. The
  // code is sent at once, without a soft approach.
  const auto code = static_cast<uint16_t>(minPosition + ((span * position) >> 8));
  lastMoveResult = SendCode(code);
  currentPosition = position;
  currentDAC = code;
}

int CAutoFocusROHM64293::GetLogicalOLPosFromCurrentDAC() {
  // Inverts the linear mapping for the last code of the APS path: with limits 132 and 732, code
  // 432 gives 300 * 256 / 601 = 127. Clamping first keeps the result within 0-255 and requires
  // limitLow not to exceed limitHigh.
  const int c = std::clamp<int>(lastWrittenCode, limitLow, limitHigh);
  return base::DivideOrZero((c - limitLow) * 256, limitHigh - limitLow + 1);
}

void CAutoFocusROHM64293::GetOLTargetPosition(short d, int* z, float) {
  if (z != nullptr) *z = model.TargetPosition(d);
}

void CAutoFocusROHM64293::MoveToPositionInternal(int z, int* out, bool force) {
  const int16_t code = model.CodeFor(z);
  currentDAC = static_cast<uint16_t>(code);
  // An unchanged code is not sent again unless force is set.
  if (force || currentDAC != lastWrittenCode) {
    (void)SendCode(currentDAC);
    lastWrittenCode = currentDAC;
  }
  // Reports the position that belongs to the whole code, which can differ slightly from the
  // requested z.
  GetOLTargetPosition(static_cast<short>(code - GcolModel::kZeroCurrent), out, currentGravity);
}

void CAutoFocusROHM64293::APSMoveToPositionOL(int z, int* out) {
  MoveToPositionInternal(z, out, false);
}

// Stands in for a sensor reading: the model turns the last written code into a position, and the
// three stored estimates receive that same value. The first two metadata words are 0 and the third
// carries gravity in Q8.
void CAutoFocusROHM64293::APSDeltaGetPosition(int* z, int, int, float, bool, bool) {
  metadata.word[0] = metadata.word[1] = 0;
  int prediction = 0;
  GetOLTargetPosition(static_cast<short>(lastWrittenCode - GcolModel::kZeroCurrent), &prediction,
                      currentGravity);
  apsZ = linearZ = olZEstimate = static_cast<uint32_t>(prediction);
  metadata.word[2] = base::SaturateCast<int32_t>(currentGravity * kQ8);
  if (z != nullptr) *z = prediction;
}

// Refreshes the model but moves nothing, so the new gravity shows in the next APS move or
// prediction. An override replaces the reading before the comparison, and gravityPending forces a
// refresh even when gravity has not changed.
int CAutoFocusROHM64293::UpdateZGravity(float gz, bool) {
  gravityInitialised = 1;
  if (gravityOverride != 0) gz = gravityOverrideValue;
  if (gz == currentGravity && gravityPending == 0) return 0;
  gravityPending = 0;
  currentGravity = gz;
  model.Blend(gz);
  return 0;
}

void CAutoFocusROHM64293::ApsSetRawActuatorValue(short code) {
  // Clamping to 0-1023 comes before the comparison, so repeated out-of-range requests do not
  // resend the same end code.
  const auto limited = static_cast<uint16_t>(std::clamp<int>(code, 0, 1023));
  if (limited == lastWrittenCode) return;
  (void)SendCode(limited);
  lastWrittenCode = limited;
}

void CAutoFocusROHM64293::NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum) {
  CAutoFocusDevice::FocusLimitsSet(minimum, maximum);
  // CalculateSearchRange reads infDown and macroUp, so they are set before it runs. The peak ends
  // stay as they are.
  module.infDown = minimum;
  module.macroUp = maximum;
  limitLow = minimum;
  limitHigh = maximum;
  CalculateSearchRange();
}

int CAutoFocusROHM64293::FocusISRCEnableSet(bool enable) {
  enableISRC = enable;
  // Mode 4, shifted left by 8, sets bit 10 in the code and power-down words.
  modeSelect = enable ? 4 : 0;
  return 0;
}

void CAutoFocusROHM64293::SoftwareSlewRateControlConfigGet(
    CAutoFocusSoftwareSlewRateConfigGet* record, bool towardInfinity) {
  if (record == nullptr) return;
  *record =
      enableISRC != 0 ? FineLandingRecord(towardInfinity) : CoarseLandingRecord(towardInfinity);
}

// Makes one step a call: a return of 0 asks the caller to wait for the delay and call again. The
// call that lands on the parking code returns 1, and one that starts there puts the device into
// standby. With ISRC enabled a single call covers the whole distance.
int CAutoFocusROHM64293::InfinityToStandby(unsigned int* delay) {
  if (delay != nullptr) *delay = kRampDelay;
  const uint16_t target = ParkingCode();
  if (currentDAC == target) {
    (void)Standby(true);
    return 1;
  }
  if (enableISRC != 0) {
    currentDAC = target;
  } else if (currentDAC > target) {
    // The bound stops the last step at the target, so an odd distance ends with a step of 1
    // instead of swinging around it.
    currentDAC = static_cast<uint16_t>(std::max<int>(currentDAC - kRampStep, target));
  } else {
    currentDAC = static_cast<uint16_t>(std::min<int>(currentDAC + kRampStep, target));
  }
  (void)SendCode(currentDAC);
  return currentDAC == target ? 1 : 0;
}

int CAutoFocusROHM64293::StandbyToInfinity(unsigned int* delay) {
  if (delay != nullptr) *delay = kRampDelay;
  if (currentDAC == minPosition) return 1;
  uint16_t code = minPosition;
  const int distance = int{minPosition} - int{currentDAC};
  // Without ISRC the lens moves by at most actuatorSetting a call. From 128 to 132 in steps of 2
  // it goes to 130, then 132. Both calls return 0, and only the third finds the lens in place and
  // returns 1.
  if (enableISRC == 0 && std::abs(distance) > actuatorSetting) {
    code = static_cast<uint16_t>(currentDAC + (distance > 0 ? actuatorSetting : -actuatorSetting));
  }
  currentDAC = code;
  (void)SendCode(code);
  return 0;
}

uint32_t CAutoFocusROHM64293::InfinityToStandbyDelayGet() {
  if (enableISRC != 0) return kIsrcDelay;
  // One ramp delay for each step from code 0 to minPosition: with 132 and 2 that is 66 * 1000000.
  return base::DivideOrZero(uint32_t{minPosition}, uint32_t{actuatorSetting}) * kRampDelay;
}

uint32_t CAutoFocusROHM64293::StandbyToInfinityDelayGet() { return InfinityToStandbyDelayGet(); }

void CAutoFocusROHM64293::ApsGetRawSensorMeasurement(short* a, short* b, int* coil, bool) {
  if (a != nullptr) *a = 0;
  if (b != nullptr) *b = 0;
  if (coil != nullptr) *coil = 0;
}

void CAutoFocusROHM64293::APSGetRawActuatorValue(short* value) {
  if (value != nullptr) *value = static_cast<short>(lastWrittenCode);
}

float CAutoFocusROHM64293::GetNominalEFL() { return kNominalEfl; }

void CAutoFocusROHM64293::GetHyperFocalObjectDistance(int efl, float* nc, int* distance) {
  if (nc != nullptr) *nc = kCircleOfConfusion;
  if (distance != nullptr) *distance = HyperfocalDistance(efl, kCircleOfConfusion);
}

// Corrects the calibrated focal length for temperature. The coefficient counts in thousandths of a
// mm per degree: 1.0 over 10 degrees adds 10 * 65536 / 1000 = 655.36, or 0.01 mm in 16.16.
float CAutoFocusROHM64293::ApsGetEFL() {
  const float t = GetLensTemperture() - calibration.EFL_Temp_Delta - calibration.secondTempOffset;
  const float efl = t * calibration.EFL_Model_Temp_COE * 65536 / 1000 +
                    static_cast<float>(int32_t{calibration.EFL});
  return static_cast<float>(base::SaturateCast<int32_t>(efl));
}

float CAutoFocusROHM64293::ApsGetDDF() {
  // apsZ is already in Q8, so b is multiplied by 256 to match; both terms carry a further factor
  // of 1000.
  const float ddf = calibration.dynamicDistortionFactor_m * static_cast<float>(apsZ) * 1000 +
                    calibration.dynamicDistortionFactor_b * 1000 * kQ8;
  return static_cast<float>(base::SaturateCast<int32_t>(ddf));
}

int CAutoFocusROHM64293::APSGetOpticalFocusPosition(int z) {
  // Converts Q8 micrometres into 16.16 mm, times 256 and divided by 1000: a sum of 768000 (3000
  // um) gives 196608, or 3.0 mm. It is widened to 64 bits first because the product can exceed an
  // int.
  const int64_t shifted = (int64_t{focusOffset} + z) * 256;
  return base::SaturateCast<int>(static_cast<double>(shifted) * 0.001);
}

int CAutoFocusROHM64293::APSGetObjectDistance(int di) {
  const float efl = ApsGetEFL();
  // The lens equation 1/f - 1/di, both arguments being 16.16 mm. With f = 3.0 mm and di = 3.01 mm
  // the object is 903 mm away, and 0.1 / u gives about 23117, which is 90.3 cm in Q8. If di equals
  // f, u is 0 and the cast saturates.
  const float u = std::max(1 / (efl / 256) - 1 / (static_cast<float>(di) / 256), -0.0001F);
  if (u < 0.0001F) return base::SaturateCast<int>(0.1F / u);
  // Equals 0.1 / 0.0001, so closer objects are held at the value where the branch above ends.
  return 1000;
}

int CAutoFocusROHM64293::APSGetPositionFromObjectDistance(int inverseDistance) {
  const float efl = ApsGetEFL() / 65536;
  // An inverse distance of 0 means infinity: at f = 3.0 mm the quotient is then 65536000 / (256 /
  // 3) = 768000, the focal length itself in Q8 micrometres. A nearer object makes the denominator
  // smaller and the position larger.
  const float denominator = 256 / efl + (static_cast<float>(inverseDistance) / 65536) / -10;
  return base::SaturateCast<int>(65536000 / denominator) - focusOffset;
}

void CAutoFocusROHM64293::APSCalibrationDataSet(const sApsCalData* data) {
  if (data == nullptr) return;
  // Works on its own copy, because the delta coefficients are written into it further down.
  std::memcpy(&calibration, data, sizeof calibration);
  eflTemperatureCoefficient = calibration.EFL_Model_Temp_COE;
  // A distance of 0 counts as not calibrated and leaves the present value in place.
  if (calibration.defaultFocusDistance[0] != 0) {
    module.sfrChartInfinity = calibration.defaultFocusDistance[0];
  }
  if (calibration.defaultFocusDistance[1] != 0) {
    module.sfrChartMacro = calibration.defaultFocusDistance[1];
  }
  module.peakInfDown = calibration.infdPeak;
  module.peakMacroUp = calibration.mcupPeak;
  const float d0 = calibration.aps_vcm_c0_ummA;
  // The constant term of the position curve is the lens position at zero current.
  neutralPos = base::SaturateCast<int32_t>(d0 * kQ8);
  const float n = static_cast<float>(neutralPos) / kQ8;
  const closed_loop::Cubic<float> current{calibration.aps_vcm_c0_mAum, calibration.aps_vcm_c1_mAum,
                                          calibration.aps_vcm_c2_mAum, calibration.aps_vcm_c3_mAum};
  // Restates the current curve around the neutral position, using n as rounded to Q8 so that it
  // agrees with neutralPos.
  const closed_loop::Cubic<float> about = current.AboutPoint(n);
  calibration.aps_vcm_d0_Delta = about.c0;
  calibration.aps_vcm_d1_Delta = about.c1;
  calibration.aps_vcm_d2_Delta = about.c2;
  calibration.aps_vcm_d3_Delta = about.c3;
  // Half the gap between the face-up and face-down rest positions: 200 and 180 um give 10 um,
  // stored as 2560.
  gravitySagQ8 = base::SaturateCast<int32_t>(
      std::fabs(d0 - static_cast<float>(calibration.aps_vcm_down_c0_ummA)) * 0.5F * kQ8);
  // Has to follow the peak codes set above, which it converts into positions.
  CalculateSearchRange();
  APSGetFocusOffset();
  limitLow = minPosition;
  limitHigh = maxPosition;
}

// Rebuilds the model's two faces from the calibration and derives the search range from them. It
// depends on the calibration copy and the module's end codes, so it runs again whenever either of
// them is set.
void CAutoFocusROHM64293::CalculateSearchRange() {
  const sApsCalData& c = calibration;
  GcolModel::Face up{
      .current = {c.aps_vcm_c0_mAum, c.aps_vcm_c1_mAum, c.aps_vcm_c2_mAum, c.aps_vcm_c3_mAum},
      .position = {c.aps_vcm_c0_ummA, c.aps_vcm_c1_ummA, c.aps_vcm_c2_ummA, c.aps_vcm_c3_ummA},
      .linearBottomCode = static_cast<float>(c.linear_Bottom_Delta_DAC - 512),
      .linearTopCode = static_cast<float>(c.linear_Top_Delta_DAC - 512),
      .bottomStop = c.aps_bottomEndStop_zPos,
      .topStop = c.aps_topEndStop_zPos};
  GcolModel::Face down{.current = {c.aps_vcm_down_c0_mAum, c.aps_vcm_down_c1_mAum,
                                   c.aps_vcm_down_c2_mAum, c.aps_vcm_down_c3_mAum},
                       .position = {c.aps_vcm_down_c0_ummA, c.aps_vcm_down_c1_ummA,
                                    c.aps_vcm_down_c2_ummA, c.aps_vcm_down_c3_ummA},
                       .linearBottomCode = static_cast<float>(c.linearDownBottomDAC - 512),
                       .linearTopCode = static_cast<float>(c.linearDownTopDAC - 512),
                       .bottomStop = c.aps_down_bottomEndStop_zPos,
                       .topStop = c.aps_down_topEndStop_zPos};
  // The ends of the linear zone are calibrated as codes; each face's own curve turns them into Q8
  // positions.
  for (GcolModel::Face* face : {&up, &down}) {
    face->linearBottomZ = face->position(Current(face->linearBottomCode)) * kQ8;
    face->linearTopZ = face->position(Current(face->linearTopCode)) * kQ8;
  }
  model.FacesSet(up, down);
  const auto at = [](const GcolModel::Face& face, int code) {
    return base::SaturateCast<int32_t>(face.position(Current(static_cast<float>(code - 512))) *
                                       kQ8);
  };
  // The macro end is read from the face-up curve and the infinity end from the face-down curve.
  zMacroUp = at(up, module.macroUp);
  zInfDown = at(down, module.infDown);
  zMacroUpPeak = at(up, module.peakMacroUp);
  zInfDownPeak = at(down, module.peakInfDown);

  // TargetPosition answers for the blend in force, so the blend is set before the two stops are
  // computed.
  model.Blend(1.0F);
  downBottomEndStopCalc = model.TargetPosition(c.Bottom_endStop_DAC - 512);
  downTopEndStopCalc = model.TargetPosition(c.Top_endStop_DAC - 512);

  const float infDown = static_cast<float>(zInfDown) / kQ8;
  const float macroUp = static_cast<float>(zMacroUp) / kQ8;
  float lo = std::max(static_cast<float>(downBottomEndStopCalc) / kQ8 + kStopMarginUm,
                      std::min(up.linearBottomZ, down.linearBottomZ) / kQ8);
  // Keeps the lower bound from rising above the infinity end. With infDown at 50 um and a linear
  // zone from 60 um, lo becomes 50. The upper bound has no such step, so the range can end below
  // macroUp.
  lo = std::min(lo, infDown);
  const float hi = std::min(std::max(up.linearTopZ, down.linearTopZ) / kQ8,
                            static_cast<float>(downTopEndStopCalc) / kQ8 - kStopMarginUm);
  // For infDown 50 and lo 30 um, the margin would allow 20 but the bound keeps 30. For macroUp 300
  // and hi 305, the top is 305 instead of 330.
  const float bottom = std::max(infDown - kSearchMarginUm, lo);
  const float top = std::min(hi, macroUp + kSearchMarginUm);
  linearBottom = linearGcolBottom = base::SaturateCast<int32_t>(bottom * kQ8);
  linearTop = linearGcolTop = base::SaturateCast<int32_t>(top * kQ8);
}

void CAutoFocusROHM64293::APSGetFocusOffset() {
  focusOffset =
      base::SaturateCast<int32_t>(static_cast<float>(calibration.focusOffsetMm) * kQ8 * 1000);
}

void CAutoFocusROHM64293::APSInternalDataGet(CAutoFocusApsMetaDataSample* sample) const {
  if (sample != nullptr) *sample = metadata;
}

int CAutoFocusROHM64293::Info() const {
  // The base class prints by itself, so its count is added to that of the dump at the end.
  const int printed = CAutoFocusDevice::Info();
  // The dump is long: after each line the debug agent's task gives the log a tick to drain.
  FocusDump dump(InfoOutputterGet());
  const auto line = [&](const char* format, auto... values) { dump.Line(format, values...); };
  const auto value = [&](const char* label, double number) { dump.Real(label, number); };
  const auto micrometres = [&](const char* label, int32_t q8) { dump.Micrometres(label, q8); };
  line("  referencePos   = 0x%02x\n", unsigned{referencePos});
  line("  vcmResFreq(Hz) = %f\n", static_cast<double>(vcmResFreq));
  line("  enableISRC     = 0x%02x\n", unsigned{enableISRC});
  line("  modeSelect     = 0x%02x\n", modeSelect);
  line("  camera project = 0x%02x\n", unsigned{cameraProject});
  line("  sensitivity    = %f um/mA\n", static_cast<double>(module.sensitivity));
  line("  sfr chart distance inf, macro: %f, %f\n", static_cast<double>(module.sfrChartInfinity),
       static_cast<double>(module.sfrChartMacro));
  line("  inf down, macro up:            %u, %u\n", unsigned{module.infDown},
       unsigned{module.macroUp});
  line("  peak inf down, macro up:       %u, %u\n", unsigned{module.peakInfDown},
       unsigned{module.peakMacroUp});

  const sApsCalData& c = calibration;
  line("CAutoFocusROHM64293::VCM Calibration Data: \n");
  line("***** Face Up \n");
  dump.VcmModel(c);
  line("***** Face Down \n");
  value("aps_vcm_down_c0_mAum", c.aps_vcm_down_c0_mAum);
  value("aps_vcm_down_c1_mAum", c.aps_vcm_down_c1_mAum);
  value("aps_vcm_down_c2_mAum", c.aps_vcm_down_c2_mAum);
  value("aps_vcm_down_c3_mAum", c.aps_vcm_down_c3_mAum);
  value("aps_vcm_down_c0_ummA", c.aps_vcm_down_c0_ummA);
  value("aps_vcm_down_c1_ummA", c.aps_vcm_down_c1_ummA);
  value("aps_vcm_down_c2_ummA", c.aps_vcm_down_c2_ummA);
  value("aps_vcm_down_c3_ummA", c.aps_vcm_down_c3_ummA);
  line("***** Distortion \n");
  value("dynamicDistortionFactor_m", c.dynamicDistortionFactor_m);
  value("dynamicDistortionFactor_b", c.dynamicDistortionFactor_b);
  line("***** Laser Measurements \n");
  micrometres("linear_zLaser_BottomLin", c.linear_zLaser_BottomLin);
  micrometres("linear_zLaser_TopLin", c.linear_zLaser_TopLin);
  line("***** Calculated Position \n");
  micrometres("neutral pos", neutralPos);
  micrometres("gravity sag", gravitySagQ8);
  micrometres("focusOffset", focusOffset);
  micrometres("aps_down_bottomEndStop_calc", downBottomEndStopCalc);
  micrometres("aps_down_topEndStop_calc", downTopEndStopCalc);
  const GcolModel::Face& up = model.faceUp();
  const GcolModel::Face& down = model.faceDown();
  // The model keeps these as Q8 floats, so they are divided by 256 to print micrometres.
  value("linear_Bottom_Delta_z", up.linearBottomZ / 256);
  value("linear_Top_Delta_z", up.linearTopZ / 256);
  value("linear_Bottom_Delta_down_z", down.linearBottomZ / 256);
  value("linear_Top_Delta_down_z", down.linearTopZ / 256);
  line("***** DAC Values \n");
  // These codes are printed as the model holds them, with 512 subtracted, and can be negative.
  line("    %s = %d\n", "linear_Bottom_Delta_DAC", static_cast<int>(up.linearBottomCode));
  line("    %s = %d\n", "linear_Top_Delta_DAC", static_cast<int>(up.linearTopCode));
  line("    %s = %d\n", "linear_Bottom_Delta_down_DAC", static_cast<int>(down.linearBottomCode));
  line("    %s = %d\n", "linear_Top_Delta_down_DAC", static_cast<int>(down.linearTopCode));
  line("***** Focus Search \n");
  micrometres("linearBottom", linearBottom);
  micrometres("linearTop", linearTop);
  micrometres("m_zInfDown", zInfDown);
  micrometres("m_zMacroUp", zMacroUp);
  micrometres("m_zInfDownPeak", zInfDownPeak);
  micrometres("m_zMacroUpPeak", zMacroUpPeak);
  value("InfDownPeak zPos (NVM)", c.infDownPeakZPos);
  value("MacroUp  zPos (NVM)", c.macroUpZPos);
  return printed + dump.printed();
}
