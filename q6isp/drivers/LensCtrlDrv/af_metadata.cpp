// What the focus movement reports: frame timing, the frame metadata it takes each frame (and the
// actuator's focus calibration it fills in), the host metadata's focus fields, the lens service's
// lens-Z samples, and the host's positions and gravity.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/drivers/LensCtrlDrv/af_focus_section.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFSM.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlAfDrv";
/// `GetApsType`: the lens reports its open-loop logical position.
constexpr uint32_t kApsTypeOpenLoopReporting = 2;

using q6isp::wire::sCIspMetaDataShared;
using q6isp::wire::sCIspMetaDataSharedAF;

/// The AF section of a host record of `bytes`, when the directory places it wholly inside.
template <typename Record, typename Section>
Section* AfSectionOf(Record* host, size_t bytes) {
  // The directory is read before `bytes` is consulted, so the caller must pass a record that at
  // least holds its directory. An offset of 0 means that the record has no such section.
  const uint32_t offset = host->sectionOffset[q6isp::wire::kSectionAF];
  // The sum is made in 64 bits: an offset of 0xFFFFFFFF would wrap to a small number in 32 bits
  // and pass the test.
  if (offset == 0 || uint64_t{offset} + sizeof(sCIspMetaDataSharedAF) > bytes) return nullptr;
  // The byte pointer makes the offset count bytes instead of whole records, and the conditional
  // type keeps a const record const, so one template serves both reading and writing.
  auto* base =
      reinterpret_cast<std::conditional_t<std::is_const_v<Record>, const std::byte, std::byte>*>(
          host);
  return reinterpret_cast<Section*>(base + offset);
}
}  // namespace

// Called with true when blanking begins and with false when a frame starts. `OrdinaryMoveFrames`
// reads `inVBlank` to add a frame to moves started outside blanking, and the settling code
// measures its time budget with `usPerFrame` and `frameStartTime`.
void CLensCtrlAfDrv::VBlankProcessingSet(bool blank, uint64_t timeCode) {
  inVBlank = blank ? 1 : 0;
  if (blank) {
    vBlankTime = timeCode;
    return;
  }
  // The frame time is the distance between two starts, so it has to be computed before
  // `frameStartTime` is overwritten.
  usPerFrame = ClockToMicroSecondConvert(static_cast<uint32_t>(timeCode - frameStartTime));
  frameStartTime = timeCode;
}

// Returns 1 both when the input is refused, which changes nothing, and when there was no earlier
// frame, in which case the buffer is taken all the same. `frameBuffer` is only checked for null.
int CLensCtrlAfDrv::UpdateInternalMetaData(CBuffer* frameBuffer, CBuffer* buffer) {
  if (frameBuffer == nullptr || buffer == nullptr ||
      buffer->DataGet().size() < sizeof(q6isp::sMetaData)) {
    VRN_ERROR("%s: %s: Invalid NULL metadata input!", NameGet(), "UpdateInternalMetaData");
    return 1;
  }
  // `ProcessAFSensitiveUpdate` compares this time with `frameStartTime`; when it is the later one,
  // a move gets one more frame of budget.
  metaDataTime = IspTimeCodeGet();
  auto* next = reinterpret_cast<q6isp::sMetaData*>(buffer->DataGet().data());
  // With no earlier frame there is nothing to carry on, so the section is prepared afresh, and
  // neither settling nor calibration runs for this frame.
  if (metaData == nullptr) {
    TakeMetaData(buffer, false);
    PrepareFocusSection(af_section::Of(*metaData));
    VRN_ERROR("%s: %s: Unexpected NULL metadata ptr!", NameGet(), "UpdateInternalMetaData");
    return 1;
  }
  q6isp::sAFMetaData& current = af_section::Of(*metaData);
  q6isp::sAFMetaData& incoming = af_section::Of(*next);
  // The section is carried on only if the old frame has none of its low three pending bits set.
  // With old pending bits 0x8 and new ones 0 it is carried on; with old bits 0x1 the new frame
  // keeps its own section.
  if (incoming.leadingFlag != 0 &&
      af_section::afPendingBits(incoming) != af_section::afPendingBits(current) &&
      (af_section::afPendingBits(current) & 0x7) == 0) {
    // The new frame carries on the focus section of the one before, but for its own context.
    const uint8_t context[2] = {incoming.focusContext[0], incoming.focusContext[1]};
    // This overwrites the whole section, hence the two context bytes saved before it. It must
    // precede `TakeMetaData`, because `current` refers to the frame that `metaData` still points
    // to.
    incoming = current;
    incoming.focusContext[0] = context[0];
    incoming.focusContext[1] = context[1];
  }
  // The new frame is taken first because the next two calls write through `metaData`: settled
  // sequences, pending bits, the moving flag and the calibration belong in the new frame.
  TakeMetaData(buffer, true);
  SettleDelayedMoves();
  FillFocusCalibration();
  return 0;
}

/// The actuator's focus calibration for the frame, in the current run mode.
void CLensCtrlAfDrv::FillFocusCalibration() {
  // Without an actuator the calibration fields keep whatever the buffer brought.
  if (actuator == nullptr) return;
  const auto mode = static_cast<eLCAbsolutePositionSystemMode>(ApsRunMode());
  float sensitivity = 0;
  actuator->GetAFSensitivityUmPerFwDac(mode, &sensitivity);
  af_section::afSensitivity(*metaData) = sensitivity;
  const float focalLength = mode == 0 ? actuator->GetNominalEFL() : actuator->ApsGetEFL();
  float objectDistance = 0;
  int position = 0;
  // One call supplies both inputs for what follows: the position leads to the logical position,
  // and the object distance to the default positions. The casts avoid a plain conversion because a
  // float outside the range of int is undefined behaviour in C++.
  actuator->GetHyperFocalObjectDistance(base::SaturateCast<int>(focalLength), &objectDistance,
                                        &position);
  int logical = 0;
  actuator->APSGetZLogicalFocusPosFromObjectDist(position, mode, &logical);
  af_section::afLogicalPosition(*metaData) = logical;
  float defaults[3] = {0, 0, 0};
  actuator->GetDefaultFocusPositionInfo(base::SaturateCast<int>(objectDistance), sensitivity,
                                        focalLength, &defaults[0], &defaults[1], &defaults[2]);
  // The actuator fills plain floats, while the frame stores `Le<float>`, so the values pass
  // through a local array.
  for (size_t i = 0; i < 3; ++i) af_section::afDefaultPositions(*metaData)[i] = defaults[i];
}

// A missing host record or current frame is an error, but a record without an AF section is not:
// it returns 0 and is left unchanged.
int CLensCtrlAfDrv::UpdateHostMetaData(sCIspMetaDataShared* host, size_t hostBytes) {
  if (host == nullptr) {
    VRN_ERROR("%s: %s: NULL host metadata pointer!", NameGet(), "UpdateHostMetaData");
    return 1;
  }
  if (metaData == nullptr) {
    VRN_ERROR("%s: %s: Current metadata setting not avaliable.", NameGet(), "UpdateHostMetaData");
    return 1;
  }
  auto* af = AfSectionOf<sCIspMetaDataShared, sCIspMetaDataSharedAF>(host, hostBytes);
  if (af == nullptr) return 0;
  const q6isp::sAFMetaData& frame = af_section::Of(*metaData);
  const uint16_t lens = af_section::afLensPosition(frame);
  const bool openLoopReporting =
      CLensService::instance != nullptr &&
      CLensService::instance->GetApsType(channel) == kApsTypeOpenLoopReporting;
  // Without open-loop reporting this falls back to the lens position, so both host fields then
  // hold the same number.
  const uint16_t openLoop =
      openLoopReporting
          ? static_cast<uint16_t>(CLensService::instance->GetLogicalOLPosFromDAC(channel))
          : lens;
  af->openLoopLogicalPosition = openLoop;
  // With lens position 400 and open-loop position 380, the host reads 400 here, or 380 once
  // `reportLogicalPosition` is set.
  af->lensPosition = reportLogicalPosition != 0 && openLoopReporting ? openLoop : lens;
  af->lensMoving = af_section::afLensMoving(frame);
  // The identifier in effect is reported, not the requested one, so the host sees its new
  // identifier only once the move has settled or the lens was already there.
  af->focusPositionId = positionIdInEffect;
  return 0;
}

// Copies just the four fields that `UpdateHostMetaData` writes. Each section is found through its
// own record's directory, so the two may lie at different offsets.
int CLensCtrlAfDrv::CopyHostMetaData(sCIspMetaDataShared* destination, size_t destinationBytes,
                                     const sCIspMetaDataShared* source, size_t sourceBytes) {
  if (destination == nullptr || source == nullptr) {
    VRN_ERROR("%s: %s: NULL host metadata pointer!", NameGet(), "CopyHostMetaData");
    return 1;
  }
  auto* to = AfSectionOf<sCIspMetaDataShared, sCIspMetaDataSharedAF>(destination, destinationBytes);
  const auto* from =
      AfSectionOf<const sCIspMetaDataShared, const sCIspMetaDataSharedAF>(source, sourceBytes);
  if (to == nullptr || from == nullptr) return 0;
  to->openLoopLogicalPosition = from->openLoopLogicalPosition;
  to->lensPosition = from->lensPosition;
  to->lensMoving = from->lensMoving;
  to->focusPositionId = from->focusPositionId;
  return 0;
}

// Without a lens service the sample is dropped silently; `operation` serves only to name the
// caller in the error message.
void CLensCtrlAfDrv::AddLensZSample(uint16_t before, uint16_t planned, eLensZState state,
                                    uint32_t delayUs, const char* operation) {
  if (CLensService::instance == nullptr) return;
  _sLenPositionZ sample{};
  sample.startPosition = before;
  sample.targetPosition = planned;
  sample.moveKind = state;
  sample.timestamp = IspTimeCodeGet();
  sample.moveDurationUs = delayUs;
  sLenPositionZContext context{};
  context.valid = 1;
  // `AfControl` sets `afValid` when it takes a request. While it is 0, the context goes out with
  // `valid` set and its other fields zero.
  if (metaData != nullptr && af_section::Of(*metaData).afValid != 0) {
    const q6isp::sAFMetaData& frame = af_section::Of(*metaData);
    context.focusMode = af_section::afFocusMode(frame);
    context.context[0] = frame.focusContext[0];
    context.context[1] = frame.focusContext[1];
    context.sequence = af_section::afSequence(frame);
    context.lensMoving = af_section::afLensMoving(frame);
    context.sensitivity = af_section::afSensitivity(*metaData);
    context.flags[0] = frame.afFlags;
    context.flags[1] = frame.afForceFlag;
  }
  // The copy is sized by the context, so `carried` must be at least that large if fields are
  // added.
  std::memcpy(sample.carried, &context, sizeof(context));
  if (CLensService::instance->AddLenZPos(sample, channel) != 0) {
    VRN_ERROR("%s: %s: Failed to add to lens service\n", NameGet(), operation);
  }
}

// The identifier is noted even if the call then fails for lack of an actuator.
int CLensCtrlAfDrv::FocusPositionSet(uint32_t id, uint16_t position) {
  positionIdRequested = id;
  if (actuator == nullptr) {
    VRN_ERROR("%s: There is no AF driver!", NameGet());
    return 1;
  }
  const bool there = actuator->CurrentPositionGet() == position;
  // No move will settle for a lens that is already there, so the identifier takes effect at once.
  if (there) positionIdInEffect = id;
  // A lens in standby gets a request even when its position matches. Otherwise, with the lens at
  // 300, asking for 300 returns 0 without a request, and asking for 280 files one.
  if (!there || InStandby()) return FileUpdate(position, "FocusPositionSet");
  return 0;
}

int CLensCtrlAfDrv::FocusGravityZOverride(uint32_t enable, int16_t value) {
  if (actuator == nullptr) return 1;
  const int result = actuator->FocusGravityZOverride(enable != 0, value);
  if (result != 0) return result;
  // The value is handed on at once instead of waiting for the next motion sample, and the lens may
  // follow it only while the state machine is idle.
  return actuator->UpdateZGravity(static_cast<float>(value), StateGet() == focus_fsm::FocusIdle);
}
