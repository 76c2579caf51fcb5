// The distortion data of up to four camera modules that stream together: one calibration slot per
// camera, one lens distortion driver per lens pair that the capture wrapper declares, and every
// per-camera operation routed to the pairs that contain the camera, with its lens index there.
// One instance, `ms_distMultiDrv`, made by the multi-camera capture wrapper. Cameras are 0 to 3 and
// pairs 0 and 1; anything else is refused without touching the slots.
#pragma once

#include <cstdint>

#include "q6isp/drivers/Distortion/CDistDrv.h"

/// `eDistMultiDrvCam`.
enum eDistMultiDrvCam : uint32_t {
  kDistCamWide = 0,
  kDistCamTele = 1,
  kDistCamSwide = 2,
  kDistCamDepth = 3,
  kDistCamCount = 4,
};

class CDistMultiDrv : public CObject {
 public:
  static constexpr uint32_t kNone = 0x7FFFFFFF;

  /// Clears the slots and puts the placeholder "FakePair" in pair 0's place.
  CDistMultiDrv(const char* name, CObject* parent);
  ~CDistMultiDrv() override;

  void AddLensPair(uint32_t pair);
  int SetCalibrationData(uint32_t camera, const q6isp::sDistortionCalData* record,
                         const q6isp::sExtBaseCalData* extrinsic);
  int SetCalibrationData(uint32_t pair, uint32_t camera, const q6isp::sDistortionCalData* record,
                         const q6isp::sExtBaseCalData* extrinsic);
  int SetSensorSize(uint32_t camera, uint16_t width, uint16_t height);
  int SetImageSize(uint32_t camera, uint16_t width, uint16_t height);
  int CenterXYAdjust(uint32_t camera, const sCenterCorrection* correction,
                     const _sVector3d* gravity);
  int GetDistortionParams(uint32_t pair, uint32_t lens, sDistortionParams* out);
  /// kNone for a channel without a camera.
  static uint32_t ChannelToDistCamIdx(unsigned long channel);
  uint32_t GetFirstPairByCamLensType(uint32_t camera, uint32_t lens, bool require);
  /// The pair's driver, or null.
  CDistDrv* Pair(uint32_t pair) const { return pair < kLensPairCount ? pairs_[pair] : nullptr; }

  uint64_t SpecialFn(uint64_t p, uint64_t a1, uint64_t a2, uint64_t pair) override;
  int Info() const override;

  static inline CDistMultiDrv* ms_distMultiDrv = nullptr;

  // --- Static distortion lookup by camera (q6isp/drivers/LensCtrlDrv/Aps/distortion_lookup.cpp).
  /// The camera's own calibration slot (cameras 0 to 3).
  const q6isp::sDistortionCalData* CameraCalibration(uint32_t camera) const {
    return camera < kDistCamCount ? &slots_[camera] : nullptr;
  }

 private:
  /// Where a camera lies in the pairs: its lens index in each, or kNone.
  struct Route {
    uint32_t lensInPair[kLensPairCount];
  };
  static constexpr Route RouteOf(uint32_t camera);
  void Feed(uint32_t pair, uint32_t camera, const q6isp::sExtBaseCalData* extrinsic);
  /// Calls `call`(driver, lens index) for each present pair holding the camera; false for none.
  template <typename Call>
  bool ForEachPairOf(uint32_t camera, Call call);
  bool HasRecord(uint32_t camera) const { return slots_[camera].version != 0; }

  CDistDrv* pairs_[kLensPairCount] = {};
  q6isp::sDistortionCalData slots_[kDistCamCount];  ///< Version 0: empty.
  sDistortion params_{};  ///< The parameter block that `GetDistortionParams` fills.
  uint32_t pairCount_ = 0;
};
