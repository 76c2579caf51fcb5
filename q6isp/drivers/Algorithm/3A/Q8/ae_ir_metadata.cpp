// The infrared engine's result: the infrared frame block, the forced projector frame of the
// coached flows and the log of each result; its faces, manual exposure and focus fields.
#include <algorithm>
#include <cstring>

#include "q6isp/common/fd_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEIRQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_bracket_sequence.h"

namespace {

// Gains here are fixed point with 256 standing for 1.0, so a frame given kUnity for both gains
// gets its brightness from integration time alone.
constexpr uint32_t kUnity = 256;
constexpr uint32_t kFaceDistanceNear = 4;
constexpr uint32_t kFaceDistanceFar = 2;
constexpr uint32_t kNearFaceMetric = 400;
/// The host's manual integration that stands for "the projector's limit".
constexpr uint32_t kProjectorLimitMarker = 51'739;
constexpr uint32_t kProjectorPrepareMode = 5;
constexpr uint32_t kFaceDetectAEMode = 2;
/// Frame kinds of the forced pair.
constexpr uint32_t kKindFlood = 3;
constexpr uint32_t kKindProjector = 4;
constexpr uint8_t kForcedFloodMark = 18;
constexpr uint8_t kForcedMark = 255;

}  // namespace

// The base class runs first because WriteFrameBlock picks its branch from the status in the
// finished record. The caller must pass a buffer as large as sAEMetaDataIR, even though the
// parameter type names only the extended result.
void CAEAFEIR::GetMetaData(const q6isp::sMetaData* meta, q6isp::sAEMetaDataExt* result,
                           q6isp::wire::sCIspMetaDataSharedAE* host,
                           const q6isp::sFlashMetaData* flash,
                           q6isp::wire::sCIspMetaDataSharedCTMStats* colour) {
  CAEAFE::GetMetaData(meta, result, host, flash, colour);
  // The infrared filter's result buffer is the extended result with the infrared block after it.
  auto* infrared = reinterpret_cast<q6isp::sAEMetaDataIR*>(result);
  WriteFrameBlock(infrared);
  if (aeMode == kProjectorPrepareMode) infrared->infrared.sequenceState = 2;
  uint32_t records = 0;
  // A forced request is served once: it writes two bracket slots, reports two frames and clears
  // both flags, so the next result is an ordinary one. forcedFlood is read and cleared only here,
  // so set on its own it changes nothing in this method.
  if (forcedProjector != 0) {
    // Both frames start as copies of currentUpdate, which keeps the projector's integration, unity
    // gains and status bit out of the running exposure. Slot 0 is the projector frame and slot 1
    // the current exposure, and frameKinds must keep the same order.
    q6isp::EITUpdateParams projector = currentUpdate;
    projector.exposure = projectorIntegration;
    projector.analogGain = kUnity;
    projector.digitalGain = kUnity;
    projector.status |= q6isp::ae_status::kProjectorFrame;
    q6isp::EITUpdateParams current = currentUpdate;
    current.bracketValue = forcedFlood != 0 ? kForcedFloodMark : kForcedMark;
    result->records.sets.a[0] = projector;
    result->records.sets.a[1] = current;
    infrared->infrared.frameKinds[0] = kKindProjector;
    infrared->infrared.frameKinds[1] = kKindFlood;
    result->frameCount = 2;
    records = 2;
    forcedProjector = 0;
    forcedFlood = 0;
  }
  LogFrames(infrared, records);
  WriteHostFields(host);
}

// Must run after the status of the record is set. With neither bit set the block is left as it
// was; with both set, the infrared branch overwrites the first four words of the copied block.
void CAEAFEIR::WriteFrameBlock(q6isp::sAEMetaDataIR* result) const {
  const uint16_t status = result->record.core.status;
  uint32_t* block = result->infrared.frameBlock;
  if ((status & q6isp::ae_status::kProjectorFrame) != 0) {
    std::memcpy(block, frameBlock, sizeof(frameBlock));
  }
  if ((status & q6isp::ae_status::kInfraredFrame) != 0) {
    // The frame counts as flood only with projector power on and outside mode 2. A non-zero power
    // in mode 2 therefore gives block[0] = 0, while the same power in another mode gives 3.
    const bool projector = irAEMetaData.projectorPower != 0 && aeMode != kFaceDetectAEMode;
    block[0] = projector ? kKindFlood : 0;
    block[1] = 0;
    block[2] = 0;           // The low half of the u64 that follows,
    block[3] = 0xFFFFFFFF;  // and its high half.
  }
}

// A count of zero logs the core record; any other count logs slots 0 and 1, so a caller passing
// non-zero must have filled both slots and both frame kinds.
void CAEAFEIR::LogFrames(const q6isp::sAEMetaDataIR* result, uint32_t records) const {
  if (DbgLevelGet() <= vrn::kWarningLevel) return;
  // Ticks become microseconds and then milliseconds. Callers widen lines times width to 64 bits
  // before the product, since a long frame can exceed 32 bits of ticks.
  const auto ms = [this](uint64_t ticks) {
    return static_cast<double>(ExposureToExpTimeUS(ticks)) / 1000.0;
  };
  const q6isp::sAEMetaData& core = result->record.core;
  if (records == 0) {
    CLogger::Log("AE-IR:AE# (0x%x, %d), exp %.3f(%u), vTime %.3f, ag 0x%x, aemode %u, ir %u\n",
                 core.status, static_cast<int>(updateInEffectFrame), ms(core.exposure),
                 core.exposure, ms(uint64_t{core.vFrameSize} * virtFrmWidth), core.analogGain,
                 aeMode, irAEMetaData.projectorPower);
    return;
  }
  const q6isp::EITUpdateParams* sets = result->record.records.sets.a;
  CLogger::Log(
      "AE-IR:AE#0 (0x%x, %d)(ec %d), exp %.3f(%u), vTime %.3f, ag 0x%x, aemode %u, ir %u\n",
      sets[0].status, static_cast<int>(updateInEffectFrame), sets[0].evCode, ms(sets[0].exposure),
      sets[0].exposure, ms(uint64_t{sets[0].vFrameSize} * virtFrmWidth), sets[0].analogGain, aeMode,
      result->infrared.frameKinds[0]);
  CLogger::Log(
      "AE-IR:AE#1 (0x%x, %d)(ec %d), exp %.3f(%u), vTime %.3f, ag 0x%x, aemode %u, ir %u\n",
      sets[1].status, static_cast<int>(updateInEffectFrame), sets[1].evCode, ms(sets[1].exposure),
      sets[1].exposure, ms(uint64_t{sets[1].vFrameSize} * virtFrmWidth), sets[1].analogGain, aeMode,
      result->infrared.frameKinds[1]);
}

void CAEAFEIR::WriteHostFields(q6isp::wire::sCIspMetaDataSharedAE* host) const {
  // The host section of this generation has no infrared fields: the misc values, the face
  // distance class, the first face, the tiles and the percentile stay in the engine's record.
  (void)host;
}

// The descriptor is dereferenced unchecked and must not be null, whereas a null face list is
// accepted and leaves the old rectangles in place.
void CAEAFEIR::SetFaceData(const q6isp::sCIspFDProcDescr* descriptor,
                           const q6isp::sCIspFDProcFaceDescr* faceList,
                           const q6isp::wire::sCIspMetaDataSharedAE* host) {
  CAEAFE::SetFaceData(descriptor, faceList, host);
  faceCount = descriptor->faceCount;
  faceMetric = descriptor->faceMetric;
  // faceCount keeps the full number reported, while at most kFaces rectangles are stored. Code
  // that walks faces must therefore apply the kFaces bound too, and entries past n still hold
  // values from an earlier call.
  const uint32_t n = std::min(faceCount, kFaces);
  for (uint32_t i = 0; i < n && faceList != nullptr; ++i) {
    const q6isp::sCIspFDRect& rect = faceList[i].rect;
    faces[i][0] = rect.x;
    faces[i][1] = rect.y;
    faces[i][2] = rect.width;
    faces[i][3] = rect.height;
  }
  // The comparison is strict: with one face, a metric of 400 gives class 2 and 401 gives class 4.
  // Without faces the class is 2 whatever the metric says.
  faceDistanceClass =
      faceCount != 0 && faceMetric > kNearFaceMetric ? kFaceDistanceNear : kFaceDistanceFar;
}

void CAEAFEIR::AdjustBracketingVsizeForFocus(uint32_t first, uint32_t last,
                                             const q6isp::sAEBracketingParams* params,
                                             q6isp::sAEMetaDataExt* result,
                                             const q6isp::sMetaData* meta) {
  (void)params;
  (void)meta;
  // The infrared frames never wait for the lens.
  const uint32_t end = std::min<uint32_t>(last, q6isp::kAEBracketFrames);
  // The slots are counted from the start of the range, not from the start of the sequence: first =
  // 3 and last = 6 clear slots 0 to 2 in both sets. A range with first at or past the end does
  // nothing.
  for (uint32_t i = first; i < end; ++i) {
    for (q6isp::EITUpdateParams* set : {result->records.sets.a, result->records.sets.b}) {
      set[i - first].focusPosition = 0;
      set[i - first].focusFrame = 0;
      set[i - first].status &= ~q6isp::ae_status::kFocusMoved;
    }
  }
}

void CAEAFEIR::GetMetaDataExpManual(const q6isp::sMetaData* meta, q6isp::sAEMetaDataExt* result,
                                    const q6isp::CAEManualExposureGainSet* manual,
                                    q6isp::wire::sCIspMetaDataSharedAE* host,
                                    q6isp::wire::sCIspMetaDataSharedCTMStats* colour,
                                    const q6isp::SensorConfigParams* sensor) {
  // The caller's set is const, so the marker is replaced in a local copy. An integration time of
  // 51,739 becomes ProjectorLimitUs(); every other value reaches the base class unchanged.
  q6isp::CAEManualExposureGainSet set = *manual;
  if (set.integrationTime == kProjectorLimitMarker) set.integrationTime = ProjectorLimitUs();
  CAEAFE::GetMetaDataExpManual(meta, result, &set, host, colour, sensor);
}

void CAEAFEIR::SetProjectorRepeatSequence(const q6isp::sAEProjectorRepeatSequenceParams* params,
                                          q6isp::sAEMetaDataIR* result,
                                          const q6isp::sMetaData* meta,
                                          q6isp::wire::sCIspMetaDataSharedAE* host) {
  // The sequence: a count (at most 12), an option and the frames' kinds.
  struct Sequence {
    uint8_t count;
    uint8_t option;
    uint8_t reserved[2];
    uint32_t kinds[q6isp::kAEBracketFrames];
  } sequence;
  // The copy takes the four leading bytes plus the entries. The assertion ties the local layout to
  // the parameter's entries, so a change to either one stops the build instead of shifting the
  // kinds.
  static_assert(sizeof(Sequence) == sizeof(params->entries) + 4);
  std::memcpy(&sequence, params, sizeof(sequence));
  // The count arrives as a byte and could be as high as 255, so it is limited before it indexes
  // the kinds and the bracket slots.
  const uint32_t count = std::min<uint32_t>(sequence.count, q6isp::kAEBracketFrames);

  // This has to come before the loop, because each frame starts as a copy of currentUpdate.
  SetParamsToMeetTargetEIT(currentUpdate.EIT, &currentUpdate, 0);
  // The product needs 64 bits: at a clock of 480,000,000 it is 4,320,000,000, just beyond 32 bits,
  // and the result is 4,320,000 ticks.
  const uint64_t nineMs = uint64_t{clockRate} * 9 / 1000;
  for (uint32_t i = 0; i < count; ++i) {
    q6isp::EITUpdateParams frame = currentUpdate;
    frame.status = 1'118;
    const uint32_t kind = sequence.kinds[i];
    // Kinds 0 and 3 keep the current exposure up to 9 ms, so at a 480 MHz clock 6,000,000 ticks
    // are cut to 4,320,000. All other kinds, not just 4, take the projector's integration.
    frame.exposure = kind == kKindFlood || kind == 0
                         ? static_cast<uint32_t>(std::min<uint64_t>(currentUpdate.exposure, nineMs))
                         : projectorIntegration;
    frame.frameIndex = static_cast<uint8_t>(i);
    frame.firstFrame = i == 0;
    frame.lastFrame = i + 1 == count;
    result->record.records.sets.a[i] = frame;
    result->infrared.frameKinds[i] = kind;
  }
  result->infrared.sequenceState = count == 0 ? 6 : 1;
  result->record.core.status = 1'118;
  result->record.frameCount = static_cast<uint8_t>(count);
  result->infrared.option = sequence.option;
  // The qualified call bypasses this class's own GetMetaData, so a pending forced pair neither
  // replaces slots 0 and 1 nor loses its flags here. The frame block has to be written afterwards.
  CAEAFE::GetMetaData(meta, &result->record, host, nullptr, nullptr);
  WriteFrameBlock(result);
  WriteHostFields(host);
}

void CAEAFEIR::SetUpBktProjectorEitUpdateParam(uint32_t integration, uint32_t frameLength,
                                               uint32_t gain, uint32_t index, uint32_t count,
                                               uint64_t targetEIT, eAEBracketingMode mode) {
  // The bracket frame is built directly in currentUpdate, so the running exposure is replaced and
  // not restored here.
  q6isp::EITUpdateParams& update = currentUpdate;
  update.exposure = integration;
  update.vFrameSize = frameLength;
  update.analogGain = static_cast<uint16_t>(std::min<uint32_t>(gain, 0xFFFF));
  update.digitalGain = kUnity;
  // ComputeEIT works from the record, so exposure and both gains must be stored first. The ratio
  // and step below in turn need the new EIT.
  update.EIT = ComputeEIT(&update, evMinusRatio);
  update.bracketingMode = static_cast<uint8_t>(mode);
  update.frameIndex = static_cast<uint8_t>(index);
  update.firstFrame = index == 0;
  update.lastFrame = index + 1 == count;
  update.evRatio = AEBracketSequence::EvRatio(targetEIT, update.EIT, true);
  update.evStep = AEBracketSequence::EvStep(update.EIT, targetEIT);
  update.status = 94;
  // The test relies on the order of the enumerators: a mode inserted between these two would also
  // get 1,118. That value is 94 with 1,024 added, and the per-frame value 606 is 94 with 512
  // added.
  if (mode >= kAEBracketingProjectorManual && mode <= kAEBracketingProjectorSingle) {
    update.status = 1'118;
  } else if (mode == kAEBracketingPerFrame) {
    update.status = 606;
  }
  if (DbgLevelGet() > vrn::kWarningLevel) {
    CLogger::Log("IRBkt mode %d, exp/v/g (%dus/%dus/0x%x), #%d\n", static_cast<int>(mode),
                 static_cast<int>(ExposureToExpTimeUS(integration)),
                 static_cast<int>(ExposureToExpTimeUS(uint64_t{frameLength} * virtFrmWidth)), gain,
                 static_cast<int>(index));
  }
}
