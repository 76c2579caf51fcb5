// The distortion driver's life, its calibration records and the queries on them. Every public
// operation holds the driver's own lock: the capture wrapper's task and algorithm control's task
// both call in, and some operations call others.
#include "q6isp/drivers/Distortion/CDistDrv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/Distortion/dist_state.h"
#include "vrn/os/heap.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/Distortion/CDistDrv";

constexpr size_t kWorkBufferSize = 12288;
/// π as the extrinsic conversion takes it.
constexpr double kPi = 3.1415926;

using namespace dist_state;

}  // namespace

CDistDrv::CDistDrv(const char* name, CObject* parent, eLensPair pair, bool ownCopies)
    : CObject(name, parent), pair_(pair), ownCopies_(ownCopies) {
  if (ownCopies_) {
    for (auto& copy : ownRecord_) {
      copy = static_cast<q6isp::sDistortionCalData*>(_vrnMalloc(sizeof(q6isp::sDistortionCalData)));
    }
  }
  work_ = static_cast<std::byte*>(_vrnMalloc(kWorkBufferSize));
  static constexpr char kNames[2][4] = {"src", "dst"};
  for (uint32_t lens = 0; lens < 2; ++lens) {
    static_[lens].pixelSize = kDefaultPixelSize[lens];
    sDistortion& params = params_[lens];
    params.version = sDistortion::kVersion;
    std::memcpy(params.name, kNames[lens], sizeof params.name);
    params.sensorToImageScale = 1.0f;
    params.focalLengthScale = 1.0f;
  }
  for (int row = 0; row < 3; ++row) static_[0].extrinsic[row][row] = 1.0;
  SetRadialSamples(4080.0f);
  state_ = kImageSize;
  DefaultOutputWindow();
}

CDistDrv::~CDistDrv() {
  for (auto* copy : ownRecord_) _vrnFree(copy);
  _vrnFree(work_);
}

void CDistDrv::Reset() {
  CScopedLock guard(lock_);
  for (sDistortion& params : params_) {
    params.focalLengthScale = 1.0f;
    params.offsetX = params.offsetY = 0.0f;
    params.principalOffsetX = params.principalOffsetY = 0;
    params.frameTag = 0;
  }
  for (uint32_t lens = 0; lens < 2; ++lens) {
    params_[lens].scaledFocalLengthPx = static_[lens].focalLengthPx;
  }
}

void CDistDrv::SetCalibrationData(uint32_t lens, const q6isp::sDistortionCalData* record,
                                  const q6isp::sExtBaseCalData* extrinsic) {
  CScopedLock guard(lock_);
  if (extrinsic != nullptr && !HasBits(kExtrinsic)) TakeExtrinsic(lens, *extrinsic);
  if (lens == 2) lens = 1;
  if (lens > 1) {
    VRN_ERROR("%s: ERROR - unsupported lens type!\n", NameGet());
    return;
  }
  if (record == nullptr) {
    VRN_ERROR("%s: %s: Invalid NULL distorition calibration param", NameGet(), __func__);
    return;
  }
  if (!SupportedRecord(record->version)) {
    VRN_WARNING("NVM Distortion data version unsupported - %x please fix it!!!\n",
                static_cast<unsigned>(record->version.get()));
    return;
  }
  if ((state_ & kCalibration[lens]) == 0) {
    if (ownCopies_ && ownRecord_[lens] != nullptr) {
      std::memcpy(static_cast<void*>(ownRecord_[lens]), record, sizeof *record);
      record = ownRecord_[lens];
    }
    record_[lens] = record;
    InitalizeDistortionData(record, &static_[lens], &params_[lens], &staticFocus_[lens], nullptr,
                            lens);
    state_ |= kCalibration[lens];
  }
  UpdateMiscStaticData(lens);
  UpdateOutputSize(0.0f);
}

void CDistDrv::TakeExtrinsic(uint32_t lens, const q6isp::sExtBaseCalData& extrinsic) {
  extrinsicVersion_ = extrinsic.version;
  const auto& layout = extrinsic.layout;
  switch (extrinsicVersion_) {
    case q6isp::kExtBaseFloats:
      translation_[0] = layout.f.transX, translation_[1] = layout.f.transY;
      translation_[2] = layout.f.transZ;
      angles_[0] = layout.f.rotX, angles_[1] = layout.f.rotY, angles_[2] = layout.f.rotZ;
      break;
    case q6isp::kExtBaseSensor:
      posture_ = layout.sensor.posture;
      [[fallthrough]];
    case q6isp::kExtBaseWhole1:
    case q6isp::kExtBaseWhole2:
    case q6isp::kExtBaseWhole3:
      translation_[0] = layout.p.transX, translation_[1] = layout.p.transY;
      translation_[2] = layout.p.transZ;
      angles_[0] = layout.p.rotX, angles_[1] = layout.p.rotY, angles_[2] = layout.p.rotZ;
      break;
    default: {
      const uint32_t slot = lens < 2 && pair_ < 2 ? pair_ : (lens == 2 ? 1 : 0);
      const auto& m = layout.m;
      translation_[0] = m.transX[slot], translation_[1] = m.transY[slot];
      translation_[2] = m.transZ[slot];
      angles_[0] = m.rotX[slot], angles_[1] = m.rotY[slot], angles_[2] = m.rotZ[slot];
      if (m.pairValid[slot] == 0) {
        VRN_WARNING("%s: %s: Extrinsic missing from lens %u calibration", NameGet(),
                    "SetCalibrationData", static_cast<unsigned>(lens));
        return;
      }
    }
  }
  CalcExtrinsicMatrix(translation_, angles_);
  state_ |= kExtrinsic;
}

void CDistDrv::CalcExtrinsicMatrix(const double translation[3], const double angles[3]) {
  double c[3], s[3];
  for (int axis = 0; axis < 3; ++axis) {
    const double radians = angles[axis] * kPi / 180.0;
    c[axis] = std::cos(radians);
    s[axis] = std::sin(radians);
  }
  const double rx[3][3] = {{1, 0, 0}, {0, c[0], -s[0]}, {0, s[0], c[0]}};
  const double ry[3][3] = {{c[1], 0, s[1]}, {0, 1, 0}, {-s[1], 0, c[1]}};
  const double rz[3][3] = {{c[2], -s[2], 0}, {s[2], c[2], 0}, {0, 0, 1}};
  double ryx[3][3] = {}, r[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) ryx[i][j] += ry[i][k] * rx[k][j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) r[i][j] += rz[i][k] * ryx[k][j];
    }
  }
  // E = [R | R·t], seen through diag(−1, −1, 1) on both sides.
  constexpr double kFlip[4] = {-1, -1, 1, 1};
  auto& e = static_[1].extrinsic;
  for (int i = 0; i < 3; ++i) {
    double rt = 0;
    for (int k = 0; k < 3; ++k) rt += r[i][k] * translation[k];
    for (int j = 0; j < 3; ++j) e[i][j] = kFlip[i] * r[i][j] * kFlip[j];
    e[i][3] = kFlip[i] * rt * kFlip[3];
  }
  static_[1].extrinsicValid = 1;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rotation_[3 * i + j] = static_cast<float>(e[i][j]);
    translationF_[i] = static_cast<float>(e[i][3]);
  }
}

void CDistDrv::InitalizeDistortionData(const q6isp::sDistortionCalData* record,
                                       sDistStatic* outStatic, sDistortion* outParams,
                                       int32_t* outFocus, float* outPixelSize, uint32_t lens) {
  if (record == nullptr) return;
  const auto& layout = record->layout;
  double efl, radius, pixelSizeUm;
  switch (record->version) {
    case q6isp::kDistortionBlocks:
      efl = layout.b.efl, radius = layout.b.radius, pixelSizeUm = layout.b.pixelSize;
      break;
    case q6isp::kDistortionSensorNew:
      efl = layout.c.efl, radius = layout.c.radius, pixelSizeUm = layout.c.pixSize_um;
      break;
    default:
      efl = layout.a.efl, radius = layout.a.radius, pixelSizeUm = layout.a.pixSize_um;
  }
  float pixelSize = static_cast<float>(pixelSizeUm / 1000.0);
  if (pixelSizeUm == 0.0) {
    CLogger::Print("BAD NVM data for pixSize_um field, USING DEFAULTS\n");
    pixelSize = kDefaultPixelSize[std::min<uint32_t>(lens, 1)];
  }
  // The lens-to-image distance for an object at 1,000 mm, in 1/256 µm.
  if (outFocus != nullptr) {
    *outFocus = base::SaturateCast<int32_t>(efl * 1000.0 / (1000.0 - efl) * 256000.0);
  }
  if (outPixelSize != nullptr) *outPixelSize = pixelSize;
  if (outStatic != nullptr) {
    outStatic->pixelSize = pixelSize;
    outStatic->focalLengthPx = static_cast<float>(efl / pixelSize);
    std::memcpy(static_cast<void*>(&outStatic->calibration), record, sizeof *record);
  }
  if (outParams != nullptr) {
    outParams->radius = static_cast<float>(radius);
    outParams->pixelSize = pixelSize;
    outParams->sensorToImageScale = 1.0f;
  }
}

int CDistDrv::GetDistortionStatic(uint32_t lens, sDistStatic* out) {
  CScopedLock guard(lock_);
  if (lens == 2) lens = 1;
  if (lens > 1) {
    VRN_ERROR("%s: %s: Unsupported lens type!", NameGet(), __func__);
    return 1;
  }
  if (out == nullptr) {
    VRN_ERROR("%s: %s: NULL input!", NameGet(), __func__);
    return 1;
  }
  if ((state_ & kCalibration[lens]) != 0) {
    std::memcpy(static_cast<void*>(out), &static_[lens], sizeof *out);
    return 0;
  }
  if ((state_ & (kExtrinsic | kCalibration[0] | kCalibration[1])) == 0) {
    VRN_ERROR("%s: %s: None of pair calibration data set %#x!", NameGet(), __func__,
              static_cast<unsigned>(state_));
    out->extrinsicValid = 0;
    return 1;
  }
  VRN_WARNING("%s: %s: Lens %u cal data not set %#x!", NameGet(), __func__,
              static_cast<unsigned>(lens), static_cast<unsigned>(state_));
  if (HasBits(kExtrinsic)) std::memcpy(static_cast<void*>(out), &static_[lens], sizeof *out);
  return 1;
}

int CDistDrv::GetDistortionParams(uint32_t lens, sDistortion* out) {
  CScopedLock guard(lock_);
  if (lens == 2) lens = 1;
  if (lens > 1) {
    VRN_ERROR("%s: %s: Unsupported lens type!", NameGet(), __func__);
    return 1;
  }
  if (out == nullptr) {
    VRN_ERROR("%s: %s: NULL input!", NameGet(), __func__);
    return 1;
  }
  *out = params_[lens];
  return (state_ & (kCalibration[lens] | kSensor[lens])) != 0 ? 0 : 1;
}

void CDistDrv::UpdatePrincipalOffsetAndPFLScale(float offsetX, float offsetY, float scale,
                                                uint16_t tag) {
  CScopedLock guard(lock_);
  sDistortion& destination = params_[1];
  destination.focalLengthScale = scale;
  destination.offsetX = offsetX;
  destination.offsetY = offsetY;
  destination.principalOffsetX = base::SaturateCast<int16_t>(offsetX);
  destination.principalOffsetY = base::SaturateCast<int16_t>(offsetY);
  for (uint32_t lens = 0; lens < 2; ++lens) {
    sDistortion& params = params_[lens];
    if (params.pixelSize != 0.0f) {
      params.scaledFocalLengthPx = static_[lens].focalLengthPx * params.focalLengthScale;
    }
    params.frameTag = tag;
  }
}

void CDistDrv::DbgFixedCropWindow(uint32_t position, uint32_t size) {
  CScopedLock guard(lock_);
  if (position != 0xFFFFFFFFu) {
    fixedCrop_[0] = static_cast<uint16_t>(position >> 16);
    fixedCrop_[1] = static_cast<uint16_t>(position);
  }
  if (size != 0xFFFFFFFFu && size != 0xFFFFFFFEu) {
    fixedCrop_[2] = static_cast<uint16_t>(size >> 16);
    fixedCrop_[3] = static_cast<uint16_t>(size);
  }
}
