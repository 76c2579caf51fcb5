// Adaptive lens shading, first generation: plane 2 of a profile (host channel 1) follows the
// scene's colour temperature. For each of four reference CCTs a radial polynomial of the distance
// from the image centre gives a gain; plane 2 times each gain forms four reference planes, and the
// adapted plane 2 is the interpolation in CCT between the two references around the current CCT.
// The CCT comes from outside; this engine clamps it, narrows the range in bright light and smooths
// it over frames. It is also the base of the second generation, whose operations do nothing here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"
#include "q6isp/drivers/Algorithm/lens_shading_records.h"

class CAdaptiveLS {
 public:
  using Profile = q6isp::wire::sLensShadingProfile;
  static constexpr size_t kReferences = 4;
  static constexpr size_t kCoefficients = 4;
  static constexpr size_t kRows = q6isp::wire::kLSCMaxRows;
  static constexpr size_t kCols = q6isp::wire::kLSCMaxCols;

  CAdaptiveLS();
  virtual ~CAdaptiveLS();

  virtual void getALS2state(q6isp::wire::sALS2state* state);
  virtual void SetCameraChannel(uint32_t channel, uint16_t calibWidth, uint16_t calibHeight,
                                uint16_t spacingX, uint16_t spacingY, uint16_t cols, uint16_t rows);
  virtual int prepareThumbnailGainMaps(uint16_t width, uint16_t height, uint16_t cellWidth,
                                       uint16_t cellHeight, uint8_t hShift, uint8_t vShift,
                                       uint32_t fullWidth, uint32_t fullHeight);
  virtual void ApplyALS2(uint32_t x, uint32_t y, int16_t forced, Profile* adjusted,
                         const float* redRatios, const float* blueRatios, const uint8_t* redMask,
                         const uint8_t* blueMask, bool raw, bool clampBelow);
  virtual void ApplyALS2BaseProfile(int16_t forced, Profile* base, bool raw, bool clampBelow,
                                    bool halfColumns);
  /// False when the set is refused.
  virtual bool ProfileSet(const q6isp::wire::sCIspCmdChAls2ProfileSet* profiles);
  virtual void getInvThumbMap();
  virtual void ALSFastmodeEnable(bool enable);

  void SetEnable(bool enable, eCIspALSMethod method);
  void GetEnable(bool* out) const { *out = enabled; }
  bool IsEnabled() const { return enabled; }
  void SetALSManualCCT(unsigned int valid, unsigned int cct);
  void SetCCTLimits(unsigned int lower, unsigned int upper);
  void SetALSCOperationMode(eALSCOpMode mode) { operationMode = mode; }
  void SetCCTFilter(eALSCCCTFilter filter) { cctFilter = filter; }
  void SetCCTDeltaThres(unsigned int threshold) { deadBand = threshold; }
  void SetCCTConvSpeed(unsigned int a, unsigned int b);
  /// At most four CCTs are copied.
  void SetCCTTableForALS(unsigned char count, const unsigned int* ccts);
  /// False, changing nothing, for an index of 4 or more; at most four coefficients are kept.
  bool SetALSPolynomialTable(unsigned char index, unsigned char count, unsigned int cct,
                             const long long* coefficients);
  bool GetALSPolynomialTable(unsigned char index, unsigned char* count, unsigned int* cct,
                             long long* coefficients) const;
  void EnableHalfALSC(bool half);
  void SuspendALSUpdates(bool suspend);
  void SetParamsFullImage(unsigned int width, unsigned int height);
  void SetParamsCroppedImage(const sLSParamsCropped* crop, const Profile* profile);
  /// 1 when the CCT was updated.
  int UpdateT(const sLsConfigMeta* inputs, unsigned int* cct);
  void UpdateALS(unsigned int cct, Profile* profile);

  eCIspALSMethod MethodGet() const { return method; }
  bool FastModeGet() const { return fastMode; }
  bool SuspendedGet() const { return suspended; }
  uint32_t CurrentCCTGet() const { return currentCCT; }
  const std::array<uint32_t, kReferences>& ReferenceCCTs() const { return referenceCCT; }

 protected:
  void GenerateDistanceMap();
  void GenerateReferenceALSCTables(const Profile& profile);
  void UseAllCCTsForALSC(uint32_t cct, Profile* profile);
  void UseSpecifiedCCTsForALSC(uint32_t cct, Profile* profile);
  void InterpolatePlane(size_t lo, size_t hi, uint32_t cct, size_t columnEnd, Profile* profile);
  void CopyReference(size_t reference, size_t columnBegin, size_t columnEnd, Profile* profile);

  CInterpolation* interpolation;
  bool enabled = false;
  eALSCOpMode operationMode = kALSCAllCCTs;
  eALSCCCTFilter cctFilter = kCCTFilterNone;
  uint32_t deadBand = 0;
  uint32_t speed = 255;
  uint32_t speedDenominator = 255;
  uint32_t halfWidth = 0;
  uint32_t halfHeight = 0;
  uint32_t gridOriginX = 0;
  uint32_t gridOriginY = 0;
  uint32_t gridRows = 0;
  uint32_t gridCols = 0;
  uint32_t gridSpacingX = 0;
  uint32_t gridSpacingY = 0;
  std::array<uint32_t, kReferences> referenceCCT{2000, 4000, 6000, 8000};
  std::array<std::array<int64_t, kCoefficients>, kReferences> polynomial;
  std::array<std::array<uint16_t, kRows * kCols>, kReferences> referencePlane{};
  std::array<int32_t, kRows * kCols> distanceMap{};
  bool forceFlag = false;
  bool lastFrameAllowed = false;
  uint32_t currentCCT = 4000;
  uint32_t cctInputValid = 0;
  uint32_t cctInput = 4000;
  uint8_t coefficientCount = 4;
  uint8_t halfMode = 0;
  uint32_t cctLowerLimit = 0;
  uint32_t cctUpperLimit = 0;
  bool suspended = false;
  eCIspALSMethod method = kALSMethodPolynomial;
  bool fastMode = false;
};
