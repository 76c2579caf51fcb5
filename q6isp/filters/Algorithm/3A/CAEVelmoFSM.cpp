// The exposure filter's sequences, one machine a channel: normal frames, the two pre-flash phases
// and the main-flash frame of a flash capture with the restore after it, bracketed captures in
// batches of twelve, the force-to-stable convergence of converge-and-save, and repeat sequences.
#include <algorithm>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/filters/Algorithm/3A/ae_channel.h"

namespace {

using A = AEFilterAccess;
using q6isp::sAEMetaDataExt;
using namespace ae_fsm;

// Bit 0 is the only difference between the two flag sets: 0x5E leaves it clear and 0x5F sets it.
// ProcessPreflash sets that same bit alone on its results.
constexpr uint16_t kFlagsPosted = 0x5E;
constexpr uint16_t kFlagsMainFlash = 0x5F;
// Upper bound on the bracket entries put into one result. A bracket of 30 goes out as the ranges 0
// to 12, 12 to 24 and 24 to 30.
constexpr uint32_t kBatch = 12;

/// The result's pre-flash state byte: 0 running, 1 converged, 2 main flash.
enum PreflashState : uint8_t { kRunning = 0, kConverged = 1, kMainFlash = 2 };

// The owner pointer handed to the procedures must be the channel's sAEChannelContext; the cast
// cannot check it.
sAEChannelContext& ContextOf(void* owner) { return *static_cast<sAEChannelContext*>(owner); }
// Dereferences the record without a test, so a procedure may run only on a channel whose record
// exists.
sCAERec& RecOf(sAEChannelContext& c) { return *A::Rec(*c.filter, c.channel); }

/// Where the result keeps its pre-flash state: the first byte after the extended fields.
uint8_t& PreflashStateOf(sAEMetaDataExt& result) {
  // CAEVelmoIR::ProcessRepeatSequence clears this same byte directly, so moving the state means
  // changing both places.
  return reinterpret_cast<uint8_t&>(result.reserved[0]);
}

const q6isp::sMetaData* MetaOf(sAEChannelContext& c) { return ae_frame::Metadata(c); }

void Post(sAEChannelContext& c) { ae_frame::PostResult(c); }

void PostEvent(sCAERec& r, int event) {
  // A channel without a machine drops the event, and the result of the post is ignored: callers
  // cannot tell whether the event was taken.
  if (r.fsm != nullptr) static_cast<void>(CFSM::PostCallback(r.fsm, event));
}

q6isp::sAEMetaData FrameRecord(sAEChannelContext& c) {
  // Without metadata this yields a zeroed record whose result id reads 0, which could equal a
  // frameId of 0. The procedures that act on a matching id therefore test the metadata pointer
  // first.
  const q6isp::sMetaData* meta = MetaOf(c);
  return meta != nullptr ? q6isp::AERecordOf(meta->exposure) : q6isp::sAEMetaData{};
}

bool FrameCarriesId(sAEChannelContext& c) {
  // Compares 16 bits because frameId is kept as a 16-bit counter that wraps: after 65535 comes 0,
  // and the masked id of the frame still matches.
  return (FrameRecord(c).appliedResultId & 0xFFFF) == RecOf(c).frameId;
}

void ClearHostWord(sAEChannelContext& c,
                   q6isp::wire::Le<uint32_t> q6isp::wire::sCIspMetaDataSharedAE::* word) {
  // The word is chosen by member pointer, so one helper serves all the host words cleared here. A
  // frame without a host record is left alone.
  if (q6isp::wire::sCIspMetaDataSharedAE* host = ae_frame::HostAE(c)) host->*word = 0;
}

// Normal frames.

int FSMProcess(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  sCAERec& r = RecOf(c);
  // A failed step ends the frame only when there is no result buffer either. If a buffer is held,
  // it is still posted, so the frame gets an answer.
  if (!ae_frame::Process(c, false, false, false) && r.result == nullptr) return 0;
  const q6isp::sMetaData* meta = MetaOf(c);
  // With afMode 2 the result goes out with all status flags cleared, whatever the engine step put
  // there. This has to come after Process and before Post.
  if (meta != nullptr && q6isp::LoadAEFrameInputs(*meta).afMode == 2) r.result->core.status = 0;
  Post(c);
  return 0;
}

int FSMSkipFrame(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  // The third argument is what sets this apart from FSMProcess. The return value is ignored
  // because the frame is answered either way.
  static_cast<void>(ae_frame::Process(c, false, true, false));
  Post(c);
  return 0;
}

int FSMSkipFrameUnderMainFlash(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  static_cast<void>(ae_frame::Process(c, false, true, false));
  // Cleared after the step and before the post, on each further frame that arrives while the
  // machine stays in kMainFlash.
  ClearHostWord(c, &q6isp::wire::sCIspMetaDataSharedAE::word1712);
  Post(c);
  return 0;
}

// Pre-flash.

void ProcessPreflash(sAEChannelContext& c, bool) {
  // One pre-flash frame: run the engine step, count it, then decide between kRunning and
  // kConverged and write that into the result. CheckAEDone later reads the byte to end the phase.
  sCAERec& r = RecOf(c);
  // A failed step leaves both counters untouched and posts nothing, so the limits count processed
  // frames and not arrived ones.
  if (!ae_frame::Process(c, true, false, false)) return;
  // Both counters stop at 0 and never go negative, which lets the tests below compare with 0
  // exactly.
  c.minCounter = std::max(c.minCounter - 1, 0);
  c.maxCounter = std::max(c.maxCounter - 1, 0);
  sAEMetaDataExt& result = *r.result;
  if (r.manualFlashSet != 0) {
    // With a manual flash setting there is nothing to converge to, so the first processed frame
    // already reports kConverged, and neither the stability flags nor the counters are consulted.
    PreflashStateOf(result) = kConverged;
  } else {
    bool stable = false;
    bool dark = false;
    bool bright = false;
    r.engine->GetStability(&stable, &dark, &bright);
    const bool anyFlag = stable || dark || bright;
    // The minimum always has to run out; after that either a stability flag or the exhausted
    // maximum is enough. With a minimum of 3 and a maximum of 10, a flag on frame 1 is held back
    // until frame 3 at the earliest, and a scene that never settles is accepted on frame 10.
    if ((anyFlag || c.maxCounter == 0) && c.minCounter == 0) {
      r.engine->StoreAEParamsWithPreflash();
      // The comparison of preflashIndex with 0 tells the engine the phase: it is true in the first
      // pre-flash, which stores index 1, and false in the second, which stores 0.
      r.engine->GetBrightnessDiff(c.flashLevel[0], static_cast<uint16_t>(c.flashLevel[1]),
                                  c.preflashIndex != 0, r.configurationByte,
                                  static_cast<uint32_t>(c.channel), 0);
      r.engine->GetMainFlashBrightnessInfo(&result.manualValues[0], &result.manualValues[1]);
      PreflashStateOf(result) = kConverged;
    } else {
      PreflashStateOf(result) = kRunning;
    }
  }
  // Added with OR, so flags already set by the engine step survive. Both the running and the
  // converged result carry it.
  result.core.status |= 0x1;
  Post(c);
}

void InitForPreflash(sAEChannelContext& c, size_t bytes, uint32_t index) {
  sCAERec& r = RecOf(c);
  // The limits are byte pairs in mainFlash: the first phase passes 0 and reads bytes 0 and 1, the
  // second passes 2 and reads bytes 2 and 3. The lower byte of a pair is the minimum.
  c.minCounter = c.mainFlash[bytes];
  c.maxCounter = c.mainFlash[bytes + 1];
  // Without metadata the flash levels of the earlier phase or capture stay in place.
  if (const q6isp::sMetaData* meta = MetaOf(c)) {
    const auto* flash = reinterpret_cast<const q6isp::sFlashMetaData*>(&meta->flash);
    c.flashLevel[0] = flash->levelPair[0];
    c.flashLevel[1] = flash->levelPair[1];
  }
  c.preflashIndex = index;
  // Reset before the step because ProcessPreflash returns early when the step fails; CheckAEDone
  // would otherwise take an old kConverged for the end of this phase.
  if (r.result != nullptr) PreflashStateOf(*r.result) = kRunning;
  // Must precede the step below, so that the engine already treats the starting frame as a
  // pre-flash frame.
  r.engine->SetPreflashActive(true);
  // The starting frame counts towards the limits. With a minimum of 1 the phase can converge on
  // this very frame.
  ProcessPreflash(c, true);
}

int FSMInitForPreflash1(void* owner) {
  InitForPreflash(ContextOf(owner), 0, 1);
  return 0;
}

int FSMInitForPreflash2(void* owner) {
  InitForPreflash(ContextOf(owner), 2, 0);
  return 0;
}

int FSMProcessPreflash(void* owner) {
  ProcessPreflash(ContextOf(owner), false);
  return 0;
}

void CheckAEDone(void* owner, int doneEvent) {
  // Shared by the state procedures of kPreflash1 and kPreflash2. Once the result no longer says
  // kRunning it posts the phase's frame event, which the table uses as the done signal:
  // kPreflash1Frame moves kPreflash1 to kPreflash1Settled, where further frames are skipped.
  sAEChannelContext& c = ContextOf(owner);
  sCAERec& r = RecOf(c);
  if (r.result != nullptr && PreflashStateOf(*r.result) != kRunning) {
    PostEvent(r, doneEvent);
    r.engine->SetPreflashActive(false);
  }
}

int FSMCheckAEDone1(void* owner, int) {
  CheckAEDone(owner, kPreflash1Frame);
  return 0;
}

int FSMCheckAEDone2(void* owner, int) {
  CheckAEDone(owner, kPreflash2Frame);
  return 0;
}

// The main flash and the restore after it.

int FSMCalcParamsMainFlash(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  sCAERec& r = RecOf(c);
  ClearHostWord(c, &q6isp::wire::sCIspMetaDataSharedAE::word1708);
  const q6isp::sMetaData* meta = MetaOf(c);
  if (meta == nullptr || r.result == nullptr) return 0;
  const q6isp::sAEMetaData frame = q6isp::AERecordOf(meta->exposure);
  const auto flags = static_cast<uint16_t>(frame.status);
  const auto request = static_cast<uint16_t>(frame.requestWord);
  // Two conditions let the main flash be computed: status and request word share no bit in their
  // low halves, and the frame carries the id last handed out. Otherwise nothing is posted and
  // frameId does not move.
  if ((flags & request) != 0 || !FrameCarriesId(c)) return 0;
  sAEMetaDataExt& result = *r.result;
  r.engine->AdjustParamsForMainFlash(&result.core);
  r.engine->GetMetaData(meta, &result, nullptr, nullptr, nullptr);
  r.engine->ManualFlashExposureOverride(&result.core);
  PreflashStateOf(result) = kMainFlash;
  // Assigned, not combined, and only after the engine calls, so whatever they left in the status
  // is replaced.
  result.core.status = kFlagsMainFlash;
  // When the result already carries the restore exposure, the ids for both are reserved at once:
  // with frameId 10 the result is numbered 11 and frameId jumps to 13. Without it, result and
  // frameId both become 11, and restoreMarker tells Restore that it still has to number an update
  // of its own.
  if (result.strobe.restoreExposure != 0) {
    r.engine->AddRestoreParamsForMainFlash(&result, r.suspended != 0 ? &r.saved : nullptr);
    result.core.appliedResultId = static_cast<uint16_t>(r.frameId + 1);
    r.frameId = static_cast<uint16_t>(r.frameId + 3);
    ae_frame::ProcessMatchingSlaveBracketing(c, *meta, result.bracketingMode);
  } else {
    r.frameId = static_cast<uint16_t>(r.frameId + 1);
    result.core.appliedResultId = r.frameId;
    c.restoreMarker = 1;
    ae_frame::ProcessMatchingSlave(c, *meta);
  }
  Post(c);
  return 0;
}

void Restore(sAEChannelContext& c, bool flashRestore) {
  sCAERec& r = RecOf(c);
  ae_frame::EstimateSceneBrightness(c);
  ClearHostWord(c, &q6isp::wire::sCIspMetaDataSharedAE::word1708);
  const q6isp::sMetaData* meta = MetaOf(c);
  if (meta == nullptr || r.result == nullptr) return;
  sAEMetaDataExt& result = *r.result;
  if (flashRestore) {
    r.engine->RestoreFlashOffAEParams(meta, &result, ae_frame::HostAE(c),
                                      r.suspended != 0 ? &r.saved : nullptr,
                                      reinterpret_cast<const q6isp::sFlashMetaData*>(&meta->flash));
    r.flashRestorePending = 1;
  }
  // The marker means the main-flash result held no restore exposure, so this result is a real
  // update: it gets the update flags and the next id, 12 in the example of FSMCalcParamsMainFlash.
  // Otherwise the restore is already under way, and this result goes out with no flags, an ISP
  // gain of 256 and the reserved id 13.
  if (c.restoreMarker != 0) {
    result.core.status |= kFlagsPosted;
    r.frameId = static_cast<uint16_t>(r.frameId + 1);
    c.restoreMarker = 0;
  } else {
    result.core.status = 0;
    result.core.ispGain = 256;
  }
  // Written after the branch because the marker case has just advanced frameId.
  result.core.appliedResultId = r.frameId;
  ae_frame::ProcessMatchingSlave(c, *meta);
  Post(c);
}

int FSMFlashRestore(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  sCAERec& r = RecOf(c);
  r.engine->SetExposureBiasInternal(r.engine->GetExposureBias(), c.biasStep, false);
  Restore(c, true);
  return 0;
}

// Bracketing.

uint32_t BracketTotal(const sCAERec& r) {
  const uint32_t mode = r.bracketing.mode;
  // Unified brackets win over multi-channel ones, and those over the plain bracket. BracketMode
  // must test in the same order, or the count would belong to another request than the mode.
  if (r.unifiedBracketing.mode == 15 || r.unifiedBracketing.mode == 16) {
    return r.unifiedBracketing.count;
  }
  if (r.multiChBracketing.mode == 17) return r.multiChBracketing.count;
  static_cast<void>(mode);
  return r.bracketing.count;
}

uint32_t BracketMode(const sCAERec& r) {
  if (r.unifiedBracketing.mode == 15 || r.unifiedBracketing.mode == 16) {
    return r.unifiedBracketing.mode;
  }
  // A leftover unified or multi-channel mode hides a new plain bracket, which is why the infrared
  // filter zeroes both modes when it installs a plain one.
  if (r.multiChBracketing.mode == 17) return 17;
  return r.bracketing.mode;
}

int FSMBracketingInit(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  sCAERec& r = RecOf(c);
  const uint32_t mode = BracketMode(r);
  c.bracketTotal = BracketTotal(r);
  c.bracketIssued = 0;
  c.bracketWait = 2 * c.bracketTotal + 2;
  // End of the first batch, exclusive. A total of 0 gives an empty batch, which ProcessBracketing
  // answers by finishing at once.
  c.bracketBatchEnd = std::min(c.bracketTotal, kBatch);
  // Taken once, before any bracketed exposure goes out, so that all batches are computed from the
  // same base exposure and do not drift with the scene.
  c.bracketEIT = r.engine->GetCurrentEIT();
  c.bracketingActive = 1;
  r.bracketBackup = r.engine->GetCurrentUpdate();
  const bool unified = mode >= 15 && mode <= 17;
  // Unified and multi-channel brackets run with limits of 0; only the plain bracket brings its
  // own. FSMBracketingRestore undoes this on the way out of kBracketing.
  r.engine->SetBracketingConstraints(unified ? 0 : r.bracketing.lowerLimit,
                                     unified ? 0 : r.bracketing.upperLimit);
  return 0;
}

/// The first active channel of the same session, the slave of a unified bracket.
const q6isp::SensorConfigParams* SessionSlave(sAEChannelContext& c) {
  sCAERec& r = RecOf(c);
  for (size_t ch = 0; ch < CAEVelmo::kMaxChannels; ++ch) {
    const sCAERec* other = A::Rec(*c.filter, ch);
    // Session 255 never matches, not even another 255, so it works as having no session. The
    // returned pointer looks into the other channel's record and is not owned by the caller.
    if (ch != c.channel && other != nullptr && other->stopped == 0 &&
        other->sessionId == r.sessionId && r.sessionId != 255) {
      return &other->sensorConfig;
    }
  }
  return nullptr;
}

void FillBracketBatch(sAEChannelContext& c, const q6isp::sMetaData& meta, uint32_t mode) {
  sCAERec& r = RecOf(c);
  sAEMetaDataExt& result = *r.result;
  CAEAFE& engine = *r.engine;
  auto* hostAE = ae_frame::HostAE(c);
  auto* hostCTM = ae_frame::HostCTM(c);
  // The batch is the half-open range from first to end. The multi-channel call wants a batch
  // number and a length instead: 24 to 30 becomes batch 2 with 6 entries, which works because each
  // batch starts at a multiple of 12.
  const uint32_t first = c.bracketIssued;
  const uint32_t end = c.bracketBatchEnd;
  bool matchSlaves = c.channel != 2;
  if (mode == 15 || mode == 16) {
    engine.GetMetaDataUnifiedBracketing(c.bracketEIT, first, end, &r.unifiedBracketing, &result,
                                        hostAE, hostCTM, &meta, &r.sensorConfig, SessionSlave(c));
  } else if (mode == 17) {
    engine.GetMetaDataMultiChUnifiedBracketing(
        r.multiChBracketing.channelCount, first / kBatch, c.bracketEIT, end - first,
        reinterpret_cast<const q6isp::sCIspCmdChChannelBracketingParams*>(
            r.multiChBracketing.frames),
        &result, hostAE, hostCTM, &meta, false, &r.sensorConfig);
    engine.MultiChBracketingSetFrameTime(&result);
  } else if (r.bracketing.rgbIRTable != 0) {
    engine.GetMetaDataRGBIRBracketing(c.bracketEIT, first, end, &r.bracketing, &result, hostAE,
                                      hostCTM, &meta);
    // The RGB-IR table path does not match slave channels, and neither does channel 2.
    matchSlaves = false;
  } else {
    engine.GetMetaDataBracketing(c.bracketEIT, first, end, &r.bracketing, &result, hostAE, hostCTM,
                                 &meta, &r.sensorConfig, nullptr);
    engine.AdjustBracketingVsizeForFocus(first, end, &r.bracketing, &result, &meta);
  }
  if (matchSlaves) ae_frame::ProcessMatchingSlaveBracketing(c, meta, mode);
}

void ProcessBracketing(sAEChannelContext& c, uint32_t mode) {
  sCAERec& r = RecOf(c);
  ae_frame::EstimateSceneBrightness(c);
  const q6isp::sMetaData* meta = MetaOf(c);
  if (meta == nullptr || r.result == nullptr) return;
  sAEMetaDataExt& result = *r.result;
  const q6isp::sAEMetaData frame = q6isp::AERecordOf(meta->exposure);
  // A batch may go out only on a frame that shows the last id has been applied and whose strobe
  // type is 0 or 3. Any other frame gets a report-only result that repeats the current id, has no
  // status flags and an EIT of all ones.
  if (!FrameCarriesId(c) || (frame.strobeType != 0 && frame.strobeType != 3)) {
    result.core.flickerFreq = c.frequencyInUse;
    r.engine->GetMetaData(meta, &result, ae_frame::HostAE(c),
                          reinterpret_cast<const q6isp::sFlashMetaData*>(&meta->flash),
                          ae_frame::HostCTM(c));
    result.core.appliedResultId = r.frameId;
    result.core.status = 0;
    PreflashStateOf(result) = kRunning;
    result.core.currentEIT = ~uint64_t{0};
    ae_frame::ClearOneShotFields(result, false);
    Post(c);
    return;
  }
  KTraceMarker(KTRACE_EVENT_AE_BRACKETING);
  ClearHostWord(c, &q6isp::wire::sCIspMetaDataSharedAE::bracketingActive);
  r.frameId = static_cast<uint16_t>(r.frameId + 1);
  result.core.appliedResultId = r.frameId;
  // Reached when all entries have been issued, or when the total was 0. The id has already
  // advanced by one at this point.
  if (c.bracketBatchEnd <= c.bracketIssued) {
    PostEvent(r, kBracketingDone);
    Post(c);
    return;
  }
  FillBracketBatch(c, *meta, mode);
  // Must be read before bracketBatchEnd moves on. With a total of 20, the end changes from 12 to
  // 20 below, and testing afterwards would finish the bracket with 8 entries unsent.
  const bool reachedTotal = c.bracketBatchEnd >= c.bracketTotal;
  // Moves frameId past the whole batch, so the next one waits for a frame that carries the new id.
  // From frameId 20 with 12 entries, the result is numbered 21 and frameId becomes 33; mode 100
  // takes one id more and ends at 34.
  const uint32_t base = mode == 100 ? r.frameId + 1u : r.frameId;
  r.frameId = static_cast<uint16_t>(base + (c.bracketBatchEnd - c.bracketIssued));
  c.bracketIssued = c.bracketBatchEnd;
  c.bracketBatchEnd = std::min(c.bracketBatchEnd + kBatch, c.bracketTotal);
  if (reachedTotal) PostEvent(r, kBracketingDone);
  Post(c);
}

int FSMBracketingProcess(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  ProcessBracketing(c, BracketMode(RecOf(c)));
  return 0;
}

int FSMBracketingRestore(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  RecOf(c).engine->RestoreBracketingConstraints();
  return 0;
}

// Force to stable.

int FSMForceToStable(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  sCAERec& r = RecOf(c);
  if (!ae_frame::Process(c, true, false, true)) return 0;
  // Counts only frames whose engine step succeeded, like the two limits below.
  ++c.forceToStableFrames;
  c.minCounter = std::max(c.minCounter - 1, 0);
  c.maxCounter = std::max(c.maxCounter - 1, 0);
  bool stable = false;
  bool dark = false;
  bool bright = false;
  r.engine->GetStability(&stable, &dark, &bright);
  const bool anyFlag = stable || dark || bright;
  // The flags of a posted update, while the counter is one below main-flash byte 1.
  const bool reportUpdate = c.maxCounter == static_cast<int32_t>(c.mainFlash[1]) - 1;
  // Keeps converging while no stability flag is up and the maximum has not run out.
  if (!anyFlag && c.maxCounter != 0) {
    if (reportUpdate) r.result->core.status |= kFlagsPosted;
    Post(c);
    return 0;
  }
  // A flag alone does not end the sequence: until the minimum is used up the frame is just posted,
  // and the flags are read afresh on the next one.
  if (c.minCounter == 0) {
    r.engine->StoreAEParamsWithFlashOff();
    PostEvent(r, kForceToStableDone);
    r.engine->SetPreflashActive(false);
    // A command may be waiting for this convergence. The flag is cleared together with the
    // acknowledgement, so a request is acknowledged once.
    if (c.forceToStablePending != 0) {
      c.forceToStablePending = 0;
      A::Acknowledge(*c.filter);
    }
  }
  if (reportUpdate) r.result->core.status |= kFlagsPosted;
  Post(c);
  return 0;
}

// Repeat sequences.

int FSMRepeatSequenceProcess(void* owner) {
  sAEChannelContext& c = ContextOf(owner);
  ae_frame::EstimateSceneBrightness(c);
  q6isp::sMetaData* meta = ae_frame::Metadata(c);
  if (meta == nullptr) return 0;
  // The hook owns the rest of the frame, including posting the result and raising kRepeatDone,
  // without which the machine remains in kRepeatSequence.
  c.filter->ProcessRepeatSequence(c.channel, meta, ae_frame::HostAE(c),
                                  ae_frame::HostRecord(c, nullptr));
  return 0;
}

using fsm::On;

}  // namespace

namespace ae_fsm {

// The transitions of a state are the On entries that follow it: event, next state, and optionally
// the procedure to run. A full flash capture goes from kStreaming through both pre-flash phases
// and their settled states to kMainFlash, and the next normal frame returns through
// FSMFlashRestore. Bracketing, force-to-stable and repeat ignore normal frames as an exit and need
// their done event; bracketing then skips two frames. Outside kStopped, kStop leads to kStreaming.
constexpr sCFSMElem m_staAEFSMDefinition[] = {
    fsm::Begin("AE"),
    fsm::State(kStopped, "Stopped"),
    On(kStart, "Start", kStreaming, "Streaming"),
    On(kStop, "Stop", kStopped, "Stopped"),
    fsm::State(kStreaming, "Streaming"),
    On(kNormalFrame, "Frame", kStreaming, "Streaming", &FSMProcess),
    On(kPreflash1Start, "Preflash1Start", kPreflash1, "Preflash1", &FSMInitForPreflash1),
    On(kBracketingStart, "Bracketing", kBracketing, "Bracketing", &FSMBracketingInit),
    On(kForceToStableStart, "ForceToStable", kForceToStable, "ForceToStable"),
    On(kRepeatStart, "Repeat", kRepeatSequence, "Repeat"),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kPreflash1, "Preflash1", &FSMCheckAEDone1),
    On(kPreflash1Start, "Preflash1Start", kPreflash1, "Preflash1", &FSMProcessPreflash),
    On(kPreflash1Frame, "Preflash1", kPreflash1Settled, "Preflash1Settled"),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &FSMCalcParamsMainFlash),
    On(kNormalFrame, "Frame", kStreaming, "Streaming", &FSMFlashRestore),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kPreflash1Settled, "Preflash1Settled"),
    On(kPreflash1Start, "Preflash1Start", kPreflash1Settled, "Preflash1Settled", &FSMSkipFrame),
    On(kPreflash1Frame, "Preflash1", kPreflash1Settled, "Preflash1Settled", &FSMSkipFrame),
    On(kPreflash2Start, "Preflash2Start", kPreflash2, "Preflash2", &FSMInitForPreflash2),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &FSMCalcParamsMainFlash),
    On(kNormalFrame, "Frame", kStreaming, "Streaming", &FSMFlashRestore),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kPreflash2, "Preflash2", &FSMCheckAEDone2),
    On(kPreflash2Start, "Preflash2Start", kPreflash2, "Preflash2", &FSMProcessPreflash),
    On(kPreflash2Frame, "Preflash2", kPreflash2Settled, "Preflash2Settled"),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &FSMCalcParamsMainFlash),
    On(kNormalFrame, "Frame", kStreaming, "Streaming", &FSMFlashRestore),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kPreflash2Settled, "Preflash2Settled"),
    On(kPreflash2Start, "Preflash2Start", kPreflash2Settled, "Preflash2Settled", &FSMSkipFrame),
    On(kPreflash2Frame, "Preflash2", kPreflash2Settled, "Preflash2Settled", &FSMSkipFrame),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &FSMCalcParamsMainFlash),
    On(kNormalFrame, "Frame", kStreaming, "Streaming", &FSMFlashRestore),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kMainFlash, "MainFlash"),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &FSMSkipFrameUnderMainFlash),
    On(kNormalFrame, "Frame", kStreaming, "Streaming", &FSMFlashRestore),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kBracketing, "Bracketing"),
    On(kNormalFrame, "Frame", kBracketing, "Bracketing", &FSMBracketingProcess),
    On(kBracketingDone, "BracketingDone", kBracketingSkip1, "BracketingSkip1",
       &FSMBracketingRestore),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kBracketingSkip1, "BracketingSkip1"),
    On(kNormalFrame, "Frame", kBracketingSkip2, "BracketingSkip2", &FSMSkipFrame),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kBracketingSkip2, "BracketingSkip2"),
    On(kNormalFrame, "Frame", kStreaming, "Streaming", &FSMSkipFrame),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kForceToStable, "ForceToStable"),
    On(kNormalFrame, "Frame", kForceToStable, "ForceToStable", &FSMForceToStable),
    On(kForceToStableDone, "ForceToStableDone", kStreaming, "Streaming"),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::State(kRepeatSequence, "Repeat"),
    On(kNormalFrame, "Frame", kRepeatSequence, "Repeat", &FSMRepeatSequenceProcess),
    On(kRepeatDone, "RepeatDone", kStreaming, "Streaming"),
    On(kStop, "Stop", kStreaming, "Streaming"),
    fsm::End(),
};

}  // namespace ae_fsm
