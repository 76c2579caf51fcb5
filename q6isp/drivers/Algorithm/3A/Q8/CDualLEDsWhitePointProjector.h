// The white point of a flash made of two LEDs of different colour. The flash's white point is an
// ellipse in CIE 1931 (x, y) whose centre, axes and orientation are polynomials in the mix of the
// two LEDs; the ambient white point is projected onto it, and gains and colour matrix are drawn
// toward the flash as far as the flash dominates the frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace q6isp {

/// The flash hardware of a frame, as the capture line reports it.
enum eFlashLEDType : uint32_t {
  kFlashLEDClassic = 0,
  kFlashLEDDeepRed = 2,
  kFlashLEDG37DualFlash = 3,
  kFlashLEDDisplay = 6,
  kFlashLEDW812 = 7,
};

/// A three-knot curve: (x, y) pairs, piecewise linear, clamped to [0, 1].
struct sDualLEDsCurve {
  float knot[3][2];
};

/// The model of one flash: 108 floats and two flags.
struct sDualLEDsWhitePointProjectionConfig {
  float cameraToXYZ[9];          ///< Applied to (1/gR, 1, 1/gB), row-major.
  float xyzToCamera[9];          ///< Rows R, G, B.
  float ccmTerm[6][5];           ///< k0 + k1/x + k2 x + k3/y + k4 y.
  float polynomial[6][6];        ///< xL, yL, a, b, cos, sin in the mix; fifth power first.
  sDualLEDsCurve ratioCurve;     ///< A: over the flash ratio.
  sDualLEDsCurve distanceCurve;  ///< B: over the squared chromaticity distance.
  sDualLEDsCurve exponentCurve;  ///< C: over the flash ratio.
  sDualLEDsCurve mixCurve;
  uint8_t ratioLimit;
  uint8_t ccmBlend;
  uint8_t unused[2];
};
static_assert(sizeof(sDualLEDsWhitePointProjectionConfig) == 436 &&
              offsetof(sDualLEDsWhitePointProjectionConfig, ratioLimit) == 432);

/// The two LEDs' calibration ratios of one camera module.
struct sPerModuleLEDCalibData {
  uint8_t reserved0;
  uint8_t valid;
  uint8_t reserved2[2];
  float a;
  float b;
  float c;
  float d;
};
static_assert(sizeof(sPerModuleLEDCalibData) == 20 && offsetof(sPerModuleLEDCalibData, a) == 4);

/// The host's form of a flash model: values in 1/65536, curves in 1/16384.
struct sAWBFlashProjectionConfigEntry {
  struct Curve {
    uint8_t count;  ///< Only the first min(count, 3) knots are taken.
    uint8_t pad;
    int16_t x[6];
    int16_t y[6];
  };
  int32_t value[84];  ///< M, N, the matrix terms, then the polynomials coefficient by coefficient.
  Curve curve[4];     ///< A, B, C, mix.
  uint8_t flag[2];    ///< Ratio limit, matrix blend.
};
static_assert(sizeof(sAWBFlashProjectionConfigEntry) == 444);

extern const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigClassic;
extern const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigDeepRed;
extern const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigG37DualFlash;
extern const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigDisplay;
extern const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigW812;

class CDualLEDsWhitePointProjector {
 public:
  /// What WhitePointProject gives back.
  struct Projection {
    float gainR;  ///< Blended gains, in and out.
    float gainB;
    float projectedGainR;  ///< The gains of the point on the flash ellipse.
    float projectedGainB;
    float strength;
  };

  CDualLEDsWhitePointProjector();
  virtual ~CDualLEDsWhitePointProjector() = default;

  /// Picks the model for `type` and evaluates it at the mix `f2`; `config` serves types 9-11.
  void ParamInit(float f1, float f2, eFlashLEDType type, const sPerModuleLEDCalibData& cal,
                 const sDualLEDsWhitePointProjectionConfig& config);
  /// Projects the ambient gains (gR, gB) with the flash counts u1-u6; blends `ccm` in place.
  void WhitePointProject(uint32_t u1, uint32_t u2, uint32_t u3, uint32_t u4, uint32_t u5,
                         uint32_t u6, Projection& io, float ccm[9]) const;

  const sDualLEDsWhitePointProjectionConfig& Config() const { return *config_; }
  float LedX() const { return xL_; }
  float LedY() const { return yL_; }
  float AxisA() const { return a_; }
  float AxisB() const { return b_; }

 private:
  const sDualLEDsWhitePointProjectionConfig* config_;
  float xL_ = 0;
  float yL_ = 0;
  float a_ = 0;
  float b_ = 0;
  float c_ = 1;
  float s_ = 0;
  float f2_ = 0;
  float f1_ = 0;
};

}  // namespace q6isp
