// Lens-shading profile generation: the host's calibration grid of per-channel gains over the full
// sensor image becomes a profile for the current crop (four planes of 16-bit gains on the grid
// mapped to the crop), with a luminance-correction strength blended in, optionally normalised to
// a peak, and the six colour-ratio minima that the adaptive stages use. A flash form blends the
// gains toward ambient x flash; a normalisation stage splits the adjusted profile into colour-only
// gains and a per-cell luminance map. The engine keeps the last base and adjusted profiles so that
// the filter can reuse them. The front-end table operations are the hardware generation's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/Algorithm/lens_shading_records.h"

class CLensShading {
 public:
  using Profile = q6isp::wire::sLensShadingProfile;
  using Calibration = q6isp::LscCalibration;
  static constexpr size_t kTableElements = q6isp::wire::kLSCHardwareTableSize / 2;  // 18432
  static constexpr uint16_t kUnityGain = 8192;

  /// The four channel tables ordered for a first-pixel type: element offsets into the table area.
  struct sLSCoeffs {
    std::array<size_t, 4> table;
  };
  /// Where a profile's gains come from: the host table area or the resampled tables.
  struct GainSource;

  CLensShading();
  virtual ~CLensShading() = default;

  virtual void SetLSParamFullImage(const Calibration& config, bool normalise) = 0;
  virtual void GenerateLSParamFESCroppedImage(const Calibration& config,
                                              const sLSParamsCropped& crop, bool normalise) = 0;
  virtual void GenerateLSParamFESCroppedImage_flash(const Calibration& flash,
                                                    const sLSParamsCropped& crop,
                                                    bool normalise) = 0;
  virtual void GetLSParamsCroppedImage(const Calibration& config, const sLSParamsCropped& crop,
                                       bool unused,
                                       q6isp::wire::uLensShadingConfiguration* out) = 0;
  virtual void GetLSConfigsFromProfiles(q6isp::wire::sLensShadingMeta* meta) = 0;
  virtual void GetLSParamsFromProfile(Profile* profile,
                                      q6isp::wire::uLensShadingConfiguration* config,
                                      std::byte* table) = 0;

  void FlashLSCEnable(bool enable) { flashEnable = enable; }
  bool FlashEnabled() const { return flashEnable; }
  /// A type above 3 leaves `coeffs` untouched.
  static void GetOrderedCoeffs(eFEFirstPixelType type, const Calibration& config,
                               sLSCoeffs* coeffs);

  void GenerateLSProfile(const Calibration& config, const sLSParamsCropped& crop, bool normalise,
                         float scale, uint16_t strength, bool halfColumnsAllowed,
                         Profile* profile) const;
  void GenerateLSProfile_flash(const Calibration& config, const Calibration& flash,
                               const sLSParamsCropped& crop, bool normalise, float scale,
                               uint16_t strength, bool flashActive, uint16_t flashWeight,
                               bool halfColumnsAllowed, Profile* profile);
  static void NormalizeAdjustedProfile(Profile* profile, bool perCell, eLSNormSelect select,
                                       bool normalized, q6isp::wire::Le<uint16_t>* normMap,
                                       eLSCNormalizationType* type);

  void SetBaseProfile(const Profile* profile);
  void GetBaseProfile(Profile* profile) const;
  void SetAdjustedProfile(const Profile* profile);
  void GetAdjustedProfile(Profile* profile) const;
  /// A whole copy whose plane pointers name the destination's own planes.
  static void CopyProfile(const Profile& from, Profile& to);

 protected:
  struct Geometry;
  Geometry ProfileGeometry(const Calibration& config, const sLSParamsCropped& crop,
                           bool halfColumnsAllowed, Profile* profile) const;
  struct FlashBlend;
  /// One grid row of every plane, strength and (with `blend`) flash applied; its largest gain.
  static uint32_t GenerateLSProfileRow(const Geometry& geometry, size_t row, uint32_t strength,
                                       const FlashBlend* blend, Profile* profile);
  static void UpdateLSColorRatioMinima(Profile* profile, const Geometry& geometry);
  static void Normalise(Profile* profile, uint32_t peak, bool normalise);

  bool flashEnable = true;
  std::array<std::byte, q6isp::wire::kLSCHardwareTableSize> fullImageTable{};
  std::array<std::byte, q6isp::wire::kLSCHardwareTableSize> fullImageTableCopy{};
  Profile storedBase{};
  Profile storedAdjusted{};
  std::array<uint16_t, kTableElements> resampledTables{};
  std::array<uint16_t, q6isp::wire::kLSCMaxCells> resampledFlash{};
  uint16_t resampledSpacingX = 0;
  uint16_t resampledSpacingY = 0;
  uint16_t fullImageCols = 0;
  uint16_t fullImageRows = 0;
};
