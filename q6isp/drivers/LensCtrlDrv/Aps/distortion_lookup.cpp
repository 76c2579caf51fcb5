// The static distortion lookup by camera. Its texts are algorithm control's and go out only when
// the multi-driver's debug level is 10 or more.
#include "q6isp/drivers/LensCtrlDrv/Aps/distortion_lookup.h"

#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "CAlgoControlQ8";

/// The first instantiated pair holding the camera, a destination lens preferred; `lens` gets the
/// lens type the pair was found by.
uint32_t PairOf(CDistMultiDrv* multi, eDistMultiDrvCam camera, uint32_t* lens) {
  *lens = kDistLensDestination;
  uint32_t pair = multi->GetFirstPairByCamLensType(camera, kDistLensDestination, true);
  if (pair == CDistMultiDrv::kNone) {
    *lens = kDistLensSource;
    pair = multi->GetFirstPairByCamLensType(camera, kDistLensSource, true);
  }
  return pair;
}

/// A driver to convert the camera's own record with: before any pair is added the placeholder
/// holds pair 0's position, afterwards an added pair does.
CDistDrv* Converter(const CDistMultiDrv* multi) {
  return multi->Pair(0) != nullptr ? multi->Pair(0) : multi->Pair(1);
}

}  // namespace

uint32_t GetDistortionStaticByCam(CDistMultiDrv* multi, eDistMultiDrvCam camera,
                                  sDistStatic* result) {
  const int level = multi->DbgLevelGet();
  if (camera > kDistCamDepth || result == nullptr) {
    VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError, "%s: %s: Invalid param cam %u data %p",
               multi->NameGet(), "GetDistortionStaticByCam", static_cast<unsigned>(camera),
               static_cast<void*>(result));
    return 1;
  }
  result->extrinsicValid = 0;
  uint32_t lens;
  const uint32_t pair = PairOf(multi, camera, &lens);
  if (pair == CDistMultiDrv::kNone) {
    CDistDrv* converter = Converter(multi);
    if (converter != nullptr) {
      converter->InitalizeDistortionData(multi->CameraCalibration(camera), result, nullptr, nullptr,
                                         nullptr, kDistLensSource);
    }
    return 0;
  }
  const uint32_t status =
      static_cast<uint32_t>(multi->Pair(pair)->GetDistortionStatic(lens, result));
  if (status != 0) {
    VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError, "Get param failed");
  }
  return status;
}
