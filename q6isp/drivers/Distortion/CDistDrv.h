// The lens distortion and relative geometry of one pair of camera modules (lens 0 the source,
// lens 1 the destination) from their calibration records: the radial correction tables of the
// back end's distortion correction and the depth front end, each lens's optical and distortion
// centres corrected for gravity sag and the stabiliser's lens offset, the extrinsic matrix between
// the modules, and the crop window that makes the second camera's view match the first. Data
// arrives in any order; the state word records what is known and each operation does what its
// inputs allow. The capture wrapper's task and algorithm control's task both call it: a lock of
// its own guards every operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CObject.h"
#include "vrn/os/owned.h"

struct _sVector3d {
  float x, y, z;
};

/// A stabiliser lens offset, µm.
struct sCenterCorrection {
  float x, y;
};

/// `eLensPair`.
enum eLensPair : uint32_t { kLensPairTeleWide = 0, kLensPairWideSWide = 1, kLensPairCount = 2 };
/// `eDistLens`; 2 is taken as 1 where an operation accepts it.
enum eDistLens : uint32_t { kDistLensSource = 0, kDistLensDestination = 1 };

inline constexpr uint32_t kGDCTableEntries = 256;

/// One lens's static data, copied whole to its readers.
struct sDistStatic {
  float pixelSize;  ///< mm.
  uint32_t extrinsicValid;
  double extrinsic[3][4];  ///< [R | t]; lens 0 holds [I | 0].
  float focalLengthPx;     ///< efl / pixel size.
  q6isp::sDistortionCalData calibration;
};

/// One lens's parameters ("src" or "dst"), copied whole by `GetDistortionParams`.
struct sDistortion {
  static constexpr uint32_t kVersion = 0x105;

  uint32_t version;
  char name[4];
  uint32_t sensorWidth, sensorHeight;
  float sensorToImageScale;  ///< Lens 1's sensor width / image width.
  float focusTerm;           ///< Scaled focus position / pixel size / 256000.
  float pixelSize;           ///< mm.
  float opticalCenterX, opticalCenterY;
  float distortionCenterX, distortionCenterY;
  float adjOpticalCenterX, adjOpticalCenterY;      ///< With the stabiliser's offset.
  float unadjOpticalCenterX, unadjOpticalCenterY;  ///< Sag-corrected, without it.
  float adjDistortionCenterX, adjDistortionCenterY;
  float sagShiftX, sagShiftY;  ///< Pixels.
  float gravity[3];
  q6isp::wire::sBTRect rect;  ///< "src": the last destination region; "dst": the last crop.
  int16_t principalOffsetX, principalOffsetY;  ///< Added to the crop window.
  float offsetX, offsetY;                      ///< From `UpdatePrincipalOffsetAndPFLScale`.
  float focalLengthScale;
  float radius;  ///< Normalisation radius, mm.
  int32_t scaledFocusPosition;
  uint32_t frameTag;
  float scaledFocalLengthPx;
};

/// What `CDistMultiDrv::GetDistortionParams` hands out.
struct sDistortionParams {
  uint32_t version;
  uint32_t sensorWidth, sensorHeight;
  uint32_t unchanged;
  float sensorToImageScale;
  float opticalCenterX, opticalCenterY;
  float distortionCenterX, distortionCenterY;
  float adjOpticalCenterX, adjOpticalCenterY;
  float adjDistortionCenterX, adjDistortionCenterY;
  float focusTerm;
  int32_t scaledFocusPosition;
};
static_assert(sizeof(sDistortionParams) == 60);

/// A camera of the plane homography.
struct sHomographyParams {
  int32_t focalLength;  ///< Pixels.
  float principalPoint[2];
  float rotation[9];
  float translation[3];
};

class CDistDrv : public CObject {
 public:
  /// With `ownCopies` the driver keeps copies of the records it is given.
  CDistDrv(const char* name, CObject* parent, eLensPair pair, bool ownCopies);
  ~CDistDrv() override;

  void Reset();
  void SetCalibrationData(uint32_t lens, const q6isp::sDistortionCalData* record,
                          const q6isp::sExtBaseCalData* extrinsic);
  void SetSensorSize(uint32_t lens, uint16_t width, uint16_t height);
  void SetImageSize(uint32_t lens, uint16_t width, uint16_t height);
  void CenterXYAdjust(const sCenterCorrection* lens0, const sCenterCorrection* lens1,
                      const _sVector3d* gravity);
  [[nodiscard]] int GetGDCMemTable(int16_t* table, uint32_t lens, int32_t focusPosition,
                                   int32_t* cornerRadius, bool adjustedCenter);
  [[nodiscard]] bool NewStaticGDCTable(uint32_t lens);
  [[nodiscard]] int GetStaticGDCMemTable(int16_t* table, uint32_t lens, int32_t* cornerRadius);
  void StaticGDCTableDone(uint32_t lens);
  void GetCropWindow(q6isp::wire::sBTRect* crop, q6isp::wire::sBTRect* region, int32_t focus1,
                     int32_t focus0, const q6isp::wire::sBTRect* zoom, float focalOverride);
  [[nodiscard]] int GetDistortionStatic(uint32_t lens, sDistStatic* out);
  [[nodiscard]] int GetDistortionParams(uint32_t lens, sDistortion* out);
  void UpdatePrincipalOffsetAndPFLScale(float offsetX, float offsetY, float scale, uint16_t tag);
  void DbgFixedCropWindow(uint32_t position, uint32_t size);
  /// The static conversion of one record; each output may be null.
  void InitalizeDistortionData(const q6isp::sDistortionCalData* record, sDistStatic* outStatic,
                               sDistortion* outParams, int32_t* outFocus, float* outPixelSize,
                               uint32_t lens);

  uint64_t SpecialFn(uint64_t function, uint64_t a1, uint64_t a2, uint64_t a3) override;
  int Info() const override;

  static constexpr uint32_t kNoLens = 0x7FFFFFFF;

 private:
  // The steps, one file a concern: records and queries (CDistDrv.cpp), sizes and centres
  // (dist_geometry.cpp), correction tables (dist_tables.cpp), gravity sag (dist_posture.cpp),
  // crop window and homographies (dist_crop.cpp).
  void TakeExtrinsic(uint32_t lens, const q6isp::sExtBaseCalData& extrinsic);
  void CalcExtrinsicMatrix(const double translation[3], const double angles[3]);
  void UpdateMiscStaticData(uint32_t lens);
  void UpdateOutputSize(float aspect);
  void DefaultOutputWindow();
  void SetRadialSamples(float halfDiagonal);
  void ComputeStaticTablesWhenReady();
  void PostureCorrection(uint32_t lens, float out[2], const _sVector3d& gravity) const;
  void unshifted_pc(uint32_t lens, const _sVector3d& gravity, float out[2]) const;
  void AdjustLensCentre(uint32_t lens, const sCenterCorrection* correction);
  void InverseCoefficients(uint32_t lens, float z, float c[8]) const;
  void TableFor(int16_t* table, uint32_t lens, int32_t focusPosition, int32_t* cornerRadius,
                bool adjustedCenter);
  void CalcDstROINew2(q6isp::wire::sBTRect* crop, q6isp::wire::sBTRect* region, float depth1,
                      float depth2, float centre[2]);
  void ApplyHomgraphyBetweenCams(float depth, float direction[3], const float point[2],
                                 float focalOverride, float out[2]);
  void AdjustCropForZoom(q6isp::wire::sBTRect* crop, q6isp::wire::sBTRect* region,
                         const q6isp::wire::sBTRect& zoom, float cx, float cy) const;
  void BuildPairOneRadiusTables();
  void SelfCheck();
  bool HasBits(uint16_t bits) const { return (state_ & bits) == bits; }

 public:
  // Shared with the depth engine's rear calibration and the self-check.
  static void CalcHomographyNew(const sHomographyParams& source,
                                const sHomographyParams& destination, float depth, float out[9]);
  static void Distort(const float* point, uint32_t n, const float* idealRadius,
                      const float* distortedRadius, float focal, const float tilt[2],
                      float maxRadius, bool apply, bool inverse, float* out);

 private:
  eLensPair pair_;
  bool ownCopies_;
  q6isp::sDistortionCalData* ownRecord_[2] = {};
  const q6isp::sDistortionCalData* record_[2] = {};
  sDistStatic static_[2] = {};
  sDistortion params_[2] = {};
  uint32_t extrinsicVersion_ = 0;
  uint8_t posture_ = 0;
  double translation_[3] = {}, angles_[3] = {};
  float rotation_[9] = {}, translationF_[3] = {};
  uint16_t sensorWidth_[2] = {}, sensorHeight_[2] = {};
  uint16_t imageWidth_ = 0, imageHeight_ = 0;  ///< The output's (lens 0).
  uint16_t processedWidth_ = 0;                ///< The processed image's (lens 1).
  uint16_t outputWindow_[4] = {};              ///< Destination width, height; source width, height.
  uint16_t fixedCrop_[4] = {};                 ///< x, y, width, height; size 0: off.
  bool cropDeNoise_ = true;
  float lastCropTop_ = 0.0f;
  int32_t staticFocus_[2] = {};
  int16_t staticTable_[2][kGDCTableEntries] = {};
  int32_t staticCorner_[2] = {};  ///< 0: not computed.
  std::byte* work_ = nullptr;     ///< 12,288 bytes from the framework heap.
  /// This instance's radial sample table, pixels: every driver has its own, as its image size.
  float sample_[kGDCTableEntries] = {};
  bool pairOneTablesBuilt_ = false;
  float idealRadius_[2][kGDCTableEntries] = {}, distortedRadius_[2][kGDCTableEntries] = {};
  uint16_t state_ = 0;
  /// The capture wrapper's task and algorithm control's both call in; operations nest.
  mutable os::OwnedMutex lock_;
};
