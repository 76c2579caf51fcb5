// The exposure filter's per-frame work: whether the engine runs on a frame (RunProcess), the body
// that feeds the engine and fills the result (Process), flicker detection on the row profile,
// the focal-length scale, and the exposure of the slave cameras of a session.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/wire.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/Algorithm/3A/ae_channel.h"
#include "q6isp/filters/Algorithm/3A/frame_numbers.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/wire/ctm_stats.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace {

// Feeds one frame's metadata, statistics and host sections to a channel's engine, decides whether
// the engine steps, and leaves the outcome in the channel's result record. Process drives the
// path: it loads the engine, asks the filter's RunProcess for the decision, then either fills a
// skipped result or detects flicker, steps the engine, numbers the result and hands the exposure
// on to the slaves. Channel state lives in sAEChannelContext and sCAERec, while the watermark and
// the auto-resume mask are shared by the whole filter. The 16-bit frameId links results to frames:
// a frame whose applied id equals it has caught up.
constexpr char kLogSource[] = "q6isp/filters/Algorithm/3A/CAEVelmo";

using A = AEFilterAccess;
using q6isp::sAEMetaData;
using q6isp::sAEMetaDataExt;

// ORed into the status of the first stepped result after a resume. The value contains bit 0x2, so
// such a result also refreshes slaveUpdateByte, and being non-zero it takes a new id.
constexpr uint16_t kResumeFlags = 0x5E;
// A result with this marker covers several frames and takes one id for each of them.
constexpr int32_t kBracketMarker = 256;
constexpr uint32_t kFrameMask = 0xFFFFFF;
constexpr uint32_t kFlickerValues = 32;
// All ones marks a result that carries no current EIT, because the engine did not step.
constexpr uint64_t kNoEIT = ~uint64_t{0};

sCAERec& RecOf(sAEChannelContext& c) { return *A::Rec(*c.filter, c.channel); }

int DebugLevel(const sAEChannelContext& c) { return A::DbgLevel(*c.filter); }

/// Where the optional blocks of the statistics put the AE/AWB element and the row sums.
struct StatisticsLayout {
  const q6isp::_TILE_Stat_Elem* tiles = nullptr;
  const q6isp::_TILE_Stat_Elem* aeawb = nullptr;  ///< The AE/AWB element: the same sixteen words.
  const uint32_t* rows = nullptr;                 ///< Section A: one luma sum a row.
  uint32_t rowCount = 0;
  const uint16_t* motion = nullptr;
  // The 3 applies only to a layout without statistics; otherwise LayoutOf overwrites it with the
  // block's own stride.
  uint32_t motionStride = 3;
};

// Null statistics give an empty layout, so callers can pass its null pointers on to SetStats and
// DetectFlicker without a test of their own.
StatisticsLayout LayoutOf(const q6isp::_FE_3A_Stats_Q8* stats, size_t size) {
  StatisticsLayout layout;
  if (stats == nullptr) return layout;
  const auto* base = reinterpret_cast<const std::byte*>(stats);
  const std::span<const std::byte> block(base, size);
  const uint64_t area = stats->miscAreaOffset;
  // The row and column sections are measured in bytes and count as zero when disabled, so a
  // disabled section takes no room in the offsets below.
  const uint64_t a = stats->lumaRowSumEnable != 0 ? uint64_t{stats->lumaRows} : 0;
  const uint64_t c = stats->lumaColumnSumEnable != 0 ? uint64_t{stats->lumaColumns} : 0;
  // The element sits behind the optional sections, so its offset is the sum of those present. With
  // 512 bytes of row sums, no column sums and only hist0 enabled it is area + 512 + 4736 + 3072,
  // that is area + 8320. Every enable flag must be counted, or the element is read from the middle
  // of a histogram.
  const uint64_t element = area + a + c + 4736 + (stats->colorHistEnable != 0 ? 16384 : 0) +
                           (stats->hist0Enable != 0 ? 3072 : 0) +
                           (stats->hist0BEnable != 0 ? 3072 : 0) +
                           (stats->hist1Enable != 0 ? 4096 : 0);
  layout.tiles = base::View<q6isp::_TILE_Stat_Elem>(block, stats->tileAreaOffset);
  layout.aeawb = base::View<q6isp::_TILE_Stat_Elem>(block, element);
  // The view only covers the first row sum, so the end of the whole section is compared with the
  // block size as well. If it does not fit, rows stays null and flicker detection keeps the
  // frequency in use.
  if (a != 0 && base::View<uint32_t>(block, area) != nullptr && area + a <= size) {
    layout.rows = reinterpret_cast<const uint32_t*>(base + area);
    // Bytes to rows: a section of 512 bytes holds 128 sums.
    layout.rowCount = static_cast<uint32_t>(a / sizeof(uint32_t));
  }
  // The statistics filter writes the records' address for this processor, or their offset.
  const uint64_t pointer = stats->motionRecords;
  const uint32_t offset = stats->motionOffset;
  if (pointer != 0) {
    layout.motion = reinterpret_cast<const uint16_t*>(static_cast<uintptr_t>(pointer));
  } else if (offset != 0) {
    layout.motion = base::View<uint16_t>(block, offset);
  }
  layout.motionStride = stats->motionStride;
  return layout;
}

// Gives 0 under the same conditions in which Statistics gives null for lack of a buffer, so the
// pointer and the size handed to LayoutOf agree.
size_t StatisticsSize(const sAEChannelContext& c) {
  if (c.bufferCount <= kAEStatistics || c.buffers[kAEStatistics] == nullptr) return 0;
  return c.buffers[kAEStatistics]->DataGet().size();
}

/// The frequency that flicker detection finds on the row profile, 16.16 Hz; the one in use when
/// the frame has no profile.
uint32_t DetectFlicker(sAEChannelContext& c, const StatisticsLayout& layout,
                       const sAEMetaData& frame) {
  // With fewer than 32 rows perGroup would be 0 and the mean below would divide by zero.
  if (layout.rows == nullptr || layout.rowCount < kFlickerValues) return c.frequencyInUse;
  // The profile: 32 equal groups of the rows, each its integer mean.
  uint32_t values[kFlickerValues];
  // The division drops a remainder: 128 rows make groups of 4, while 100 rows make groups of 3 and
  // leave the last 4 rows unused.
  const uint32_t perGroup = layout.rowCount / kFlickerValues;
  for (uint32_t g = 0; g < kFlickerValues; ++g) {
    // The sum is 64 bits wide because several 32-bit row sums can exceed 32 bits before the
    // division.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < perGroup; ++i) sum += layout.rows[g * perGroup + i];
    values[g] = static_cast<uint32_t>(sum / perGroup);
  }
  KTraceMarker(KTRACE_EVENT_B_LRS);
  // The detector compares whole hertz with 50 and 60.
  const uint32_t hostHz = (c.hostFrequency + 0x8000) >> 16;
  const uint32_t hz =
      c.flicker->Process(values, kFlickerValues, layout.rowCount, frame.exposureTimeUs, hostHz);
  KTraceMarker(KTRACE_EVENT_E_LRS);
  // Back to 16.16, the format of frequencyInUse: 60 becomes 0x3C0000.
  return hz << 16;
}

void UpdateFocalScale(sAEChannelContext& c, sCAERec& r) {
  sLensFocalLengthEntry entry{};
  // Without the service or an entry for this channel the scale of an earlier frame stays in force.
  if (CLensService::instance == nullptr ||
      !CLensService::instance->FocalLengthLatestGet(static_cast<uint32_t>(c.channel), entry)) {
    return;
  }
  // A previous focal length of zero gives ratio 0, which lies outside the accepted range and so
  // ends in the fallback to the base scale.
  const float ratio = entry.previousFocalLength != 0.0f
                          ? entry.effectiveFocalLength / entry.previousFocalLength
                          : 0.0f;
  // The scale follows the square of the ratio: 1.1 gives 1.21 times the base. It always starts
  // from focalScaleBase, not from the last scale, so repeated frames do not compound it.
  if (ratio >= 0.9f && ratio <= 1.25f) {
    r.focalScale = ratio * ratio * r.focalScaleBase;
    return;
  }
  r.focalScale = r.focalScaleBase;
  VRN_LOG_AT(DebugLevel(c), vrn::kErrorLevel, vrn::prefix::kError,
             "%s: ch %zu, Out of norm focalLengthRatio %f (efl %f, pfl %f)", A::Name(*c.filter),
             c.channel, static_cast<double>(ratio), static_cast<double>(entry.effectiveFocalLength),
             static_cast<double>(entry.previousFocalLength));
}

/// A pending suspend takes effect.
void ApplyPendingSuspend(sAEChannelContext& c, sCAERec& r) {
  if (c.suspendRequested == 0) return;
  // Clearing the request first makes a second call harmless: it returns before it can take another
  // lockEIT or acknowledge twice.
  c.suspendRequested = 0;
  r.suspended = 1;
  // Later bias changes on the locked channel are computed from this EIT, so it must be read before
  // the engine steps again.
  r.lockEIT = r.engine->GetCurrentEIT();
  A::Acknowledge(*c.filter);
}

/// The result of a frame on which the engine does not step.
void SkippedResult(sAEChannelContext& c, sCAERec& r, const q6isp::sMetaData& meta,
                   const sAEMetaData& frame, bool aeValid) {
  // On an invalid frame a suspend takes effect here, since such a frame never reaches the step. On
  // a valid but skipped frame it stays pending, and RunProcess holds the engine back until the ids
  // match, unless a restart is under way.
  if (c.suspendRequested != 0 && !aeValid) ApplyPendingSuspend(c, r);
  c.filter->PostExposureControlProcess(c.channel, const_cast<q6isp::sMetaData*>(&meta),
                                       ae_frame::HostRecord(c, nullptr), true);
  r.engine->EstimateCurrentBrightness();
  sAEMetaDataExt& result = *r.result;
  if (frame.captureType == 6) static_cast<void>(r.engine->CalculateFlashLTMAdjustment());
  result.core.flickerFreq = c.frequencyInUse;
  r.engine->GetMetaData(&meta, &result, ae_frame::HostAE(c),
                        reinterpret_cast<const q6isp::sFlashMetaData*>(&meta.flash),
                        ae_frame::HostCTM(c));
  // Written after GetMetaData, which receives the same record, so these values have the last word.
  // The id is repeated and frameId does not advance, because a skipped frame brings no new
  // exposure.
  result.core.appliedResultId = r.frameId;
  result.core.status = 0;
  result.core.currentEIT = kNoEIT;
  ++c.framesSkipped;
}

}  // namespace

namespace ae_frame {

// Null stands for a missing buffer as well as for one in which the record cannot be viewed;
// Process and EstimateSceneBrightness both give up on it.
q6isp::sMetaData* Metadata(const sAEChannelContext& c) {
  if (c.bufferCount <= kAEMetadata || c.buffers[kAEMetadata] == nullptr) return nullptr;
  return base::View<q6isp::sMetaData>(c.buffers[kAEMetadata]->DataGet());
}

// The size is written only when the buffer exists, so a caller must preset it or test the returned
// pointer first.
q6isp::wire::sCIspMetaDataShared* HostRecord(const sAEChannelContext& c, size_t* size) {
  if (c.bufferCount <= kAEHostMetadata || c.buffers[kAEHostMetadata] == nullptr) return nullptr;
  const std::span<std::byte> data = c.buffers[kAEHostMetadata]->DataGet();
  if (size != nullptr) *size = data.size();
  return base::View<q6isp::wire::sCIspMetaDataShared>(data);
}

namespace {
template <typename Section>
Section* SectionOf(const sAEChannelContext& c, size_t index) {
  size_t size = 0;
  q6isp::wire::sCIspMetaDataShared* host = HostRecord(c, &size);
  if (host == nullptr || index >= q6isp::wire::kHostMetaDataSectionCount) return nullptr;
  const uint32_t offset = host->sectionOffset[index];
  // Offset 0 would be the start of the shared record itself, so it stands for a section that is
  // absent.
  if (offset == 0) return nullptr;
  return base::View<Section>(std::span(reinterpret_cast<std::byte*>(host), size), offset);
}
/// The tone-statistics section.
constexpr size_t kSectionCTMStats = 57;
}  // namespace

q6isp::wire::sCIspMetaDataSharedAE* HostAE(const sAEChannelContext& c) {
  return SectionOf<q6isp::wire::sCIspMetaDataSharedAE>(c, q6isp::wire::kSectionAE);
}

q6isp::wire::sCIspMetaDataSharedCTMStats* HostCTM(const sAEChannelContext& c) {
  return SectionOf<q6isp::wire::sCIspMetaDataSharedCTMStats>(c, kSectionCTMStats);
}

const q6isp::_FE_3A_Stats_Q8* Statistics(const sAEChannelContext& c) {
  if (c.bufferCount <= kAEStatistics || c.buffers[kAEStatistics] == nullptr) return nullptr;
  // The buffer is invalidated before the pointer is taken, so every read through the result comes
  // after it. Call this before reading a frame's statistics rather than keeping an old pointer.
  c.buffers[kAEStatistics]->Invalidate();
  return base::View<q6isp::_FE_3A_Stats_Q8>(c.buffers[kAEStatistics]->DataGet());
}

// The call changes state even when it answers false: it clears bits of the auto-resume mask,
// raises the watermark and counts bracketWait down. It must therefore run once for a frame; a
// second call would shorten the bracketing wait.
bool RunProcess(CAEVelmo& filter, size_t channel, const q6isp::sMetaData& meta, bool, bool skip,
                uint32_t captureType) {
  sAEChannelContext& c = *A::Context(filter, channel);
  sCAERec& r = *A::Rec(filter, channel);
  const sAEMetaData frame = q6isp::AERecordOf(meta.exposure);
  const q6isp::sAEFrameInputs in = q6isp::LoadAEFrameInputs(meta);

  // 1. Auto-resume once every channel that the suspended one waits for has shown a frame.
  uint8_t& mask = A::AutoResumeMask(filter);
  if (mask != 0) {
    // Each frame strikes out its own channels. With a mask of 0b0110, a frame of 0b0010 leaves
    // 0b0100, and a later frame of 0b0100 empties the mask and resumes the channel.
    mask &= static_cast<uint8_t>(~in.channelMask);
    if (mask == 0) ResumeChannel(filter, A::AutoResumeChannel(filter));
  }
  // 2. Synchronised with the last posted result.
  const bool idMatches = (frame.appliedResultId & 0xFFFF) == r.frameId;
  bool synchronised = true;
  // The match is demanded only while bracketing, a flash restore or a suspend is pending;
  // otherwise the engine may run with results still on their way. A restart lifts the demand.
  if (r.restart == 0 &&
      (c.bracketingActive != 0 || r.flashRestorePending != 0 || c.suspendRequested != 0)) {
    synchronised = idMatches;
  }
  // 3. The frame-index watermark of master-3A channels.
  const uint32_t master3A = CSystemConfigurator::instance != nullptr
                                ? CSystemConfigurator::instance->Master3AChannelMaskGet()
                                : 0;
  // The shift binds before the AND, so this tests the channel's own bit: mask 0b0101 selects
  // channels 0 and 2. Their frames share one watermark, and a frame older than it does not run the
  // engine.
  if ((master3A >> channel & 1) != 0) {
    FrameNumberMark& watermark = A::Watermark(filter);
    if (!watermark.Older(in.frameIndex)) {
      watermark.Raise(in.frameIndex);
    } else if (synchronised) {
      synchronised = false;
    }
  }
  // 4. The engine runs on synchronised frames of the process frequency.
  const uint32_t frequency = A::ProcessFrequency(filter);
  const uint32_t frameNumber = frame.frameNumber & kFrameMask;
  // A frequency of 3 runs frames 0, 3, 6 and so on. Frequency 0 is handled apart, both to avoid a
  // modulo by zero and to run only when the masked frame number is 0.
  const bool onFrequency = frequency == 0 ? frameNumber == 0 : frameNumber % frequency == 0;
  const bool run = synchronised && !skip && captureType != 2 && onFrequency && frame.aeValid != 0;
  // 5. Bracketing ends with its last frame, or when it was waited for too long.
  if (c.bracketingActive != 0) {
    // The run decision above has already used bracketingActive, so ending it here counts from the
    // next frame. With bracketWait 2, two frames without the last capture count it down to 0 and
    // the third ends bracketing with the warning.
    if (in.bracketingLast != 0) {
      c.bracketingActive = 0;
    } else if (c.bracketWait != 0) {
      --c.bracketWait;
    } else {
      c.bracketingActive = 0;
      VRN_LOG_AT(DebugLevel(c), vrn::kWarningLevel, vrn::prefix::kWarning,
                 "Waited and never saw bracketingCaptureLast!");
    }
  }
  // 6. The capture filter has applied the restore.
  if (idMatches) r.flashRestorePending = 0;
  return run;
}

// Answers true only when a new result was worked out, by the engine's step or by a report on a
// locked channel. False covers both missing inputs, where the result is untouched, and a skipped
// frame, where SkippedResult has filled it.
bool Process(sAEChannelContext& c, bool preflash, bool skip, bool lockedOnly) {
  CAEVelmo& filter = *c.filter;
  sCAERec& r = RecOf(c);
  const q6isp::sMetaData* metaPointer = Metadata(c);
  if (metaPointer == nullptr || r.result == nullptr || r.engine == nullptr) return false;
  const q6isp::sMetaData& meta = *metaPointer;
  CAEAFE& engine = *r.engine;
  sAEMetaDataExt& result = *r.result;

  // 1-2. Statistics and host sections into the engine.
  const q6isp::_FE_3A_Stats_Q8* stats = Statistics(c);
  q6isp::wire::sCIspMetaDataSharedAE* hostAE = HostAE(c);
  q6isp::wire::sCIspMetaDataSharedCTMStats* hostCTM = HostCTM(c);
  // A preflash frame is treated as unlocked even on a suspended channel; the step further down
  // applies the same condition.
  const bool locked = r.suspended != 0 && !preflash;
  if (hostAE != nullptr) hostAE->word1708 = locked ? 1 : 0;
  const StatisticsLayout layout = LayoutOf(stats, StatisticsSize(c));
  engine.SetStats(&meta, stats, layout.aeawb, layout.motion, layout.motionStride);

  // 3-4. The frame's exposure record.
  const sAEMetaData frame = q6isp::AERecordOf(meta.exposure);
  const q6isp::sAEFrameInputs in = q6isp::LoadAEFrameInputs(meta);
  c.lastIncomingCounter = frame.incomingCounter;
  c.lastStatus = frame.status;
  c.lastRequest = frame.requestWord;
  engine.SetUpdateInEffectFrame(static_cast<uint16_t>(frame.incomingCounter));
  // The result record is kept from frame to frame, so the old status must go before anything tests
  // or extends it.
  result.core.status = 0;
  // On pipe 5 the last EIT and the previous scene brightness come from the host's AE section; on
  // other pipes, or without that section, the frame's own record supplies the update.
  if (hostAE != nullptr && in.capturePipe == 5) {
    q6isp::EITUpdateParams update = engine.GetCurrentUpdate();
    update.EIT = hostAE->lastEIT;
    engine.SetCurrentUpdate(update);
    engine.SetPreSceneBrightness(hostAE->prevSceneBrightness);
  } else {
    engine.SetCurrentEITUpdateParam(&frame);
  }
  // 5. A valid frame after invalid ones restarts convergence.
  const bool aeValid = frame.aeValid != 0;
  // Only the change from invalid to valid lands here. Taking the frame's id as frameId makes the
  // two match at once. If the frame is then skipped, r.restart stays set, and the next frame that
  // steps resets the engine again.
  if (aeValid && c.previousAEValid == 0) {
    r.restart = 1;
    engine.Reset();
    r.frameId = static_cast<uint16_t>(frame.appliedResultId);
  }
  c.previousAEValid = aeValid ? 1 : 0;

  // 6. No step on this frame.
  if (!filter.RunProcess(c.channel, &meta, preflash, skip, frame.captureType)) {
    SkippedResult(c, r, meta, frame, aeValid);
    return false;
  }
  // 7. Flicker, then the hook.
  c.framesSkipped = 0;
  c.bracketWait = 0;
  // A forced frequency replaces detection altogether, so the detector does not see the profile of
  // such frames.
  if (c.forcedFrequency != 0) {
    c.frequencyInUse = c.forcedFrequency;
  } else {
    c.frequencyInUse = DetectFlicker(c, layout, frame);
  }
  KTraceMarker(KTRACE_EVENT_B_AE);
  filter.PostExposureControlProcess(c.channel, const_cast<q6isp::sMetaData*>(&meta),
                                    HostRecord(c, nullptr), false);
  // Outside a restart, a frame with a suspend pending gets here only if its id matches the last
  // result, so the EIT locked belongs to an exposure already in effect.
  ApplyPendingSuspend(c, r);

  const auto* flash = reinterpret_cast<const q6isp::sFlashMetaData*>(&meta.flash);
  // A suspended channel that still waits for auto-resume does not count as locked: it goes through
  // the engine's step, and its status is cleared afterwards.
  const bool lockedChannel = r.suspended != 0 && A::AutoResumeMask(filter) == 0;
  if (lockedChannel && (c.biasChangedWhileLocked != 0 || r.manualPending != 0)) {
    // 8. A locked channel only reports what a new bias or a manual set gives.
    engine.EstimateCurrentBrightness();
    // One report is made per frame. If a bias change and a manual set are both waiting, the bias
    // goes first and the manual set waits for the next frame that runs.
    if (c.biasChangedWhileLocked != 0) {
      c.biasChangedWhileLocked = 0;
      engine.GetMetaDataExpBias(&meta, r.lockEIT, &result, hostAE, hostCTM, true);
      StoreAEParams(r);
    } else {
      r.manualPending = 0;
      engine.GetMetaDataExpManual(&meta, &result, &r.manual, hostAE, hostCTM, &r.sensorConfig);
    }
  } else {
    // 9. The engine's step.
    if (r.restart != 0) engine.Reset();
    engine.Process(c.frequencyInUse, &meta, layout.motion, layout.motionStride,
                   r.suspended != 0 && !preflash, lockedOnly);
    engine.GetMetaData(&meta, &result, hostAE, flash, hostCTM);
    if (c.intermediateGainOutput != 0 && r.restart == 0)
      engine.GetIntermediateGain(&meta, &result.core);
    filter.PreExposureControlProcess(c.channel, &result);
    // The engine keeps stepping while suspended, but a zero status stops the result from taking a
    // new id. This must come after the hook, which can still change the result.
    if (r.suspended != 0 && !preflash) result.core.status = 0;
  }
  // 10.
  r.restart = 0;
  KTraceMarker(KTRACE_EVENT_E_AE);
  if (c.resumeReported != 0 && r.suspended == 0) {
    // Added after the suspend branch has zeroed the status and before the numbering, so the resume
    // report survives and gets an id of its own.
    result.core.status |= kResumeFlags;
    c.resumeReported = 0;
  }
  // 11. The id the result carries, and the one the next result expects.
  if (result.core.status == 0) {
    result.core.appliedResultId = r.frameId;
  } else if (result.marker != kBracketMarker) {
    r.frameId = static_cast<uint16_t>(r.frameId + 1);
    result.core.appliedResultId = r.frameId;
    ++c.updatesSent;
  } else {
    result.core.appliedResultId = static_cast<uint16_t>(r.frameId + 1);
    r.frameId = static_cast<uint16_t>(r.frameId + result.frameCount);
    ++c.updatesSent;
  }
  // bracketHeld has to be saved here, since ClearOneShotFields zeroes it at the end of the frame.
  if ((result.core.status & 0x2) != 0) c.slaveUpdateByte = result.bracketHeld;
  c.lastOutputFlags = result.core.status;
  // 12-13.
  UpdateFocalScale(c, r);
  // Runs after the status is final, because a non-zero status is what lets the slaves change the
  // master's frame time.
  ProcessMatchingSlave(c, meta);
  if ((frame.appliedResultId & 0xFFFF) < r.frameId) c.frameIndexAhead = 1;
  ClearOneShotFields(result, result.marker == kBracketMarker);
  return true;
}

// Feeds the engine as Process does but neither steps it nor touches the result, the ids or the
// restart state.
void EstimateSceneBrightness(sAEChannelContext& c) {
  sCAERec& r = RecOf(c);
  const q6isp::sMetaData* meta = Metadata(c);
  if (meta == nullptr || r.engine == nullptr) return;
  const q6isp::_FE_3A_Stats_Q8* stats = Statistics(c);
  const StatisticsLayout layout = LayoutOf(stats, StatisticsSize(c));
  const sAEMetaData frame = q6isp::AERecordOf(meta->exposure);
  r.engine->SetCurrentEITUpdateParam(&frame);
  r.engine->SetStats(meta, stats, layout.aeawb, layout.motion, layout.motionStride);
  r.engine->EstimateCurrentBrightness();
}

// frameCount survives only for a bracket, whose later handling loops over that many records.
void ClearOneShotFields(sAEMetaDataExt& result, bool keepBracketCount) {
  result.core.held = 0;
  result.bracketHeld = 0;
  result.bracketFlag = 0;
  if (!keepBracketCount) result.frameCount = 0;
}

void PostResult(sAEChannelContext& c) {
  sCAERec& r = RecOf(c);
  CPipe* pipe = A::Output(*c.filter, c.channel);
  if (pipe == nullptr || r.output == nullptr) return;
  // The pipe takes the consumer's reference.
  CBuffer* const buffers[] = {r.output};
  // Posting does not wait for room in the pipe, and the outcome is not reported to the caller.
  static_cast<void>(
      pipe->Post(vrnMsg::Buffers(A::NextMessageSequence(*c.filter), buffers), os::kNoWait));
}

void StoreAEParams(sCAERec& r) {
  if (r.engine != nullptr) r.engine->StoreAEParams(&r.saved);
}

void ResumeChannel(CAEVelmo& filter, size_t channel) {
  sAEChannelContext* c = A::Context(filter, channel);
  sCAERec* r = A::Rec(filter, channel);
  if (c == nullptr || r == nullptr || r->engine == nullptr) return;
  StoreAEParams(*r);
  const int state = r->fsm != nullptr ? CFSM::Get(r->fsm) : -1;
  if (r->suspended != 0 && (state == ae_fsm::kStopped || state == ae_fsm::kStreaming)) {
    r->engine->RestoreAEParams(&r->saved);
  }
  // The flag makes the next stepped result carry the resume flags. It is set even if the channel
  // was not suspended.
  c->resumeReported = 1;
  r->suspended = 0;
}

void ProcessMatchingSlave(sAEChannelContext& c, const q6isp::sMetaData& meta) {
  CAEVelmo& filter = *c.filter;
  sCAERec& master = RecOf(c);
  const sAEMetaData frame = q6isp::AERecordOf(meta.exposure);
  // Reset before the early returns, so that a frame without slaves does not leave the count of an
  // earlier one.
  master.slaveCount = 0;
  // Session 255 means that the channel belongs to no session.
  if (frame.aeValid == 0 || master.sessionId == 255) return;
  size_t slaves[3];
  size_t count = 0;
  // Picks at most three running channels of the same session that already have an EIT; the channel
  // itself and channel 5 are left out.
  for (size_t ch = 0; ch < CAEVelmo::kMaxChannels && count < std::size(slaves); ++ch) {
    sCAERec* other = A::Rec(filter, ch);
    if (ch == c.channel || ch == 5 || other == nullptr || other->engine == nullptr) continue;
    if (other->stopped != 0 || other->eitSet == 0 || other->sessionId != master.sessionId) continue;
    slaves[count++] = ch;
  }
  if (count == 0) return;
  sAEMetaDataExt& result = *master.result;
  // Each slave's adjustment starts from the frame size the previous one returned, so the final
  // value takes all of them into account. A separate pass finishes this first; otherwise the first
  // slave would get its exposure from a frame time that a later slave still changes.
  if (result.core.status != 0) {
    for (size_t i = 0; i < count; ++i) {
      const sCAERec& slave = *A::Rec(filter, slaves[i]);
      result.core.vFrameSize = master.engine->AdjuastMasterFrameTime(
          result.core.vFrameSize, false, &master.sensorConfig, &slave.sensorConfig);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    sCAERec& slave = *A::Rec(filter, slaves[i]);
    sAEChannelContext& slaveContext = *A::Context(filter, slaves[i]);
    const uint32_t maxIntegration = slave.engine->GetMaxIntegrationTime();
    const uint32_t gainCap = slave.engine->GetGainCap();
    q6isp::SlaveUpdateParams& entry = master.slaves[i];
    master.engine->SetSlaveExposure(&result, &entry, &master.sensorConfig, &slave.sensorConfig,
                                    maxIntegration, gainCap, slaveContext.slaveForceUpdate != 0);
    // The force flag is spent by the call above and so works for one frame.
    slaveContext.slaveForceUpdate = 0;
    // Tells the slave's own engine what the master chose.
    slave.engine->SetPreviousEITUpdate(static_cast<int32_t>(entry.EIT));
  }
  master.slaveCount = static_cast<uint32_t>(count);
}

void ProcessMatchingSlaveBracketing(sAEChannelContext& c, const q6isp::sMetaData&, uint32_t mode) {
  CAEVelmo& filter = *c.filter;
  sCAERec& master = RecOf(c);
  if (master.result == nullptr) return;
  sAEMetaDataExt& result = *master.result;
  size_t slaves[3];
  size_t count = 0;
  // Mode 17 names its channels in multiChBracketing, up to three; other modes look for up to two
  // in the master's session.
  const size_t limit = mode == 17 ? 3 : 2;
  if (mode == 17) {
    const auto& multi = master.multiChBracketing;
    for (size_t i = 0; i < std::min<size_t>(multi.channelCount, 3) && count < limit; ++i) {
      const size_t ch = multi.channels[i];
      if (ch != c.channel && A::Rec(filter, ch) != nullptr) slaves[count++] = ch;
    }
  } else if (master.sessionId != 255) {
    for (size_t ch = 0; ch < CAEVelmo::kMaxChannels && count < limit; ++ch) {
      sCAERec* other = A::Rec(filter, ch);
      if (ch == c.channel || ch == 5 || other == nullptr || other->eitSet == 0) continue;
      if (other->sessionId == master.sessionId) slaves[count++] = ch;
    }
  }
  // Both caps, 13 here and kAEBracketFrames in the loop, keep a large frameCount from running past
  // the record arrays.
  const size_t frames = std::min<size_t>(result.frameCount, 13);
  for (size_t f = 0; f < frames && f < q6isp::kAEBracketFrames; ++f) {
    q6isp::EITUpdateParams& record = result.records.sets.a[f];
    // The frame size of a record is settled with every slave before any slave exposure is derived
    // from it.
    for (size_t i = 0; i < count; ++i) {
      sCAERec& slave = *A::Rec(filter, slaves[i]);
      record.vFrameSize = master.engine->AdjuastMasterFrameTime(
          record.vFrameSize, false, &master.sensorConfig, &slave.sensorConfig);
    }
    // Only the first two slaves get an exposure of their own; a third one in mode 17 affects the
    // frame time alone.
    for (size_t i = 0; i < count && i < 2; ++i) {
      sCAERec& slave = *A::Rec(filter, slaves[i]);
      master.engine->SetSlaveExposureBKT(&record, &result.records.sets.b[f], &master.slaves[i],
                                         &master.sensorConfig, &slave.sensorConfig);
    }
  }
}

}  // namespace ae_frame
