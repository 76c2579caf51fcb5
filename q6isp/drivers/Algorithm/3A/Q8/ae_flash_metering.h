// The steps of flash metering and slow-sync flash, on the engine's flash state. Used on the
// exposure filter's task only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

namespace q6isp {
struct sCAEFDExposureBlock;
}

using ae_engine::LuxShiftScale;

class AEFlashMetering {
 public:
  /// Words of the seven face-exposure results (the unfiltered result of the face-driven
  /// exposure: AE average and target, scene average and target, face average, target and weight)
  /// that flash metering reads.
  static constexpr int kFaceLuminance = 0;
  static constexpr int kFaceTarget = 1;
  static constexpr int kFaceRegionAverage = 4;
  static constexpr int kFaceWeight = 6;

  explicit AEFlashMetering(CAEAFE& engine) : ae_(engine), state_(engine.flashMetering) {}

  /// Lux of a brightness measured with `eit` (0 counts as 0.1 tick) and binning gain `binning`.
  [[nodiscard]] float Lux(float brightness, uint64_t eit, uint32_t binning) const;
  [[nodiscard]] float OffLux(uint32_t brightness) const;
  [[nodiscard]] float PreLux(uint32_t brightness) const;

  void BrightScene(float fk, float fp);
  void Tiles(float fk, float fp);
  void Faces(float fk, float fp);
  [[nodiscard]] static uint32_t WeightCap(uint32_t offLux);
  [[nodiscard]] bool SlowSyncAllowed() const;
  void CentreWeightedPrediction(float s);
  void SlowSync(float s);
  uint32_t FlashOffFaceAverage(uint32_t previous, const q6isp::sCIspFDProcDescr* descriptor,
                               const uint32_t (*tiles)[kAEMaxTileColumns], uint32_t cropX,
                               uint32_t cropY, uint32_t cropWidth, uint32_t cropHeight,
                               uint32_t gridColumns, uint32_t gridRows, uint32_t maxWeight,
                               uint32_t* weightSum) const;

 private:
  void RecomputeFlashOffFace();
  [[nodiscard]] const q6isp::sCAEFDExposureBlock* FaceBlock() const;

  CAEAFE& ae_;
  AEFlashMeteringState& state_;
};
