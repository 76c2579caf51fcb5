// The engine base's plain setters and getters: tuning tables from the host, calibration, and the
// values the filter reads back. Tables take spans that the command layer has checked against the
// record's length; a count beyond a table is refused whole, with an error, and changes nothing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"

namespace q6isp {
namespace {
// Copies host tuning, calibration and mode switches into the engine's members, and hands a few
// current results back through getters. Input is copied by value, so no host buffer has to outlive
// its call. Setters that take a count or a channel test it before the first write and return false
// on refusal, which leaves the former table in force. Some members meet again in the statistics
// code: the flash state steers ComputeAmbientLuxLevel and the sensor clock scales the lux
// estimate. No lock is taken here, so keeping a setter apart from a running reader is up to the
// callers.
constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAWBAFELite";

// The limits are 0.8 and 1.2 with 16384 as 1.0: 0.8 * 16384 = 13107.2 and 1.2 * 16384 = 19660.8,
// each rounded. Both ends are accepted.
bool InRange(uint16_t v) { return v >= 13107 && v <= 19661; }

/// 2^28 / v for a pair in 0.8..1.2, else 1.0 for both.
void ReciprocalPair(uint16_t a, uint16_t b, uint16_t* outA, uint16_t* outB) {
  // Both values must pass, because correcting one channel alone would shift the colour balance.
  // The test also keeps zero away from the division and the quotient within 16 bits: 13107 gives
  // 20480, 16384 gives 16384 and 19661 gives 13653.
  if (InRange(a) && InRange(b)) {
    *outA = static_cast<uint16_t>((1u << 28) / a);
    *outB = static_cast<uint16_t>((1u << 28) / b);
  } else {
    *outA = *outB = 16384;
  }
}
}  // namespace

// Slots 0 and 1 hold the reciprocals of the first pair, slots 2 and 3 those of the second. Each
// pair is judged by itself, so a second pair out of range becomes 1.0 while the first still takes
// effect.
void CAWBAFE::SensorCalBiasSet(uint16_t r1, uint16_t b1, uint16_t r2, uint16_t b2) {
  ReciprocalPair(r1, b1, &sensorCalGain[0], &sensorCalGain[1]);
  ReciprocalPair(r2, b2, &sensorCalGain[2], &sensorCalGain[3]);
}

// The per-camera form of SensorCalBiasSet, with the same slot order. Only a bad channel makes it
// fail: values out of range are replaced by 1.0 and the call still returns true.
bool CAWBAFE::SensorCalBiasChannelSet(uint32_t channel, uint16_t r1, uint16_t b1, uint16_t r2,
                                      uint16_t b2) {
  if (channel >= kAWBCameras) {
    VRN_ERROR("SensorCalBiasChannelSet: channel %u beyond the table\n", unsigned{channel});
    return false;
  }
  ReciprocalPair(r1, b1, &channelSensorCal[channel][0], &channelSensorCal[channel][1]);
  ReciprocalPair(r2, b2, &channelSensorCal[channel][2], &channelSensorCal[channel][3]);
  return true;
}

// The four values are stored as they come, with neither the reciprocal nor the range test that the
// bias setters apply.
bool CAWBAFE::MultiSensorColorCalAbsSet(uint32_t channel, uint16_t a, uint16_t b, uint16_t c,
                                        uint16_t d) {
  if (channel >= kAWBCameras) {
    VRN_ERROR("MultiSensorColorCalAbsSet: channel %u beyond the table\n", unsigned{channel});
    return false;
  }
  const uint16_t values[4] = {a, b, c, d};
  std::copy_n(values, 4, multiSensorColorCalAbs[channel]);
  return true;
}

bool CAWBAFE::SensorCalIdealChannelSet(uint32_t channel, uint16_t a, uint16_t b, uint16_t c,
                                       uint16_t d) {
  if (channel >= kAWBCameras) {
    VRN_ERROR("SensorCalIdealChannelSet: channel %u beyond the table\n", unsigned{channel});
    return false;
  }
  const uint16_t values[4] = {a, b, c, d};
  std::copy_n(values, 4, sensorCalIdeal[channel]);
  return true;
}

void CAWBAFE::GetStability(bool* out) const { *out = stable != 0; }

// The manual gains are remembered even when the switch is off, but they reach secondGain, which
// Get2ndGain reads, only when it is on. Switching off does not restore an earlier secondGain; the
// last manual values stay there until something else writes it.
void CAWBAFE::SetManual2ndGain(bool enable, const uint32_t gains[3]) {
  manual2ndGainEnable = enable;
  std::copy_n(gains, 3, manual2ndGain);
  if (enable) std::copy_n(gains, 3, secondGain);
}

void CAWBAFE::Get2ndGain(uint32_t* r, uint32_t* g, uint32_t* b) const {
  *r = secondGain[0];
  *g = secondGain[1];
  *b = secondGain[2];
}

void CAWBAFE::GetPreCCMGain(uint32_t* r, uint32_t* g, uint32_t* b) const {
  *r = wbGain[0];
  *g = wbGain[1];
  *b = wbGain[2];
}

// The matrix as last reported: in the output colour space, so that a reader sees what the
// result record and the host section carry.
void CAWBAFE::GetCCM(int32_t out[9]) const { std::copy_n(ccmOutput, 9, out); }

void CAWBAFE::SetTemporalCoherenceFilter(bool enable) {
  temporalCoherenceEnable = enable;
  // Cleared on each call, even one that repeats the current setting, so the filter does not go on
  // from an entropy measured under the former setting.
  relativeEntropy = 0;
}

bool CAWBAFE::SetHistogramWeight(uint32_t count,
                                 std::span<const sAWBHistogramWeightEntry> entries) {
  if (count < 1 || count > kLuxNodes || entries.size() < count) {
    VRN_ERROR("SetHistogramWeight: %u maps refused (1 to %u)\n", unsigned{count},
              unsigned{kLuxNodes});
    return false;
  }
  // The narrowing is harmless because count has just been held to kLuxNodes. Maps beyond count
  // keep their old contents, so weightMapCount has to limit any reader.
  weightMapCount = static_cast<uint8_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    luxNodes[i] = entries[i].lux;
    std::memcpy(weightMaps[i], entries[i].map, kHistBins);
  }
  return true;
}

void CAWBAFE::UpdateCSCConfig(const sFEStatCSCConfig& config) { cscConfig = config; }
void CAWBAFE::UpdateColorHistConfig(const sFEStatColorHistConfig& config) {
  colorHistConfig = config;
}

bool CAWBAFE::SetProjectionPoint(uint32_t count, std::span<const sAWBProjectionPoint> points) {
  if (count > kProjPoints || points.size() < count) {
    VRN_ERROR("SetProjectionPoint: %u points refused (at most %u)\n", unsigned{count},
              unsigned{kProjPoints});
    return false;
  }
  // Zero is accepted here and leaves the polygon without points. SetDaylightProjectionPoint writes
  // the same member, so the later of the two calls decides the count for both polygons, and the
  // host should send equal counts.
  projPointCount = count;
  std::copy_n(points.begin(), count, projPos);
  return true;
}

// The daylight polygon shares the point count with the normal one.
bool CAWBAFE::SetDaylightProjectionPoint(uint32_t count,
                                         std::span<const sAWBProjectionPoint> points) {
  if (count > kProjPoints || points.size() < count) {
    VRN_ERROR("SetDaylightProjectionPoint: %u points refused (at most %u)\n", unsigned{count},
              unsigned{kProjPoints});
    return false;
  }
  projPointCount = count;
  std::copy_n(points.begin(), count, dayProjPos);
  return true;
}

bool CAWBAFE::SetSnowSceneProjectionPoint(uint32_t count,
                                          std::span<const sAWBProjectionPoint> points) {
  if (count > kLuxNodes || points.size() < count) {
    VRN_ERROR("SetSnowSceneProjectionPoint: %u points refused (at most %u)\n", unsigned{count},
              unsigned{kLuxNodes});
    return false;
  }
  // One x for each lux node; the y of each point is dropped. The count is not kept, so after a
  // shorter list the remaining nodes hold their earlier x.
  for (uint32_t i = 0; i < count; ++i) snowSceneProjPosX[i] = points[i].x;
  return true;
}

bool CAWBAFE::SetHistogramXToCCTLut(uint32_t count, std::span<const sAWBX2CCTEntry> entries) {
  // Unlike the point setters, this one refuses an empty table, so x2CCTCount never becomes 0
  // through this call.
  if (count < 1 || count > kX2CCTEntries || entries.size() < count) {
    VRN_ERROR("SetHistogramXToCCTLut: %u entries refused (1 to %u)\n", unsigned{count},
              unsigned{kX2CCTEntries});
    return false;
  }
  x2CCTCount = count;
  std::copy_n(entries.begin(), count, x2CCTLut);
  return true;
}

// The caller must supply six pointers, each to nine readable coefficients; there is no count to
// test. The order of the sets is the row order of ccm2DCoefficientDefault.
void CAWBAFE::SetCCM2DCoefficient(const int16_t* const sets[6]) {
  for (int k = 0; k < 6; ++k) std::copy_n(sets[k], 9, ccm2DCoefficient[k]);
}

bool CAWBAFE::SetPostTintParam(uint32_t count, std::span<const sAWBPostTintEntry> entries) {
  if (count > kPostTintEntries || entries.size() < count) {
    VRN_ERROR("SetPostTintParam: %u entries refused (at most %u)\n", unsigned{count},
              unsigned{kPostTintEntries});
    return false;
  }
  postTintCount = count;
  std::copy_n(entries.begin(), count, postTintParam);
  return true;
}

// An array bound in a parameter list is not enforced by the language, since the parameter is a
// plain pointer. Here and in the fixed-size setters below, the caller must provide the full number
// of elements.
void CAWBAFE::SetMixLightingXLoc(const uint16_t values[3]) {
  std::copy_n(values, 3, mixLightingXLoc);
}
void CAWBAFE::SetMixLightingCCM(const int16_t values[9]) { std::copy_n(values, 9, mixLightingCCM); }
void CAWBAFE::SetTileStatsYThreshold(const uint16_t values[2]) {
  std::copy_n(values, 2, tileStatsYTH);
}
void CAWBAFE::SetRatioSpace2ndGainThreshold(const uint16_t values[2]) {
  std::copy_n(values, 2, ratioSpace2ndGainTH);
}
void CAWBAFE::SetHistogramTrimFilterV(const uint16_t values[13]) {
  std::copy_n(values, 13, histTrimFilterV);
}
void CAWBAFE::SetHistogramTrimFilterH(const uint16_t values[3]) {
  std::copy_n(values, 3, histTrimFilterH);
}
void CAWBAFE::SetHistogramTrimScaleProfile(const uint16_t values[32]) {
  std::copy_n(values, 32, histTrimScaleProfile);
}
void CAWBAFE::SetCCMLuxClip(uint16_t lux) { ccmLuxClip = lux; }

// The count of the host's record is not used; the table must hold all 106 entries.
bool CAWBAFE::SetSkinToWhiteLut(uint32_t /*count*/, std::span<const sAWBSkinToWhiteEntry> table) {
  if (table.size() < kSkinToWhiteEntries) {
    VRN_ERROR("SetSkinToWhiteLut: %zu entries refused (%zu needed)\n", table.size(),
              kSkinToWhiteEntries);
    return false;
  }
  // A longer span is accepted and cut to the table's size.
  std::copy_n(table.begin(), kSkinToWhiteEntries, skin2whiteLUT);
  return true;
}

void CAWBAFE::SetSensorClockFreq(uint32_t frequency) { sensorClockFreq = frequency; }
void CAWBAFE::SetCCMDesatThreshold(uint16_t a, uint16_t b, uint16_t c) {
  ccmDesatThreshold[0] = a;
  ccmDesatThreshold[1] = b;
  ccmDesatThreshold[2] = c;
}
void CAWBAFE::SetPFMixThreshold(uint16_t a, uint16_t b) {
  pfMixThreshold[0] = a;
  pfMixThreshold[1] = b;
}
void CAWBAFE::SetFDAWBEnable(bool enable) { fdAWBEnable = enable; }
void CAWBAFE::SetSpatialCCMEnable(bool enable) { spatialCCMEnable = enable; }
void CAWBAFE::SetFlickerAWBEnable(bool enable) { flickerAWBEnable = enable; }
void CAWBAFE::SetUnlockWPEnable(bool enable) { unlockWPEnable = enable; }

namespace {
// Shared by the two curve setters below; it leaves the error message to them, so that the log
// names the right one. x and y run in parallel, and x must ascend, because
// calculateWeightFromTuningTable walks it forwards to find its segment.
bool SetCurve(sTuningCurvePoint& curve, uint32_t count, const uint32_t* x, const uint32_t* y) {
  if (count > sTuningCurvePoint::kMaxPoints) return false;
  curve.count = count;
  std::copy_n(x, count, curve.x);
  std::copy_n(y, count, curve.y);
  return true;
}
}  // namespace

bool CAWBAFE::SetLowLightWPBlending(uint32_t count, const uint32_t* x, const uint32_t* y) {
  if (SetCurve(lowLightWPBlending, count, x, y)) return true;
  // The limit in the text is a literal, here and in SetCCMStrengthTuningTable, and must follow
  // sTuningCurvePoint::kMaxPoints if that changes.
  VRN_ERROR("SetLowLightWPBlending: %u points refused (at most 8)\n", unsigned{count});
  return false;
}

bool CAWBAFE::SetCCMStrengthTuningTable(uint32_t count, const uint32_t* x, const uint32_t* y) {
  if (SetCurve(ccmStrengthTuning, count, x, y)) return true;
  VRN_ERROR("SetCCMStrengthTuningTable: %u points refused (at most 8)\n", unsigned{count});
  return false;
}

void CAWBAFE::SetRgbColorspace(eAWBColorspace colorspace) { rgbColorspace = colorspace; }
void CAWBAFE::GetRgbColorspace(eAWBColorspace* colorspace) const { *colorspace = rgbColorspace; }

bool CAWBAFE::SetFileVersionUpdate(uint32_t index, uint32_t a, uint32_t b) {
  // Refused without a log line, so the return value is the only sign.
  if (index >= kAWBCameras) return false;
  fileVersionA[index] = a;
  fileVersionB[index] = b;
  return true;
}

// Each gain keeps its low 16 bits, so callers must stay below 65536: 70000 would be stored as
// 4464.
void CAWBAFE::UpdateMatchedWBGain(uint32_t r, uint32_t g, uint32_t b) {
  manualGain[0] = static_cast<uint16_t>(r);
  manualGain[1] = static_cast<uint16_t>(g);
  manualGain[2] = static_cast<uint16_t>(b);
}

// Appends one packed hint, class above and confidence in the low byte, to a ring of 32. The hint
// is recorded even when enable is false.
void CAWBAFE::SetSceneClassificationHint(bool enable, bool /*second*/,
                                         const sSceneDebugParam& debug) {
  sceneHintEnable = enable;
  // Rounds to 1/256 steps: 0.5 becomes 128, while 1.0 becomes 256 and is cut to 255 on the next
  // line, so that it cannot carry into the class. Class 3 with confidence 0.5 is stored as 3 * 256
  // + 128 = 896.
  const float scaled = std::trunc(debug.confidence * 256.0f + 0.5f);
  const auto confidence = std::min<int32_t>(255, base::SaturateCast<int32_t>(scaled));
  // Kept to 16 bits; the host sets the class and confidence, so the sum wraps instead of
  // overflowing.
  sceneHint[sceneHintIndex] = static_cast<uint16_t>((static_cast<uint32_t>(debug.sceneClass) << 8) +
                                                    static_cast<uint32_t>(confidence));
  // The index names the next slot to write, which is the oldest hint once the ring has filled.
  sceneHintIndex = static_cast<uint16_t>((sceneHintIndex + 1) % 32);
}

void CAWBAFE::SetCCMDesatForSkinEnable(bool enable, uint16_t strength) {
  ccmDesatForSkinEnable = enable;
  // 256 stands for full strength: 128 is stored as 0.5.
  ccmDesatForSkinStrength = strength / 256.0f;
}

void CAWBAFE::SetFlashStateForHistAWB(bool on, uint16_t lux, uint16_t a2, uint16_t a3) {
  flashLux = lux;
  flashArg2 = a2;
  flashArg3 = a3;
  // The old on bit has to be read before flashState is overwritten, since the change bit is
  // derived from it.
  const bool was = (flashState & 1) != 0;
  // Bit 0 is the present state, and bit 1 says that it differs from the previous call. From 0, the
  // calls on, on, off, off give 3, 1, 2, 0. The change bit lasts for one call only, so a repeated
  // call with the same state clears it before ComputeAmbientLuxLevel may have seen it.
  flashState = static_cast<uint16_t>((was != on ? 2 : 0) | (on ? 1 : 0));
}

void CAWBAFE::SetFrameRateForHistAWB(uint16_t fps) { frameRate = fps; }

}  // namespace q6isp
