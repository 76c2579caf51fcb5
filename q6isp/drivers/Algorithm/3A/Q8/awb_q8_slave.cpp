// The Q8 engine's outputs beyond its own gains: matching the other cameras of a session to this
// one, the flash LEDs' white point, the photometer's readings, and its fields of the result and
// of the host section, with the one-frame result of digital-flash frames.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_math.h"
#include "q6isp/wire/host_metadata_awb.h"

namespace q6isp {
namespace {
constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8";
constexpr uint32_t kModuleMask = 0xFFFFF;

// cal has 16384 as 1.0, so a gain of 8192 with cal 20480 gives 10240. The cap keeps the result
// within 16 bits.
uint32_t CalibratedGain(uint32_t gain, uint32_t cal) {
  const uint64_t product = uint64_t{gain} * cal / 16384;
  return static_cast<uint32_t>(std::min<uint64_t>(product, 65535));
}

/// (2048 + g × a) >> 12, an arithmetic shift of a signed product.
int64_t Term(uint32_t gain, int32_t a) { return (2048 + int64_t{gain} * a) >> 12; }

// v is already in Q12; the division only cancels the scaling inside GainQ12, which supplies the
// rounding and the 2048..65535 limits. 1500 therefore gives 2048.
float RoundGain(float v) { return static_cast<float>(awb::GainQ12(v / 4096.0f)); }
}  // namespace

// Finds the entry by the low 20 bits of the module id. With duplicates the last match wins, and
// with no match or an empty model entry 0 is returned, so the caller gets a valid reference in
// every case.
const sAWBColorMatchingModel::Entry& CAWBAFEQ8::ModelEntry(uint32_t moduleId) const {
  const int32_t count = std::clamp<int32_t>(model_.count, 0, kModelEntries);
  int found = 0;
  for (int i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(model_.entry[i].moduleId) == (moduleId & kModuleMask)) found = i;
  }
  return model_.entry[found];
}

// Same rules as ModelEntry, applied to the list: last match wins, otherwise entry 0, even when the
// list is empty.
const sAWBListColorMatchingEntry& CAWBAFEQ8::ListEntry(uint32_t moduleId) const {
  const uint32_t count = std::min(listCount_, kModelEntries);
  uint32_t found = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(list_[i].moduleId) == (moduleId & kModuleMask)) found = i;
  }
  return list_[found];
}

// Predicts another camera's gains from this one's. Red and blue each come from an offset plus both
// the red and the blue gain, so the channels are coupled; green is just clamped. The coefficients
// are shared by all modules, and only the two scales come from the entry.
void CAWBAFEQ8::calculateSlaveCameraWBGain(const uint32_t m[3], float out[3],
                                           uint32_t moduleId) const {
  const sAWBColorMatchingModel::Entry& e = ModelEntry(moduleId);
  const auto channel = [&](int32_t scale, const int32_t* k) {
    // With k = {0, 65536, 0} and a red gain of 8192 the sum is 131072, which is 2.0 in Q16. A
    // scale of 65536 keeps it, and the shift by 4 with rounding returns 8192 in Q12.
    const double sum = static_cast<double>(k[0] + Term(m[0], k[1]) + Term(m[2], k[2]));
    const auto scaled = static_cast<int64_t>(std::trunc(scale * std::ldexp(1.0, -16) * sum));
    return RoundGain(static_cast<float>((scaled + 8) >> 4));
  };
  out[0] = channel(e.rScale, model_.a);
  out[1] = static_cast<float>(std::clamp<uint32_t>(m[1], 2048, 65535));
  out[2] = channel(e.bScale, model_.b);
}

// The list variant: each entry has its own coefficients and no separate scale, so the sum stays in
// integers and is clamped directly to the gain range.
void CAWBAFEQ8::calculateSlaveCameraWBGainNew(const uint32_t m[3], float out[3],
                                              uint32_t moduleId) const {
  const sAWBListColorMatchingEntry& e = ListEntry(moduleId);
  const auto channel = [&](const int32_t* k) {
    const int64_t v = (k[0] + Term(m[0], k[1]) + Term(m[2], k[2]) + 8) >> 4;
    return static_cast<float>(std::clamp<int64_t>(v, 2048, 65535));
  };
  out[0] = channel(e.c);
  out[1] = static_cast<float>(std::clamp<uint32_t>(m[1], 2048, 65535));
  out[2] = channel(e.d);
}

// Turns a triple into bin coordinates using another camera's colour configuration. The comparisons
// depend on the order of the enum: gains pass through every step, later states skip the first
// ones, and chroma goes straight to the final scaling. A state beyond chroma leaves *x and *y
// unwritten, so the caller must initialise them.
void CAWBAFEQ8::GetBinIndicesWithConfig(float* x, float* y, const float triple[3],
                                        eAWBStatState state,
                                        const sSlaveCameraColorConfig& config) const {
  if (state > kAWBStatChroma) return;
  float xp = triple[1];
  float yp = triple[2];
  if (state != kAWBStatChroma) {
    float r = triple[0];
    float g = triple[1];
    float b = triple[2];
    if (state <= kAWBStatGains) {
      if (r == 0 || g == 0 || b == 0) {
        VRN_ERROR("Input WBGain = %.2f %.2f %.2f", static_cast<double>(r), static_cast<double>(g),
                  static_cast<double>(b));
      }
      // Gains become the means of a grey patch whose brightest channel is 200, so the scale of the
      // gains does not matter. Gains of 8192, 4096 and 6144 give 100, 200 and about 133.
      const float m = std::min({r, g, b}) * 200.0f;
      r = awb::DivideOrZero(m, r);
      g = awb::DivideOrZero(m, g);
      b = awb::DivideOrZero(m, b);
    }
    const float w0 = config.cscMatrix1[3];
    const float w1 = config.cscMatrix1[4];
    const float w2 = config.cscMatrix1[5];
    if (state <= kAWBStatMeansLuma)
      g = std::min(255.0f, (r * w0 + g * w1 + b * w2) / (w0 + w1 + w2));
    // Exact logarithms here, not the table of the engine's own statistics.
    const float lr = 32.0f * std::log2(r);
    const float ly = 32.0f * std::log2(g);
    const float lb = 32.0f * std::log2(b);
    const float u = lr - ly;
    const float v = lb - ly;
    const float c = config.cscMatrix2[3];
    const float s = config.cscMatrix2[6];
    // Rotates and scales the two log ratios with Q12 factors. With c = 4096 and s = 0, a red of
    // half the luma gives xp = -32.
    xp = (u * c - v * s) / 4096.0f;
    yp = (v * c + u * s) / 4096.0f;
  }
  const float k = colorHistConfig.range > 256 ? 256.0f : 1.0f;
  // The 2^20 / scale term multiplied by scale / 2^16 comes to 16, so the formula subtracts 16
  // bins, the same offset at which the histogram window starts. With a scale of 65536 and xp * k
  // plus offset equal to 30, the result is 14. A zero scale gives 0.
  const float sx = static_cast<float>(config.colorHistScale[0]);
  const float sy = static_cast<float>(config.colorHistScale[1]);
  *x = sx * std::ldexp(1.0f, -16) *
       (xp * k + (config.cscOffset[0] - awb::DivideOrZero(1048576.0f, sx)));
  *y = sy * std::ldexp(1.0f, -16) *
       (yp * k + (config.cscOffset[1] - awb::DivideOrZero(1048576.0f, sy)));
}

// Fills one camera's block from this engine's wbGain, so the engine's own gains, luxEstimate and
// ccmDesatFactor must be settled first. The steps form a chain: gains give the chroma position,
// that gives the CCT, that gives the calibration gains, and position and lux give the matrix.
void CAWBAFEQ8::ProcessMatchSlaveAWB(uint32_t camera, SensorConfigAWBParams& P,
                                     sSlaveCameraAWBParam& block,
                                     wire::sCIspMetaDataSharedAWB* host) {
  const auto reciprocal = [](uint16_t a, uint16_t b, uint16_t* ra, uint16_t* rb) {
    // Q14 reciprocals, accepted for biases of about 0.8 to 1.2: 13108 gives 20478 and 19660 gives
    // 13653. If either of a pair is outside, both become 1.0, so red and blue are not corrected
    // one without the other. The range also excludes a zero divisor.
    const auto ok = [](uint16_t v) { return v >= 13108 && v <= 19660; };
    if (ok(a) && ok(b)) {
      *ra = static_cast<uint16_t>((1u << 28) / a);
      *rb = static_cast<uint16_t>((1u << 28) / b);
    } else {
      *ra = *rb = 16384;
    }
  };
  reciprocal(P.sensorCalBias[0], P.sensorCalBias[1], &P.reciprocalBias[0], &P.reciprocalBias[1]);
  reciprocal(P.sensorCalBias[2], P.sensorCalBias[3], &P.reciprocalBias[2], &P.reciprocalBias[3]);
  float gains[3];
  if (listFlag_) {
    calculateSlaveCameraWBGainNew(wbGain, gains, P.fileVersion[0]);
  } else {
    calculateSlaveCameraWBGain(wbGain, gains, P.fileVersion[0]);
  }
  float x = 0;
  float y = 0;
  GetBinIndicesWithConfig(&x, &y, gains, kAWBStatGains, P.colorConfig);
  block.colorRatioX = x;
  block.colorRatioY = y;
  block.daylightStrength = photometer_->p;
  uint32_t g[3];
  for (int i = 0; i < 3; ++i) g[i] = awb::GainQ12(gains[i] / 4096.0f);
  for (int i = 0; i < 3; ++i) block.gain[i] = g[i];
  // The lookup uses the other camera's own table, since x was computed in that camera's chroma
  // space.
  const uint32_t cct = GetCCTFromColorRatio(x, P.colorConfig.x2CCTLut);
  block.cct = cct;
  uint16_t calR;
  uint16_t calB;
  GetNewCSensorCalGains(&calR, &calB, cct, SensorCalOf(P.reciprocalBias));
  block.sensorCalGainR = calR;
  block.sensorCalGainB = calB;
  const uint32_t cal[3] = {CalibratedGain(g[0], calR), g[1], CalibratedGain(g[2], calB)};
  for (int i = 0; i < 3; ++i) block.calGain[i] = cal[i];
  int32_t matrix[9];
  // Lux, strength tuning and desaturation come from this engine, and only the matrix bases belong
  // to the other camera, so the cameras follow the same scene decision.
  InterpCCMfromBases(x, y, luxEstimate, matrix, ccmStrengthTuning, P.colorConfig.ccm2DCoefficient,
                     ccmDesatFactor);
  RGBColorSpaceConversion(rgbColorspace, matrix);
  for (int k = 0; k < 9; ++k) block.ccm[k] = matrix[k];
  block.valid = 1;
  block.cameraIndex = camera;
  // The block is complete by now, so a null host or a full slave table costs just the host's copy.
  if (host == nullptr || host->slaveCount >= wire::sCIspMetaDataSharedAWB::kSlaves) return;
  const uint8_t k = host->slaveCount;
  host->slaveCameraIndex[k] = static_cast<uint8_t>(camera);
  wire::sCIspMetaDataSharedAWBSlave& entry = host->slave[k];
  entry.sensorCalGain[0] = calR;
  entry.sensorCalGain[1] = calB;
  entry.cct = cct;
  for (int i = 0; i < 3; ++i) {
    entry.gain[i] = g[i];
    entry.calGain[i] = cal[i];
  }
  for (int i = 0; i < 9; ++i) entry.ccm[i] = matrix[i];
  // The count grows once the entry is filled, and it doubles as the index of the next free entry.
  host->slaveCount = static_cast<uint8_t>(k + 1);
}

// The model is copied and its count checked before model_ is replaced, so a refused model leaves
// the present one in force. The pointer must cover a whole sAWBColorMatchingModel. listFlag_ is
// not changed, so a list accepted earlier keeps priority.
void CAWBAFEQ8::SetSlaveCameraColorMatchingModel(const void* model) {
  if (model == nullptr) return;
  sAWBColorMatchingModel given;
  std::memcpy(&given, model, sizeof(given));
  if (given.count < 0 || given.count > static_cast<int32_t>(kModelEntries)) {
    VRN_ERROR("SetSlaveCameraColorMatchingModel: %d entries refused (at most %u)\n",
              static_cast<int>(given.count), unsigned{kModelEntries});
    return;
  }
  model_ = given;
}

void CAWBAFEQ8::SetSlaveCameraListColorMatchingModel(uint32_t count, const void* entries) {
  // A count of 0 is accepted even with a null pointer: it selects the list variant and copies
  // nothing.
  if (count > kModelEntries || (count != 0 && entries == nullptr)) {
    VRN_ERROR("SetSlaveCameraListColorMatchingModel: %u entries refused (at most %u)\n",
              unsigned{count}, unsigned{kModelEntries});
    return;
  }
  listFlag_ = 1;
  listCount_ = count;
  if (count != 0) std::memcpy(list_, entries, count * sizeof(sAWBListColorMatchingEntry));
}

// Runs calculateSlaveCameraWBGain backwards on the LED keys. Each reciprocal key is freed of scale
// and offset, then a 2 x 2 system is solved for the gains before matching. With an identity model
// and a red scale of 2.0, a key of 0.5 becomes 1.
void CAWBAFEQ8::calculateSTRBkeyFromWideCamera(sPerModuleLEDCalibData& cal) const {
  const sAWBColorMatchingModel::Entry& e = ModelEntry(fileVersionA[frameChannel % kAWBCameras]);
  const float a1 = model_.a[1] / 65536.0f;
  const float a2 = model_.a[2] / 65536.0f;
  const float b1 = model_.b[1] / 65536.0f;
  const float b2 = model_.b[2] / 65536.0f;
  float det = a1 * b2 - a2 * b1;
  // A nearly singular model would blow up the division, so its determinant is replaced by 1; the
  // result is then no longer the exact inverse.
  if (std::fabs(det) < 0.001f) det = 1;
  const float rScale = e.rScale / 65536.0f;
  const float bScale = e.bScale / 65536.0f;
  const auto rekey = [&](float& p, float& q) {
    const float u = 1 / p / rScale - model_.a[0] / 65536.0f;
    const float v = 1 / q / bScale - model_.b[0] / 65536.0f;
    p = 1 / ((b2 * u - a2 * v) / det);
    q = 1 / ((-b1 * u + a1 * v) / det);
  };
  rekey(cal.a, cal.b);
  rekey(cal.c, cal.d);
}

// Inverse of calculateSlaveCameraWBGainNew, solved in the same way but without the scale step,
// because the list entries carry none.
void CAWBAFEQ8::calculateSTRBkeyFromWideCameraNew(sPerModuleLEDCalibData& cal) const {
  const sAWBListColorMatchingEntry& e = ListEntry(fileVersionA[frameChannel % kAWBCameras]);
  const float c1 = e.c[1] / 65536.0f;
  const float c2 = e.c[2] / 65536.0f;
  const float d1 = e.d[1] / 65536.0f;
  const float d2 = e.d[2] / 65536.0f;
  float det = c1 * d2 - c2 * d1;
  if (std::fabs(det) < 0.001f) det = 1;
  const auto rekey = [&](float& p, float& q) {
    const float u = 1 / p - e.c[0] / 65536.0f;
    const float v = 1 / q - e.d[0] / 65536.0f;
    p = 1 / ((d2 * u - c2 * v) / det);
    q = 1 / ((-d1 * u + c1 * v) / det);
  };
  rekey(cal.a, cal.b);
  rekey(cal.c, cal.d);
}

// Projects the white point for the LED flash. It works on a copy of the calibration, so the
// caller's data stays as given, and it updates wbGain and ccm unless flashLock is set; flashGain
// is written either way.
void CAWBAFEQ8::ProjectFlashWP(float f1, float f2, eFlashLEDType type,
                               const sPerModuleLEDCalibData& given) {
  float matrix[9];
  for (int k = 0; k < 9; ++k) matrix[k] = ccm[k] / 4096.0f;
  sPerModuleLEDCalibData cal = given;
  if (cal.valid) {
    // Matching has to be undone before the calibration gains are multiplied in, because the
    // offsets in the model make the two steps order-dependent.
    if (frameChannel == 1 || frameChannel == 4) {
      if (listFlag_) {
        calculateSTRBkeyFromWideCameraNew(cal);
      } else {
        calculateSTRBkeyFromWideCamera(cal);
      }
    }
    cal.a *= sensorCalGain[0] / 16384.0f;
    cal.b *= sensorCalGain[1] / 16384.0f;
    cal.c *= sensorCalGain[2] / 16384.0f;
    cal.d *= sensorCalGain[3] / 16384.0f;
  }
  // The projector is given its calibration and configuration here, ahead of the projection that
  // uses them.
  ledWPProjector->ParamInit(f1, f2, type, cal, flashProjectionConfig);
  CDualLEDsWhitePointProjector::Projection io = {wbGain[0] / 4096.0f, wbGain[2] / 4096.0f, 0, 0, 0};
  // The flash counts of the frame: its three flash words; the previous frame's are not kept.
  ledWPProjector->WhitePointProject(flashLux, flashArg2, flashArg3, 0, 0, 0, io, matrix);
  if (!flashLock) {
    wbGain[0] = awb::GainQ12(io.gainR);
    wbGain[1] = 4096;
    wbGain[2] = awb::GainQ12(io.gainB);
    if (type != 10) {
      // Back to Q12, with a ceiling of 16383, just under 4.0; there is no matching floor for
      // negative coefficients.
      for (int k = 0; k < 9; ++k) ccm[k] = std::min(awb::RoundToInt(matrix[k] * 4096.0f), 16383);
    }
  }
  flashGain[0] = awb::GainQ12(io.projectedGainR);
  flashGain[1] = 4096;
  flashGain[2] = awb::GainQ12(io.projectedGainB);
  if (type == kFlashLEDDisplay) stable = 1;
}

// Stores one detection result in the photometer's sample arrays and raises newSample. pair must
// point to two values in 1/65536 units.
void CAWBAFEQ8::SetFlickerDetectionResult(eAWBFlickerDetectionStatus status, const int32_t* pair,
                                          int32_t value, uint32_t u1, uint32_t u2, uint32_t u3) {
  flickerStatus = status;
  flickerValue[0] = pair[0] / 65536.0f;
  flickerValue[1] = pair[1] / 65536.0f;
  flickerValue[2] = value / 65536.0f;
  // An index past the end overwrites the last slot instead of running out of the arrays;
  // sampleIndex itself is not advanced here.
  const uint32_t slot = std::min<uint32_t>(photometer_->sampleIndex, kPhotometerSamples - 1);
  photometer_->E[slot] = status == 3 ? 1.0f : (status == 1 ? -0.5f : 0.0f);
  photometer_->C[slot] = u2 / 256.0f;
  photometer_->A[slot] = static_cast<float>(std::min<uint32_t>(u1, 65536));
  photometer_->D[slot] = static_cast<float>(u3);
  photometer_->B[slot] = value / 65536.0f;
  photometer_->newSample = 1;
}

// The base class fills both outputs first, and this engine's fields go on top. Both validity flags
// are cleared before the digital-flash branch, which sets them again, so a frame without it does
// not carry a stale one-frame result.
void CAWBAFEQ8::GetMetaData(sAWBMetaData* record, wire::sCIspMetaDataSharedAWB* host) {
  CAWBAFE::GetMetaData(record, host);
  if (host != nullptr) {
    if (flickerAWBEnable) {
      const sPhotometerAWBMetadata& ph = *photometer_;
      // The position in this array is the position in host->photometer, so reordering it changes
      // what the host reads.
      const float outputs[14] = {ph.p,
                                 ph.q,
                                 ph.r,
                                 ph.estimateB,
                                 ph.estimateA,
                                 ph.estimateBrightness,
                                 ph.estimateD,
                                 ph.meanB,
                                 ph.meanA,
                                 ph.meanBrightness,
                                 ph.sdB,
                                 ph.sdA,
                                 ph.sdBrightness,
                                 ph.sdD};
      for (int i = 0; i < 14; ++i) {
        // Signed Q16 stored in an unsigned word: -0.5 becomes -32768 and is kept as 0xFFFF8000, so
        // a reader must convert it back to signed.
        host->photometer[i] =
            static_cast<uint32_t>(base::SaturateCast<int32_t>(std::round(outputs[i] * 65536.0f)));
      }
      host->overallGain = base::SaturateCast<uint32_t>(std::round(wpFloat[0] * 256.0f));
    }
    if (ccmDesatForSkinEnable)
      host->ccmDesatFactor = base::SaturateCast<uint16_t>(ccmDesatFactor * 256.0f);
    for (int i = 0; i < 4; ++i) {
      host->digitalFlashValue[2 * i] =
          base::SaturateCast<int16_t>(std::round(digitalFlashPoint[i].x * 256.0f));
      host->digitalFlashValue[2 * i + 1] =
          base::SaturateCast<int16_t>(std::round(digitalFlashPoint[i].y * 256.0f));
    }
    host->oneFrameValid = 0;
  }
  if (record != nullptr) record->oneFrameValid = 0;
  if (digitalFlash_) GetOneFrameAWBMetaData(record, host);
}

// Derives a complete result from oneFrameWP: CCT, calibration, gains and matrix. The values are
// held in locals, so wbGain and ccm keep the regular estimate. Either output may be null.
void CAWBAFEQ8::GetOneFrameAWBMetaData(sAWBMetaData* record, wire::sCIspMetaDataSharedAWB* host) {
  const sAWBPoint wp = oneFrameWP;
  const uint32_t cct = GetCCTFromColorRatio(wp.x);
  uint16_t a;
  uint16_t b;
  GetNewCSensorCalGains(&a, &b, cct, SensorCalOf(sensorCalGain));
  float gR;
  float gB;
  ComputeChannelGainsfromHistWP(wp.x, wp.y, &gR, &gB);
  const uint32_t R = awb::GainQ12(gR);
  const uint32_t B = awb::GainQ12(gB);
  const uint32_t Rc = std::min<uint64_t>(uint64_t{R} * a / 16384, 65535);
  const uint32_t Bc = std::min<uint64_t>(uint64_t{B} * b / 16384, 65535);
  // Largest over smallest calibrated gain in Q12, with green counted as 4096. Red 8192 and blue
  // 6144 give 8192, that is 2.0. A calibrated gain of 0 gives a ratio of 0, which normalised below
  // turns into 0.
  const uint32_t ratio = static_cast<uint32_t>(
      base::DivideOrZero(uint64_t{std::max({Rc, Bc, 4096u})} * 4096, std::min({Rc, Bc, 4096u})));
  int32_t matrix[9];
  InterpCCMfromBases(wp.x, wp.y, luxEstimate, matrix, ccmStrengthTuning, ccm2DCoefficient,
                     ccmDesatFactor);
  RGBColorSpaceConversion(rgbColorspace, matrix);
  if (record != nullptr) {
    sAWBOneFrameResult& o = record->oneFrame;
    o.cct = cct;
    const uint16_t cal[4] = {a, 16384, 16384, b};
    const uint16_t gains[4] = {static_cast<uint16_t>(R), 4096, 4096, static_cast<uint16_t>(B)};
    const uint16_t calibrated[4] = {static_cast<uint16_t>(Rc), 4096, 4096,
                                    static_cast<uint16_t>(Bc)};
    const auto normalised = [ratio](uint64_t v) {
      return static_cast<uint16_t>(base::DivideOrZero(v, uint64_t{ratio}));
    };
    // Dividing by the ratio brings the largest gain down to the smallest. With red 8192, green
    // 4096, blue 6144 and a ratio of 8192, the results are 4096, 2048 and 3072.
    const uint16_t norm[4] = {normalised(uint64_t{Rc} * 4096), normalised(1u << 24),
                              normalised(1u << 24), normalised(uint64_t{Bc} * 4096)};
    for (int i = 0; i < 4; ++i) {
      o.sensorCalGain[i] = cal[i];
      o.gain[i] = gains[i];
      o.calGain[i] = calibrated[i];
      o.normalizedGain[i] = norm[i];
    }
    o.gainRatio = static_cast<uint16_t>(ratio);
    for (int k = 0; k < 9; ++k) o.ccm[k] = base::SaturateCast<int16_t>(matrix[k]);
    record->oneFrameValid = 1;
  }
  if (host != nullptr) {
    host->oneFrameValid = 1;
    host->oneFrameX = base::SaturateCast<int16_t>(std::round(wp.x * 256.0f));
    host->oneFrameY = base::SaturateCast<int16_t>(std::round(wp.y * 256.0f));
    host->oneFrameCalGain[0] = a;
    host->oneFrameCalGain[1] = b;
    host->oneFrameGain[0] = static_cast<uint16_t>(R);
    host->oneFrameGain[1] = 4096;
    host->oneFrameGain[2] = static_cast<uint16_t>(B);
    for (int k = 0; k < 9; ++k) host->oneFrameCCM[k] = base::SaturateCast<int16_t>(matrix[k]);
  }
}

}  // namespace q6isp
