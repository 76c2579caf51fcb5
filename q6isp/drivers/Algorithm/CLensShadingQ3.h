// The lens-shading engine of the Q3 shading block: it lays a gain grid out in the two-line table
// format that the block reads by DMA, computes the block's configuration (spacing, offset,
// reciprocal cell area, grid size, table address, line pitch), and resamples the host's grid onto
// one that covers the front-end scaler's crop when the front end does not pass the sensor image
// through unscaled. Table addresses are device addresses.
#pragma once

#include "q6isp/drivers/Algorithm/CLensShading.h"

class CLensShadingQ3 : public CLensShading {
 public:
  /// 4 bytes a column, padded to 64 bytes.
  static constexpr uint32_t LinePitch(uint32_t columns) { return (columns * 4 + 63) & 0x7FFC0; }

  void SetLSParamFullImage(const Calibration& config, bool normalise) override;
  void GenerateLSParamFESCroppedImage(const Calibration& config, const sLSParamsCropped& crop,
                                      bool normalise) override;
  void GenerateLSParamFESCroppedImage_flash(const Calibration& flash, const sLSParamsCropped& crop,
                                            bool normalise) override;
  void GetLSParamsCroppedImage(const Calibration& config, const sLSParamsCropped& crop, bool unused,
                               q6isp::wire::uLensShadingConfiguration* out) override;
  void GetLSConfigsFromProfiles(q6isp::wire::sLensShadingMeta* meta) override;
  /// Writes the profile's table into `table` (the area at the configuration's device address).
  void GetLSParamsFromProfile(Profile* profile, q6isp::wire::uLensShadingConfiguration* config,
                              std::byte* table) override;

  uint16_t ResampledSpacingX() const { return resampledSpacingX; }
  uint16_t ResampledSpacingY() const { return resampledSpacingY; }
  std::span<const std::byte> FullImageTable() const { return fullImageTable; }

 private:
  /// d = largest maxChannelGain x 1.1, truncated; v -> ((v << 13) + d / 2) / d.
  static uint32_t Normaliser(const Calibration& config);
  static uint16_t NormaliseGain(uint32_t value, uint32_t d);
};
