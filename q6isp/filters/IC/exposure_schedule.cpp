// The exposure results' paths into the schedule (regular, sequence, repeating), the limits they are
// clamped to, the restore records of a sequence and the quadra capture request.
#include "q6isp/filters/IC/exposure_schedule.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"

namespace q6isp::ic_exposure {

namespace {

namespace flags = ae_update;

/// Events of "FSMCSs" and "FSMFlash" that the results post.
constexpr int kContextsNormalToLowLight = 0;
constexpr int kContextsLowLightToNormal = 1;
constexpr int kContextsQuadOn = 9;
constexpr int kContextsQuadOff = 10;
constexpr int kFlashExposureUpdate = 5;
constexpr uint16_t kRestoreFlags = 0x17E;
// This differs from kRestoreFlags by the single bit 0x400. SaveEitParams picks it when the result
// that interrupts the schedule carried kStrobe.
constexpr uint16_t kRestoreStrobeFlags = 0x57E;
/// The largest lens offset of a sequence entry under the core line's rules.
constexpr int32_t kLensOffsetMax = 255;

// Must run before AdjustAEGains, which reads sensorDigitalGain as its digital gain input.
void MoveIspGain(sAEMetaData& r) {
  CaptureBlockOf(r).sensorDigitalGain = r.digitalGain;
  r.digitalGain = kUnityGain;
}

// A restore record starts as a copy of real exposure values, so the marks that would make it count
// as a flash frame or as the end of a sequence are reset here.
void ClearFlashMarks(sAEMetaData& r) {
  sAECaptureBlock& b = CaptureBlockOf(r);
  ScheduleFieldsOf(r).flashFire = 0;
  b.lastOfSequence = 0;
  b.flashFieldC = 0;
  b.flashFieldD = 0;
  b.flashValueA = 0x100;
  ScheduleFieldsOf(r).flashValueB = 1;
}

}  // namespace

// Returns a copy: a change reaches the frame only through FrameExposureSet. With no frame record
// the result is value-initialised, so tests such as sifrPresent read zero.
sAEMetaData ExposureSchedule::FrameExposure() const {
  const sMetaData* frame = host_.FrameRecord();
  return frame != nullptr ? AERecordOf(frame->exposure) : sAEMetaData{};
}

void ExposureSchedule::FrameExposureSet(const sAEMetaData& exposure) {
  if (sMetaData* frame = host_.FrameRecord()) AERecordSet(frame->exposure, exposure);
}

// ---- Results ----

int ExposureSchedule::AeControl(sAEMetaDataExt* result) {
  sAEMetaData& r = result->core;
  int status = 0;
  // The gain move is made here for the regular modes only. Manual results keep their digitalGain
  // as given, and AeControlSequence makes the move itself for each entry.
  switch (r.manualValue) {
    case ae_mode::kSequence:
      status = AeControlSequence(result);
      break;
    case ae_mode::kRegular:
    case ae_mode::kRegularMoved:
      MoveIspGain(r);
      status = AeControlRegular(result);
      break;
    case ae_mode::kManual:
      status = AeControlRegular(result);
      break;
    default:
      status = AeControlRepeatIREnque(result);
      break;
  }
  // The statistics description reaches the frame at once; its exposure values only when the
  // trigger applies them.
  if (host_.FrameRecord() != nullptr) {
    // Read after the handlers have run, because they merge status and secondaryFlags into the
    // frame. A copy taken earlier would wipe those bits when written back below.
    sAEMetaData frame = FrameExposure();
    frame.meanBrightness = r.meanBrightness;
    frame.luxEstimate = r.luxEstimate;
    frame.lux = r.lux;
    frame.luxLow = r.luxLow;
    frame.luxHigh = r.luxHigh;
    std::copy(std::begin(r.flashLux), std::end(r.flashLux), std::begin(frame.flashLux));
    frame.maxHighAGC = r.maxHighAGC;
    frame.isStable = r.isStable;
    frame.atMaxGain = r.atMaxGain;
    frame.sceneBrightness = r.sceneBrightness;
    frame.targetBrightness = r.targetBrightness;
    frame.numTilesX = r.numTilesX;
    frame.numTilesY = r.numTilesY;
    std::memcpy(frame.tileBrightness, r.tileBrightness, sizeof(frame.tileBrightness));
    ScheduleFieldsOf(frame).statisticsFlag = ScheduleFieldsOf(r).statisticsFlag;
    // Bit 0 may have just been merged in by EnqueueEntry or AeControlSequence; it is dropped here
    // and does not outlast this call.
    CaptureBlockOf(frame).secondaryFlags &= static_cast<uint16_t>(~1u);
    FrameExposureSet(frame);
  }
  return status;
}

int ExposureSchedule::AeControlRegular(sAEMetaDataExt* result) {
  if (host_.FrameRecord() == nullptr) return 0;
  host_.TraceResult(false);
  sAEMetaData& r = result->core;
  sAECaptureBlock& b = CaptureBlockOf(r);
  const bool sequence = SequenceActive(r);
  // A plain result counts as one entry, the result itself. A sequence with a frameCount of 0
  // enqueues nothing, and one longer than kMaxEntries is cut.
  size_t entries = sequence ? std::min<size_t>(result->frameCount, kMaxEntries) : 1;
  if (sequence && flashStabiliser != 0) flashStabiliserPending = 0;
  if ((r.status & flags::kWindow) != 0) {
    std::memcpy(window, ScheduleFieldsOf(r).window, sizeof(window));
  }
  const int32_t lowLight = b.lowLightRequest;
  const uint8_t quadra = host_.QuadraCaptureEnable();
  // The unsigned cast turns -1 (no request) into a huge number, so the first test passes for 0 and
  // 1 alone. With -1 the value depends on quadra being 1.
  mainFlashDirect = static_cast<uint32_t>(lowLight) < 2 ? 1 : (quadra == 1 ? 1 : 0);
  if (b.captureRequest != 0) host_.PostFlash(kFlashExposureUpdate);

  const uint32_t mode = host_.StreamingMode();
  // Modes 5 and 6 do not enqueue; their result is handled at the end of the method.
  bool enqueue = host_.ContextSwitchIdle() && mode != 5 && mode != 6;
  if (enqueue) {
    // The whole result is stored in slot 0 before the event is posted, and none of its entries is
    // enqueued here.
    if (lowLight != -1) {
      host_.ContextSlotStore(0, result, sizeof(sAEMetaDataExt));
      host_.PostContexts(lowLight == 0 ? kContextsLowLightToNormal : kContextsNormalToLowLight);
      enqueue = false;
    } else if (b.captureRequest == 2 && quadra == 1) {
      mainFlashDirect = 1;
      host_.ContextSlotStore(0, result, sizeof(sAEMetaDataExt));
      host_.PostContexts(kContextsQuadOn);
      enqueue = false;
    } else if (quadra != 0 && sequence) {
      // State 1 has two effects in the loop below: EnqueueEntry stops short of the queue when
      // quadra is 1, and the restore row after the last entry is held back. CaptureRequestProcess
      // later moves the state on.
      quadraRequestState = 1;
      if (quadra == 1) host_.ContextSlotStore(1, result, sizeof(sAEMetaDataExt));
    } else {
      host_.ContextPendingClear();
    }
  }

  // Saved before the loop because b refers into the result and EnqueueEntry rewrites its
  // requestCounter for each entry.
  const uint16_t firstCounter = static_cast<uint16_t>(b.requestCounter);
  if (enqueue) {
    // Flash type 17: the entries of this camera's list, at most three lists.
    const EITUpdateParams* list = result->records.sets.a;
    if (sequence && b.flashTypeCode == kFlashPerCamera &&
        result->records.channels.channelCount > 0) {
      // Null marks that no list names this camera. In that case entries becomes 0, so the loop
      // never reads the null list. If two lists name the camera, the later one is used.
      list = nullptr;
      const int32_t lists =
          std::min<int32_t>(result->records.channels.channelCount, kMaxCameraLists);
      for (int32_t k = 0; k < lists; ++k) {
        if (result->records.channels.block[k].channel == host_.CameraPosition()) {
          list = result->records.channels.block[k].records;
        }
      }
      if (list == nullptr) entries = 0;
    }
    for (size_t i = 0; i < entries; ++i) {
      if (sequence) {
        const EITUpdateParams& entry = list[i];
        const sAEStrobeEntry& strobe = result->strobe.entries[i];
        // Overwrites the result's core in place, so r and b describe this entry from here on, and
        // the last one after the loop.
        GetEitParams(result, entry, host_.FocusPosition(),
                     (entry.status & flags::kProjectorRow) != 0 ? &strobe.projector : nullptr,
                     (entry.status & flags::kStrobe) != 0 ? &strobe : nullptr);
        // GetEitParams has just set vFrameSize afresh from the entry, so the extra lines do not
        // add up from one entry to the next.
        r.vFrameSize += host_.SensorExtraVB();
      }
      // Has to come before EnqueueEntry, which can clear flashFire when it sends a pre-entry.
      if (ScheduleFieldsOf(r).flashFire != 0) BuildRestore(*result);
      EnqueueEntry(*result, i, firstCounter);
      if (sequence && b.lastOfSequence == 1 && quadraRequestState != 1 &&
          b.flashTypeCode != kFlashCancel) {
        // EnqueueEntry has numbered the last entry, and the restore row takes the number after it.
        // With a first counter of 100 and three entries, the last is 102 and the restore row 103.
        CaptureBlockOf(restore_).requestCounter = b.requestCounter + 1;
        (void)AEUpdateSplitAndEnque(&restore_, nullptr, nullptr, nullptr, nullptr);
      }
      ReportReprocessExposure(r);
    }
  }

  // Counts one past the last entry, which is the number a restore row takes: 100 with three
  // entries gives 103. It advances even when the result was handed to a context switch and not
  // enqueued.
  lastRequestCounter = static_cast<uint16_t>(firstCounter + entries);
  if ((mode == 5 || mode == 6) && host_.ReprocessPending()) {
    ClampResult(r, r.manualValue != ae_mode::kManual);
    MoveIspGain(r);
    AdjustAEGains(&r);
    ReportReprocessExposure(r);
  }
  return 1;
}

// Clamps one entry, balances its gains, merges its flags into the frame and queues it. The order
// matters: the gains are worked out from the analog gain that clamping may have changed.
void ExposureSchedule::EnqueueEntry(sAEMetaDataExt& result, size_t entry, uint16_t firstCounter) {
  sAEMetaData& r = result.core;
  sAECaptureBlock& b = CaptureBlockOf(r);
  sAEScheduleFields& s = ScheduleFieldsOf(r);
  // Such an entry leaves no trace in the queue or the frame. Later entries are numbered by index,
  // so its number is skipped, not reused.
  if ((r.status & flags::kPreFlashType) != 0 && b.flashFieldC == 0) return;
  const bool sequence = SequenceActive(r);
  if (sequence && s.bracketPreEntry != 0) {
    // The copy is taken before flashFire is cleared, so it keeps the mark, and it enters the queue
    // ahead of the entry itself.
    preEntry_ = r;
    ScheduleFieldsOf(preEntry_).flashSuppressed = 1;
    (void)AEUpdateSplitAndEnque(&preEntry_, &result, nullptr, nullptr, nullptr);
    if (s.flashFire == 1) s.flashFire = 0;
  }
  if (r.manualValue != ae_mode::kManual) {
    b.targetWord[1] = CaptureBlockOf(FrameExposure()).targetWord[1];
  }
  ClampResult(r, r.manualValue != ae_mode::kManual);
  AdjustAEGains(&r);
  // Flags are ORed in, so those of earlier entries stay set in the frame. lastRequestFlags takes
  // this merged value, not the entry's own status.
  sAEMetaData frame = FrameExposure();
  frame.status |= r.status;
  CaptureBlockOf(frame).secondaryFlags |= b.secondaryFlags;
  FrameExposureSet(frame);
  lastRequestFlags = frame.status;
  // While the quadra switch is pending the entry is clamped and its flags are merged, but it is
  // not queued; AeControlRegular has already stored the result in slot 1.
  if (quadraRequestState == 1 && host_.QuadraCaptureEnable() == 1) return;
  b.requestCounter = static_cast<uint32_t>(firstCounter + entry);
  (void)AEUpdateSplitAndEnque(&r, &result, nullptr, nullptr, nullptr);
}

void ExposureSchedule::ReportReprocessExposure(const sAEMetaData& r) {
  const uint64_t clock = host_.PixelClock();
  // The product is widened to 64 bits because an exposure above 4294 would overflow 32 bits. An
  // exposure of 1,000,000 at a clock of 500,000,000 gives 2000 microseconds.
  const uint32_t microseconds =
      static_cast<uint32_t>(base::DivideOrZero(uint64_t{r.exposure} * 1'000'000, clock));
  (void)host_.ReprocessExposure(r, microseconds);
}

int ExposureSchedule::AeControlSequence(sAEMetaDataExt* result) {
  if (host_.FrameRecord() == nullptr) return 0;
  host_.TraceResult(false);
  sAEMetaData& r = result->core;
  sAECaptureBlock& b = CaptureBlockOf(r);
  // An empty sequence is still acknowledged: its counter and flags are recorded and 1 is returned,
  // though nothing is queued.
  if (result->frameCount == 0) {
    lastRequestCounter = static_cast<uint16_t>(b.requestCounter);
    lastRequestFlags = r.status;
    return 1;
  }
  const size_t entries = std::min<size_t>(result->frameCount, kMaxEntries);
  const uint16_t firstCounter = static_cast<uint16_t>(b.requestCounter);
  for (size_t i = 0; i < entries; ++i) {
    const EITUpdateParams& entry = result->records.sets.a[i];
    const sAEStrobeEntry& strobe = result->strobe.entries[i];
    GetEitParams(result, entry, host_.FocusPosition(),
                 (entry.status & flags::kProjectorRow) != 0 ? &strobe.projector : nullptr,
                 (entry.status & flags::kStrobe) != 0 ? &strobe : nullptr);
    r.vFrameSize += host_.SensorExtraVB();
    b.targetWord[1] = CaptureBlockOf(FrameExposure()).targetWord[1];
    ClampResult(r, r.manualValue != ae_mode::kManual);
    // Done inside the loop because GetEitParams refills digitalGain from each entry.
    MoveIspGain(r);
    AdjustAEGains(&r);
    sAEMetaData frame = FrameExposure();
    frame.status |= r.status;
    CaptureBlockOf(frame).secondaryFlags |= b.secondaryFlags;
    FrameExposureSet(frame);
    b.requestCounter = static_cast<uint32_t>(firstCounter + i);
    (void)AEUpdateSplitAndEnque(&r, result, nullptr, nullptr, nullptr);
  }
  // This is the number of the last entry itself: a first counter of 10 with three entries leaves
  // 12, where AeControlRegular would record 13.
  lastRequestCounter = static_cast<uint16_t>(b.requestCounter);
  lastRequestFlags = r.status;
  return 1;
}

// Copies one entry over the result's core. Several values land in fields of another name (evStep
// in flashDuration, hrOn in stabiliserHold, bracketValue in sifrMode), so follow the assignments
// rather than the names. A null projector or strobe leaves the previous values in place.
void ExposureSchedule::GetEitParams(sAEMetaDataExt* result, const EITUpdateParams& entry,
                                    uint32_t focusPosition, const ProjectorMode* projector,
                                    const sAEStrobeEntry* strobe) {
  sAEMetaData& r = result->core;
  sAECaptureBlock& b = CaptureBlockOf(r);
  sAEScheduleFields& s = ScheduleFieldsOf(r);
  r.status = entry.status;
  r.vFrameSize = entry.vFrameSize;
  r.exposure = entry.exposure;
  r.analogGain = entry.analogGain;
  r.digitalGain = entry.digitalGain;
  r.currentEIT = entry.EIT;
  b.flashTypeCode = entry.bracketingMode;
  s.flashSubMode = entry.evCode;
  b.flashFieldC = entry.frameIndex;
  s.flashFire = entry.firstFrame;
  b.lastOfSequence = entry.lastFrame;
  b.flashValueA = entry.evRatio;
  s.flashValueB = entry.nextEvRatio;
  b.flashDuration = static_cast<uint16_t>(entry.evStep);
  // Summed as a signed number so that the clamp can see a result below zero. Under the clamping
  // rule a sum of 270 is stored as 255 and a negative one as 0.
  const int32_t lens = static_cast<int32_t>(focusPosition) + entry.focusPosition;
  s.focusPosition = static_cast<uint16_t>(
      host_.LineRulesGet().lensOffsetClamped ? std::clamp<int32_t>(lens, 0, kLensOffsetMax) : lens);
  s.bracketPreEntry = entry.focusFrame;
  r.sifrExposure = entry.sifrExposure;
  s.exposureModeWord = entry.extraGain;
  r.sifrAnalogGain = entry.sifrAnalogGain;
  r.sifrIspGain = entry.sifrDigitalGain;
  r.sifrRDOffset = entry.sifrRDOffset;
  b.sifrMode = entry.bracketValue;
  r.sifrSkip = entry.sifrSkip;
  r.sifrOn = entry.sifrOn;
  r.splitPDOn = entry.splitPDOn;
  s.stabiliserHold = entry.hrOn;
  // The first bracketing word carries the bit pattern of a float, so it is copied bytewise; a cast
  // would convert its value instead. The second word is taken as it is.
  float ceiling = 0.0F;
  std::memcpy(&ceiling, &entry.bracketingValues[0], sizeof(ceiling));
  s.gainCeiling = ceiling;
  s.gainLimit = entry.bracketingValues[1];
  if (projector != nullptr) std::memcpy(&s.appliedProjector, projector, sizeof(ProjectorMode));
  if (strobe != nullptr) {
    r.strobeType = strobe->strobeType;
    s.strobeParameterA = strobe->strobeParameter;
    s.strobeParameterB = strobe->strobeParameterB;
    b.strobeParameterC = strobe->strobeParameterC;
  }
}

int ExposureSchedule::AeControlRepeatIREnque(sAEMetaDataExt* result) {
  host_.TraceResult(false);
  // The repeat modes read the result as an sAEMetaDataIR, so the caller must pass an object with
  // that layout for any mode that lands here.
  auto* infrared = reinterpret_cast<sAEMetaDataIR*>(result);
  switch (result->core.manualValue) {
    case ae_mode::kRepeatStart:
      (void)AEUpdateSplitAndEnqueRepeatingIR(infrared);
      break;
    case ae_mode::kRepeatExposure:
      (void)AEUpdateRepeatingIRexp(infrared);
      break;
    case ae_mode::kRepeatCancel:
      (void)AEUpdateCancelRepeatingIR(infrared);
      break;
    default:
      break;
  }
  // Recorded for an unknown mode as well. The handlers' return values are dropped, so a cycle that
  // could not be built, for instance with the row pool empty, still yields 1.
  lastRequestCounter = static_cast<uint16_t>(CaptureBlockOf(result->core).requestCounter);
  return 1;
}

// ---- Restore records ----

void ExposureSchedule::BuildRestore(const sAEMetaDataExt& result) {
  // Must be called while the frame still holds the exposure to go back to, since that is the base
  // of the record.
  const uint32_t restoreExposure = result.strobe.restoreExposure;
  const sAEMetaData current = FrameExposure();
  SaveEitParams(&restore_, &current, result.core.status, restoreExposure);
  ClampResult(restore_, restore_.manualValue != ae_mode::kManual);
}

// Starts from a full copy of the current exposure, then replaces the flash marks, status and lens
// position. resultFlags are those of the entry being undone, not of the current exposure.
void ExposureSchedule::SaveEitParams(sAEMetaData* out, const sAEMetaData* current,
                                     uint16_t resultFlags, uint32_t restoreExposure) {
  *out = *current;
  ClearFlashMarks(*out);
  out->status = kRestoreFlags;
  ScheduleFieldsOf(*out).focusPosition = host_.FocusPosition();
  // Without a strobe in the entry the current exposure is restored unchanged. With one, the
  // exposure comes from restoreExposure and the strobe fields are reset too.
  if ((resultFlags & flags::kStrobe) == 0) return;
  const sAECaptureBlock& c = CaptureBlockOf(*current);
  out->exposure = restoreExposure;
  out->strobeType = c.strobeWordE == 1 ? current->strobeType : 0;
  ScheduleFieldsOf(*out).strobeParameterA = 0;
  ScheduleFieldsOf(*out).strobeParameterB = 0;
  CaptureBlockOf(*out).strobeParameterC = 0xFFFFFFFF;
  out->status = kRestoreStrobeFlags;
}

// Unlike SaveEitParams this copies field by field, so whatever is not listed, the strobe settings
// included, keeps the value it had in out.
void ExposureSchedule::SaveExposureParams(sAEMetaData* out, const sAEMetaData* in) {
  const sAECaptureBlock& from = CaptureBlockOf(*in);
  sAECaptureBlock& to = CaptureBlockOf(*out);
  out->exposure = in->exposure;
  to.exposureUs = from.exposureUs;
  out->vFrameSize = in->vFrameSize;
  out->analogGain = in->analogGain;
  to.sensorDigitalGain = from.sensorDigitalGain;
  out->digitalGain = in->digitalGain;
  out->intermediateGain = in->intermediateGain;
  out->sifrRDOffset = in->sifrRDOffset;
  out->sifrExposure = in->sifrExposure;
  out->sifrSkip = in->sifrSkip;
  out->sifrOn = in->sifrOn;
  ScheduleFieldsOf(*out).sifrExposureUs = ScheduleFieldsOf(*in).sifrExposureUs;
  out->sifrAnalogGain = in->sifrAnalogGain;
  out->sifrDigitalGain = in->sifrDigitalGain;
  out->sifrIspGain = in->sifrIspGain;
  out->binningGain = in->binningGain;
  ScheduleFieldsOf(*out).statistics[0] = ScheduleFieldsOf(*in).statistics[0];
  out->hdrExposureRatio = in->hdrExposureRatio;
  to.hdrSecondary = from.hdrSecondary;
  out->splitPDOn = in->splitPDOn;
  ClearFlashMarks(*out);
  ScheduleFieldsOf(*out).focusPosition = host_.FocusPosition();
  out->status = kRestoreFlags;
}

// ---- Limits ----

Limits ExposureSchedule::LimitsGet() const {
  // Built anew on each call, so a change of sensor configuration takes effect at once. The rules
  // are held by pointer into the host, not copied.
  return {.sensor = host_.Timing(),
          .config = host_.ConfigIndex(),
          .lineLength = host_.ConfigLineLength(),
          .maxAnalogGain = maxAnalogGain,
          .maxIspGain = maxIspGain,
          .projectorMinExposure = projectorMinExposure,
          .projectorStrobe = host_.ProjectorStrobe(),
          .rules = &host_.LineRulesGet()};
}

// Limits both exposures to the frame. The readout offset has to be settled first, because it
// bounds the second exposure and also shortens the room left for the main one.
void ExposureSchedule::ClampResult(sAEMetaData& r, bool compensate) {
  const Limits limits = LimitsGet();
  const sAEMetaData frame = FrameExposure();
  const bool split = r.splitPDOn != 0;
  if (frame.sifrPresent != 0 && (r.sifrSkip != 0 || r.sifrOn != 0)) {
    r.sifrRDOffset = host_.SifrReadoutOffsetQuery(r.sifrRDOffset);
    AdjustExposureHelper(limits, &r.sifrExposure, &r.sifrAnalogGain, r.sifrRDOffset, compensate,
                         r.status, split);
  } else {
    r.sifrRDOffset = 0;
    r.sifrExposure = 0;
  }
  // With a frame of 3000 lines and an offset of 400, the main exposure is limited against 2600. An
  // offset as long as the frame gives 0 instead of wrapping round.
  const uint32_t usable = r.vFrameSize > r.sifrRDOffset ? r.vFrameSize - r.sifrRDOffset : 0;
  AdjustExposureHelper(limits, &r.exposure, &r.analogGain, usable, compensate, r.status, split);
}

// Manual results are never compensated, even when the caller asks for it.
void ExposureSchedule::AdjustExposure(sAEMetaData* result, bool compensateGain) {
  ClampResult(*result, compensateGain && result->manualValue != ae_mode::kManual);
}

// Clamps a bare exposure value for the repeating cycle. There is no gain to adjust, so a shortened
// exposure is not made up for here.
uint32_t ExposureSchedule::AdjustExposure(uint32_t exposure, uint32_t frameLength) {
  return ic_exposure::AdjustExposure(LimitsGet(), exposure, frameLength);
}

// Run after ClampResult: it may change the analog gains, and it zeroes sifrExposure when there is
// no second exposure, which the test below can rely on.
void ExposureSchedule::AdjustAEGains(sAEMetaData* result) {
  sAEMetaData& r = *result;
  const Limits limits = LimitsGet();
  // Under this rule a status of 0 or 1, with no flag above bit 0, leaves the gains untouched.
  if (limits.rules->gainsNeedFlags && r.status < 2) return;
  sAECaptureBlock& b = CaptureBlockOf(r);
  const float ceiling = ScheduleFieldsOf(r).gainCeiling;
  const bool secondAsked = limits.rules->secondByExposure ? r.sifrExposure != 0 : r.sifrSkip != 0;
  const bool second = FrameExposure().sifrPresent != 0 && (secondAsked || r.sifrOn != 0);
  uint16_t digital = b.sensorDigitalGain;
  if (!second) {
    AdjustAEGainsHelper(limits, &r.analogGain, &r.digitalGain, &digital, 0, ceiling);
  } else {
    uint16_t sifrIsp = r.sifrIspGain;
    uint16_t sifrDigital = r.sifrDigitalGain;
    // The exposure with the higher analog gain goes first, with 0 as its reference, and its
    // resulting ISP gain is passed to the other. With analog gains of 800 and 500 the main
    // exposure leads; equal gains also put it first.
    if (r.analogGain >= r.sifrAnalogGain) {
      AdjustAEGainsHelper(limits, &r.analogGain, &r.digitalGain, &digital, 0, ceiling);
      AdjustAEGainsHelper(limits, &r.sifrAnalogGain, &sifrIsp, &sifrDigital, r.digitalGain,
                          ceiling);
    } else {
      AdjustAEGainsHelper(limits, &r.sifrAnalogGain, &sifrIsp, &sifrDigital, 0, ceiling);
      AdjustAEGainsHelper(limits, &r.analogGain, &r.digitalGain, &digital, sifrIsp, ceiling);
    }
    r.sifrIspGain = sifrIsp;
    r.sifrDigitalGain = sifrDigital;
  }
  b.sensorDigitalGain = digital;
  if ((r.status & flags::kGains) != 0) r.status |= flags::kGains;
}

uint32_t ExposureSchedule::GetMinExposure(unsigned config) {
  return MinExposure(LimitsGet(), config);
}

uint32_t ExposureSchedule::GetMaxExposure(unsigned config) {
  return MaxExposure(LimitsGet(), config);
}

// ---- The quadra full-resolution request, each frame ----

void ExposureSchedule::CaptureRequestProcess() {
  const uint8_t quadra = host_.QuadraCaptureEnable();
  // AeControlRegular sets state 1. Each call then moves at most one step on, except that an ending
  // countdown runs straight into state 3.
  switch (quadraRequestState) {
    case 1:
      if (quadra == 1) host_.PostContexts(kContextsQuadOn);
      quadraRequestState = 2;
      break;
    case 2:
      // With no countdown running, the wait ends when the main queue's head row holds settings
      // marked as the last of a sequence. The row is only peeked at and stays queued; the off
      // event follows on the next call.
      if (quadraCountdown == 0) {
        sUpdateUnit* head[kUpdateUnitKinds];
        if (Main().UpdatePeek(head) == 1 && head[kUnitFrameSettings]->id == kUnitFrameSettings &&
            head[kUnitFrameSettings]->settings.lastOfSequence != 0) {
          quadraRequestState = 3;
        }
        break;
      }
      // The countdown's end acts as the done state at once.
      if (--quadraCountdown != 0) break;
      [[fallthrough]];
    case 3:
      if (quadra != 0) host_.PostContexts(kContextsQuadOff);
      quadraRequestState = 0;
      break;
    default:
      break;
  }
  capturePending = 0;
}

}  // namespace q6isp::ic_exposure
