// The multi-camera distortion driver: one calibration slot a camera, a lens distortion driver a
// declared pair, and the routing of each camera's operations to the pairs that hold it.
#include "q6isp/drivers/Distortion/CDistMultiDrv.h"

#include <cstring>

namespace {

// Routes settings addressed to a camera to the `CDistDrv` of each created pair that contains it,
// translating the camera number into its lens index there through `kLensPairs`. Calibration
// records are first copied into `slots_`, so a record may arrive before its pair; `AddLensPair`
// hands over what the slots hold. Extrinsics, sizes and centre corrections are passed straight on
// and not stored here, so the pair has to exist when they arrive. Setters return 0 when the call
// was accepted and 1 when it was refused.
constexpr char kLogSource[] = "q6isp/drivers/Distortion/CDistMultiDrv";

// Indexed by `eDistMultiDrvCam`, so the order has to follow that enum. The names serve the log
// lines.
constexpr const char* kCameraNames[kDistCamCount] = {"Wide", "Tele", "Swide", "Depth"};

/// The cameras of each pair: lens 0 the source, lens 1 the destination.
struct LensPairRow {
  const char* name;
  eDistMultiDrvCam lens[2];
};
// Indexed by `eLensPair`. Wide is in both rows, as destination of the first and source of the
// second, while Depth is in neither; routing, feeding and pair lookup all follow from this table.
constexpr LensPairRow kLensPairs[kLensPairCount] = {
    {"TeleWide", {kDistCamTele, kDistCamWide}},
    {"WideSWide", {kDistCamWide, kDistCamSwide}},
};

/// Channel → camera; kNone where a channel has none.
constexpr uint32_t kChannelCameras[] = {kDistCamWide,         kDistCamTele,  CDistMultiDrv::kNone,
                                        CDistMultiDrv::kNone, kDistCamSwide, kDistCamDepth};

}  // namespace

// Starts from "in no pair" and fills in what the table holds. Wide gives {1, 0}, Tele {0, kNone},
// Swide {kNone, 1} and Depth {kNone, kNone}. It looks at the table alone, so callers still have to
// check that the pair's driver exists.
constexpr CDistMultiDrv::Route CDistMultiDrv::RouteOf(uint32_t camera) {
  Route route{{kNone, kNone}};
  for (uint32_t pair = 0; pair < kLensPairCount; ++pair) {
    for (uint32_t lens = 0; lens < 2; ++lens) {
      if (kLensPairs[pair].lens[lens] == camera) route.lensInPair[pair] = lens;
    }
  }
  return route;
}

CDistMultiDrv::CDistMultiDrv(const char* name, CObject* parent) : CObject(name, parent) {
  // `slots_` has no initialiser of its own, and `HasRecord` reads version 0 as empty, so the slots
  // must be zeroed before anything is fed.
  std::memset(static_cast<void*>(slots_), 0, sizeof slots_);
  pairs_[kLensPairTeleWide] = new CDistDrv("FakePair", this, kLensPairTeleWide, false);
}

CDistMultiDrv::~CDistMultiDrv() {
  // The global pointer is cleared only when it refers to this instance, so destroying another one
  // leaves it in place.
  if (ms_distMultiDrv == this) ms_distMultiDrv = nullptr;
  for (CDistDrv*& pair : pairs_) {
    delete pair;
    pair = nullptr;
  }
}

// Adding a pair that already exists changes nothing, and its records are not fed again. The
// placeholder has to go before the null test below: otherwise a first call for pair 0 would find
// it there and return without creating the real driver. A pointer that `Pair(0)` gave out before
// the first declaration is therefore dead afterwards.
void CDistMultiDrv::AddLensPair(uint32_t pair) {
  if (pair >= kLensPairCount) return;
  if (pairCount_ == 0) {
    // The placeholder goes with the first pair that is declared.
    delete pairs_[kLensPairTeleWide];
    pairs_[kLensPairTeleWide] = nullptr;
  }
  if (pairs_[pair] != nullptr) return;
  ++pairCount_;
  pairs_[pair] =
      new CDistDrv(NameAppend(kLensPairs[pair].name), this, static_cast<eLensPair>(pair), false);
  // Replays records that came before the pair. The extrinsic argument is null because none is kept
  // here, so it has to be supplied after this call. A missing record is logged, but the pair stays
  // and can be fed later.
  for (uint32_t lens = 0; lens < 2; ++lens) {
    const uint32_t camera = kLensPairs[pair].lens[lens];
    if (HasRecord(camera)) {
      pairs_[pair]->SetCalibrationData(lens, &slots_[camera], nullptr);
    } else {
      VRN_ERROR("%s: %s: %s lens %s type %u missing dist cal", NameGet(), __func__,
                kLensPairs[pair].name, kCameraNames[camera], static_cast<unsigned>(lens));
    }
  }
}

// The caller must have checked that the pair exists and holds the camera. With an empty slot the
// driver gets no record and `kNone` as lens, which equals `CDistDrv::kNoLens`, but the extrinsic
// is still passed on. With a filled slot the stored record goes along even if this call brought
// only an extrinsic.
void CDistMultiDrv::Feed(uint32_t pair, uint32_t camera, const q6isp::sExtBaseCalData* extrinsic) {
  const uint32_t lens = HasRecord(camera) ? RouteOf(camera).lensInPair[pair] : kNone;
  pairs_[pair]->SetCalibrationData(lens, HasRecord(camera) ? &slots_[camera] : nullptr, extrinsic);
}

int CDistMultiDrv::SetCalibrationData(uint32_t camera, const q6isp::sDistortionCalData* record,
                                      const q6isp::sExtBaseCalData* extrinsic) {
  if (camera >= kDistCamCount) return 1;
  // A null record leaves the slot as it was, so an extrinsic can be sent alone. Depth gets its
  // record stored here and the call returns 0, although no pair is fed; `CameraCalibration` can
  // still read it.
  if (record != nullptr) std::memcpy(static_cast<void*>(&slots_[camera]), record, sizeof *record);
  const Route route = RouteOf(camera);
  for (uint32_t pair = 0; pair < kLensPairCount; ++pair) {
    if (pairs_[pair] != nullptr && route.lensInPair[pair] != kNone) Feed(pair, camera, extrinsic);
  }
  return 0;
}

int CDistMultiDrv::SetCalibrationData(uint32_t pair, uint32_t camera,
                                      const q6isp::sDistortionCalData* record,
                                      const q6isp::sExtBaseCalData* extrinsic) {
  if (camera >= kDistCamCount || pair >= kLensPairCount) return 1;
  // The record is stored before the pair is checked. A call refused with 1 for an absent pair has
  // still updated the slot, and a later `AddLensPair` will pick it up.
  if (record != nullptr) std::memcpy(static_cast<void*>(&slots_[camera]), record, sizeof *record);
  if (pairs_[pair] == nullptr) {
    VRN_ERROR("%s: %s: Pair %u %s not instantiated Lens %s", NameGet(), __func__,
              static_cast<unsigned>(pair), kLensPairs[pair].name, kCameraNames[camera]);
    return 1;
  }
  if (RouteOf(camera).lensInPair[pair] == kNone) {
    VRN_ERROR("%s: %s: Lens %s not in pair %s", NameGet(), __func__, kCameraNames[camera],
              kLensPairs[pair].name);
    return 1;
  }
  Feed(pair, camera, extrinsic);
  return 0;
}

// `call` gets the lens index that applies in that pair, so for Wide it may run twice, with 1 and
// then 0. Pairs not created yet are skipped; if none is left the result is false, which the
// callers log and turn into 1.
template <typename Call>
bool CDistMultiDrv::ForEachPairOf(uint32_t camera, Call call) {
  const Route route = RouteOf(camera);
  bool taken = false;
  for (uint32_t pair = 0; pair < kLensPairCount; ++pair) {
    if (pairs_[pair] == nullptr || route.lensInPair[pair] == kNone) continue;
    call(*pairs_[pair], route.lensInPair[pair]);
    taken = true;
  }
  return taken;
}

int CDistMultiDrv::SetSensorSize(uint32_t camera, uint16_t width, uint16_t height) {
  // The range check also protects the `kCameraNames` lookup in the error message below.
  if (camera >= kDistCamCount) return 1;
  if (ForEachPairOf(camera,
                    [&](CDistDrv& d, uint32_t lens) { d.SetSensorSize(lens, width, height); })) {
    return 0;
  }
  VRN_ERROR("%s: %s: Lens %s not in a pair", NameGet(), __func__, kCameraNames[camera]);
  return 1;
}

int CDistMultiDrv::SetImageSize(uint32_t camera, uint16_t width, uint16_t height) {
  if (camera >= kDistCamCount) return 1;
  if (ForEachPairOf(camera,
                    [&](CDistDrv& d, uint32_t lens) { d.SetImageSize(lens, width, height); })) {
    return 0;
  }
  VRN_ERROR("%s: %s: Lens %s not in a pair", NameGet(), __func__, kCameraNames[camera]);
  return 1;
}

/// The correction goes to the camera's own lens of each pair; the pair's other lens keeps its
/// centres. A camera without a correction has its lens updated with no offset: handing the pair
/// driver no correction at all would clear the other camera's offset too.
int CDistMultiDrv::CenterXYAdjust(uint32_t camera, const sCenterCorrection* correction,
                                  const _sVector3d* gravity) {
  if (camera >= kDistCamCount) return 1;
  static constexpr sCenterCorrection kNoOffset{0.0f, 0.0f};
  const sCenterCorrection* own = correction != nullptr ? correction : &kNoOffset;
  auto adjust = [&](CDistDrv& d, uint32_t lens) {
    // Wide's correction goes in as lens 1 for TeleWide and as lens 0 for WideSWide.
    const bool source = lens == kDistLensSource;
    d.CenterXYAdjust(source ? own : nullptr, source ? nullptr : own, gravity);
  };
  if (ForEachPairOf(camera, adjust)) return 0;
  VRN_ERROR("%s: %s: Failed, lens %s not in a pair", NameGet(), __func__, kCameraNames[camera]);
  return 1;
}

int CDistMultiDrv::GetDistortionParams(uint32_t pair, uint32_t lens, sDistortionParams* out) {
  if (out == nullptr) {
    VRN_ERROR("%s: %s: Invalid NULL param. Pair %u type %u", NameGet(), __func__,
              static_cast<unsigned>(pair), static_cast<unsigned>(lens));
    return 1;
  }
  if (pair >= kLensPairCount) {
    VRN_ERROR("%s: %s: Pair %u out of range Type %u", NameGet(), __func__,
              static_cast<unsigned>(pair), static_cast<unsigned>(lens));
    return 1;
  }
  if (pairs_[pair] == nullptr) {
    VRN_ERROR("%s: %s: Pair %u %s not instantiated Type %u", NameGet(), __func__,
              static_cast<unsigned>(pair), kLensPairs[pair].name, static_cast<unsigned>(lens));
    return 1;
  }
  // The block is a member reused by successive queries. Clearing it first means that a field the
  // pair driver does not write reaches the caller as zero and not as a value from the previous
  // query, which matters because the driver's result is ignored.
  params_ = {};
  (void)pairs_[pair]->GetDistortionParams(lens, &params_);
  out->version = params_.version;
  out->sensorWidth = params_.sensorWidth;
  out->sensorHeight = params_.sensorHeight;
  out->sensorToImageScale = params_.sensorToImageScale;
  out->opticalCenterX = params_.opticalCenterX;
  out->opticalCenterY = params_.opticalCenterY;
  out->distortionCenterX = params_.distortionCenterX;
  out->distortionCenterY = params_.distortionCenterY;
  out->adjOpticalCenterX = params_.adjOpticalCenterX;
  out->adjOpticalCenterY = params_.adjOpticalCenterY;
  out->adjDistortionCenterX = params_.adjDistortionCenterX;
  out->adjDistortionCenterY = params_.adjDistortionCenterY;
  out->focusTerm = params_.focusTerm;
  out->scaledFocusPosition = params_.scaledFocusPosition;
  return 0;
}

// Channel 4 gives Swide and channel 5 Depth; channels 2 and 3, and those past the end of the
// table, give kNone.
uint32_t CDistMultiDrv::ChannelToDistCamIdx(unsigned long channel) {
  return channel < std::size(kChannelCameras) ? kChannelCameras[channel] : kNone;
}

// Wide as lens 0 gives WideSWide, Wide as lens 1 gives TeleWide, and Depth gives kNone.
uint32_t CDistMultiDrv::GetFirstPairByCamLensType(uint32_t camera, uint32_t lens, bool require) {
  if (lens >= 2) {
    VRN_ERROR("%s: Invalid distorition lens type %u.", NameGet(), static_cast<unsigned>(lens));
    return kNone;
  }
  // A camera holds a given lens index in at most one pair.
  for (const uint32_t pair : {kLensPairWideSWide, kLensPairTeleWide}) {
    if (kLensPairs[pair].lens[lens] != camera) continue;
    // Without `require` the answer comes from the table alone and may name a pair that has no
    // driver yet.
    if (require && pairs_[pair] == nullptr) return kNone;
    return pair;
  }
  return kNone;
}

// Both known pairs are listed whether created or not; the drivers that exist then print their own
// state.
int CDistMultiDrv::Info() const {
  int printed = CObject::Info();
  for (uint32_t pair = 0; pair < kLensPairCount; ++pair) {
    printed += InfoPrint("%s: Lens pair enum %u %s\n", NameGet(), static_cast<unsigned>(pair),
                         kLensPairs[pair].name);
  }
  for (const CDistDrv* pair : pairs_) {
    if (pair != nullptr) printed += pair->Info();
  }
  return printed;
}

uint64_t CDistMultiDrv::SpecialFn(uint64_t p, uint64_t a1, uint64_t a2, uint64_t pair) {
  // Four zeros mean help, so that combination is never forwarded to pair 0.
  if (p == 0 && a1 == 0 && a2 == 0 && pair == 0) {
    InfoPrint("%s: %s Help [param] [arg1] [arg2] [arg3]\n", NameGet(), "SpecialFn");
    InfoPrint("    [0] [0] [0] [0]: Print help\n");
    InfoPrint("    [-] [-] [-] [LENS_PAIR]: call speicalFn for DistDrv at LENS_PAIR enum\n");
    return 0;
  }
  if (pair >= kLensPairCount || pairs_[pair] == nullptr) return 0;
  // The last argument has served to pick the pair, so the driver receives 0 in its place.
  return pairs_[pair]->SpecialFn(p, a1, a2, 0);
}
