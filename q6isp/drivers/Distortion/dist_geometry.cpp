// The distortion driver's sizes and centres: sensor and image sizes, the radial sample table that
// the image size selects, the output window by board or calibration, and each lens's optical and
// distortion centres with the gravity sag and the stabiliser's offset.
#include <cmath>

#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/drivers/Distortion/dist_state.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/Distortion/dist_geometry";

using namespace dist_state;

/// Output windows: destination width, height, source width, height, for 4:3 and for wide frames.
struct OutputWindows {
  uint16_t normal[4];
  uint16_t wide[4];
};
constexpr OutputWindows kSmallWindows{{640, 512, 640, 480}, {640, 400, 640, 360}};
constexpr OutputWindows kWiderWindows{{672, 480, 640, 480}, {672, 360, 640, 360}};
constexpr OutputWindows kLargeWindows{{1224, 936, 1152, 864}, {1224, 720, 1152, 648}};

// No board stands in two of these lists, so the order of the lookups in WindowsOf does not affect
// the result.
constexpr uint32_t kSmallBoards[] = {44, 45, 160, 161, 174, 180, 181, 182, 183, 192, 196, 224};
constexpr uint32_t kWiderBoards[] = {80, 81, 82, 83, 162, 164, 167, 168, 169, 170, 194, 195};
// For these boards the lens pair decides too: kLensPairWideSWide gets the large windows, another
// pair the wider ones.
constexpr uint32_t kLargeBoards[] = {172, 173, 175};

template <size_t n>
constexpr bool Among(const uint32_t (&boards)[n], uint32_t board) {
  for (uint32_t b : boards) {
    if (b == board) return true;
  }
  return false;
}

// Without an environment the board is 0, which is in none of the lists, so WindowsOf then returns
// null.
uint32_t Board() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

/// The board's windows, null for a board without them.
const OutputWindows* WindowsOf(uint32_t board, eLensPair pair) {
  if (Among(kSmallBoards, board)) return &kSmallWindows;
  if (Among(kWiderBoards, board)) return &kWiderWindows;
  if (Among(kLargeBoards, board)) {
    return pair == kLensPairWideSWide ? &kLargeWindows : &kWiderWindows;
  }
  return nullptr;
}

/// The widest aspect of a 4:3 output.
constexpr float kWideAspect = 1.4f;
// Stands in while the image height is 0. It lies below kWideAspect, so calibrated windows then
// take their 4:3 height.
constexpr float kDefaultAspect = 1.333f;

}  // namespace

// Stores the size, then refreshes whatever depends on it. The state bits must be set before
// UpdateMiscStaticData, which returns early without them, and the centres must be current before
// the tables are made from them.
void CDistDrv::SetSensorSize(uint32_t lens, uint16_t width, uint16_t height) {
  CScopedLock guard(lock_);
  if (lens > 1) {
    VRN_ERROR("%s: ERROR - invalid lens type %d.\n", NameGet(), static_cast<int>(lens));
    return;
  }
  sensorWidth_[lens] = width;
  sensorHeight_[lens] = height;
  params_[lens].sensorWidth = width;
  params_[lens].sensorHeight = height;
  // A zero corner marks the cached table as stale; GetStaticGDCMemTable makes it again on the next
  // request.
  staticCorner_[lens] = 0;
  state_ |= kSensor[lens];
  UpdateMiscStaticData(lens);
  ComputeStaticTablesWhenReady();
}

// The two lenses play different parts: lens 0's size only chooses the output window, while lens
// 1's sets the scale and the sample radii that both lenses' tables use.
void CDistDrv::SetImageSize(uint32_t lens, uint16_t width, uint16_t height) {
  CScopedLock guard(lock_);
  if (lens > 1) {
    VRN_ERROR("%s: ERROR - invalid lens type %d.\n", NameGet(), static_cast<int>(lens));
    return;
  }
  if (lens == 0) {
    if (width != imageWidth_ || height != imageHeight_) {
      imageWidth_ = width;
      imageHeight_ = height;
      // An aspect of 0 makes UpdateOutputSize work it out from the image size, so the new size has
      // to be stored first.
      UpdateOutputSize(0.0f);
    }
  } else if (width != processedWidth_) {
    processedWidth_ = width;
    // Sensor pixels per image pixel: 4032 over 2016 gives 2. SetSensorSize does not renew it, so
    // lens 1's sensor size has to be known by now.
    const float scale = static_cast<float>(sensorWidth_[1]) / static_cast<float>(width);
    params_[0].sensorToImageScale = params_[1].sensorToImageScale = scale;
    const float w = width, h = height;
    // For 4032 × 3024 the diagonal is 5040 and its half 2520, which selects the reach of 4080.
    SetRadialSamples(std::sqrt(w * w + h * h) / 2.0f);
    // This bit stays set until the remaining data arrive and ComputeStaticTablesWhenReady uses it
    // up.
    state_ |= kImageSize;
  }
  ComputeStaticTablesWhenReady();
}

/// Radii up to the half diagonal: a table of 1020, 2040 or 4080 pixels. A half diagonal on a step
/// keeps the table.
void CDistDrv::SetRadialSamples(float halfDiagonal) {
  float reach;
  if (halfDiagonal < 1020.0f) {
    reach = 1020.0f;
  } else if (halfDiagonal > 1020.0f && halfDiagonal < 2040.0f) {
    reach = 2040.0f;
  } else if (halfDiagonal > 2040.0f && halfDiagonal < 4080.0f) {
    reach = 4080.0f;
  } else {
    // Values exactly on 1020, 2040 or 4080 also end here and return silently; only a larger one is
    // logged. In either case sample_ keeps its earlier radii.
    if (halfDiagonal > 4080.0f) {
      VRN_ERROR("Not supported size radius %f\n", static_cast<double>(halfDiagonal));
    }
    return;
  }
  // Dividing by 255 puts the last entry on the reach itself, so the step is 4, 8 or 16 pixels.
  for (uint32_t i = 0; i < kGDCTableEntries; ++i) {
    sample_[i] = static_cast<float>(i) * reach / 255.0f;
  }
}

// Calibrated windows come first, then the board's. outputWindow_ holds the destination (lens 1)
// width and height, then the source (lens 0) width and height. An aspect of 0 means that of lens
// 0's image.
void CDistDrv::UpdateOutputSize(float aspect) {
  if (aspect == 0.0f) {
    aspect = imageHeight_ != 0 ? static_cast<float>(imageWidth_) / static_cast<float>(imageHeight_)
                               : kDefaultAspect;
  }
  // 640 × 480 gives 1.333 and is normal; 640 × 360 gives 1.778 and is wide.
  const bool wide = aspect > kWideAspect;
  const q6isp::sDistortionCalData* lens0 = record_[0];
  const q6isp::sDistortionCalData* lens1 = record_[1];
  // The records are indexed by lens pair for slots 0 and 1; a higher pair value reads slot 0.
  const uint32_t slot = pair_ < 2 ? pair_ : 0;
  // One zero among the three sizes makes the record count as having no windows.
  auto complete = [slot](const q6isp::sDistortionCalData* r) {
    return r != nullptr && r->outputWidth[slot] != 0 && r->outputHeight4x3[slot] != 0 &&
           r->outputHeight16x9[slot] != 0;
  };
  // Both records must be complete, so a calibrated window of one lens is never combined with a
  // board window of the other.
  if (complete(lens0) && complete(lens1)) {
    outputWindow_[0] = lens1->outputWidth[slot];
    outputWindow_[1] = wide ? lens1->outputHeight16x9[slot] : lens1->outputHeight4x3[slot];
    outputWindow_[2] = lens0->outputWidth[slot];
    outputWindow_[3] = wide ? lens0->outputHeight16x9[slot] : lens0->outputHeight4x3[slot];
    return;
  }
  if (imageHeight_ == 0) return;  // The constructor's window stands.
  const OutputWindows* windows = WindowsOf(Board(), pair_);
  if (windows == nullptr) {
    VRN_ERROR("Unsurpported platform! Please update the OUTPUT WINDOW CONFIG.\n");
    return;
  }
  const uint16_t* chosen = wide ? windows->wide : windows->normal;
  for (int n = 0; n < 4; ++n) outputWindow_[n] = chosen[n];
}

// Takes the board's 4:3 windows without looking at calibration or image size. A board without
// windows leaves outputWindow_ as it was.
void CDistDrv::DefaultOutputWindow() {
  const uint32_t board = Board();
  const OutputWindows* windows = WindowsOf(board, pair_);
  if (windows == nullptr) {
    VRN_ERROR("Unsurpported platform %d! Please update the OUTPUT WINDOW CONFIG.\n",
              static_cast<int>(board));
    return;
  }
  for (int n = 0; n < 4; ++n) outputWindow_[n] = windows->normal[n];
}

// Turns the record's centres into pixel positions. It returns quietly until both the calibration
// and the sensor size of this lens are known, so the two may arrive in either order.
void CDistDrv::UpdateMiscStaticData(uint32_t lens) {
  if (!HasBits(kCalibration[lens] | kSensor[lens]) || record_[lens] == nullptr) return;
  const auto& layout = record_[lens]->layout;
  float oc[2], dc[2];
  if (record_[lens]->version == q6isp::kDistortionSensorNew) {
    oc[0] = layout.c.oc_x, oc[1] = layout.c.oc_y, dc[0] = layout.c.dis_oc_x;
    dc[1] = layout.c.dis_oc_y;
  } else if (record_[lens]->version == q6isp::kDistortionBlocks) {
    oc[0] = static_cast<float>(layout.b.oc_x), oc[1] = static_cast<float>(layout.b.oc_y);
    dc[0] = static_cast<float>(layout.b.dis_oc_x), dc[1] = static_cast<float>(layout.b.dis_oc_y);
  } else {
    oc[0] = static_cast<float>(layout.a.oc_x), oc[1] = static_cast<float>(layout.a.oc_y);
    dc[0] = static_cast<float>(layout.a.dis_oc_x), dc[1] = static_cast<float>(layout.a.dis_oc_y);
  }
  sDistortion& p = params_[lens];
  const float pixel = static_[lens].pixelSize;
  // Half the size, rounded up: 4032 gives 2016 and 4033 gives 2017.
  const float half[2] = {static_cast<float>((sensorWidth_[lens] + 1) >> 1),
                         static_cast<float>((sensorHeight_[lens] + 1) >> 1)};
  // The record gives centres as offsets from the sensor's middle, in the unit of the pixel size.
  // An offset of 0.05 at 0.001 per pixel is 50 pixels, so x becomes 2066 on a 4032-wide sensor.
  p.opticalCenterX = oc[0] / pixel + half[0];
  p.opticalCenterY = oc[1] / pixel + half[1];
  p.distortionCenterX = dc[0] / pixel + half[0];
  p.distortionCenterY = dc[1] / pixel + half[1];
  // Until the next centre adjustment: the sag shift taken last, no stabiliser offset.
  p.adjOpticalCenterX = p.unadjOpticalCenterX = p.opticalCenterX - p.sagShiftX;
  p.adjOpticalCenterY = p.unadjOpticalCenterY = p.opticalCenterY - p.sagShiftY;
  p.adjDistortionCenterX = p.distortionCenterX - p.sagShiftX;
  p.adjDistortionCenterY = p.distortionCenterY - p.sagShiftY;
  p.scaledFocalLengthPx = static_[lens].focalLengthPx * p.focalLengthScale;
  state_ |= kCentres[lens];
}

// Renews the sag shift of both lenses, then the adjusted centres. Gravity comes from the caller,
// or else from the motion service; if neither has it, the shifts and the stored gravity are zero.
void CDistDrv::CenterXYAdjust(const sCenterCorrection* lens0, const sCenterCorrection* lens1,
                              const _sVector3d* gravity) {
  CScopedLock guard(lock_);
  _sVector3d g{};
  bool known = gravity != nullptr;
  if (known) {
    g = *gravity;
  } else if (CMotionService::instance != nullptr) {
    float latest[3];
    known = CMotionService::instance->GetGravityByTs(0, latest, true) == 0;
    if (known) g = {latest[0], latest[1], latest[2]};
  }
  // This must precede AdjustLensCentre, which subtracts the shifts stored here.
  for (uint32_t lens = 0; lens < 2; ++lens) {
    float shift[2] = {};
    if (known) PostureCorrection(lens, shift, g);
    sDistortion& p = params_[lens];
    p.sagShiftX = shift[0];
    p.sagShiftY = shift[1];
    p.gravity[0] = g.x, p.gravity[1] = g.y, p.gravity[2] = g.z;
  }
  if (lens0 == nullptr && lens1 == nullptr) {
    AdjustLensCentre(0, nullptr);
    AdjustLensCentre(1, nullptr);
    return;
  }
  // With one correction given, the other lens keeps its adjusted centres; its new sag shift enters
  // them at its next adjustment.
  if (lens0 != nullptr) AdjustLensCentre(0, lens0);
  if (lens1 != nullptr) AdjustLensCentre(1, lens1);
}

/// Centres minus the sag shift, plus the stabiliser's offset (µm to pixels) where one is given.
void CDistDrv::AdjustLensCentre(uint32_t lens, const sCenterCorrection* correction) {
  sDistortion& p = params_[lens];
  float offset[2] = {};
  if (correction != nullptr) {
    // Pixel size is in mm, so 0.0014 makes 1.4 µm per pixel and a correction of 2.8 µm moves the
    // centre by 2 pixels.
    const float micronsPerPixel = static_[lens].pixelSize * 1000.0f;
    offset[0] = correction->x / micronsPerPixel;
    offset[1] = correction->y / micronsPerPixel;
  }
  // The unadjusted centre still includes the sag and lacks only the stabiliser's offset.
  // Everything is derived from the calibrated centres, so repeated calls do not accumulate.
  p.unadjOpticalCenterX = p.opticalCenterX - p.sagShiftX;
  p.unadjOpticalCenterY = p.opticalCenterY - p.sagShiftY;
  p.adjOpticalCenterX = p.unadjOpticalCenterX + offset[0];
  p.adjOpticalCenterY = p.unadjOpticalCenterY + offset[1];
  p.adjDistortionCenterX = p.distortionCenterX - p.sagShiftX + offset[0];
  p.adjDistortionCenterY = p.distortionCenterY - p.sagShiftY + offset[1];
}
