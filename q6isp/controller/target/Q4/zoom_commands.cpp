// The host's zoom commands in the two-channel layer: one channel's zoom (or the rear pair's, the
// second camera taking over above the optical ratio between them), and the multi-camera zoom,
// whose channels are split into synchronisation groups that each change on one frame.
//
// A channel that does not stream keeps its factors for its start. Channels and group members
// outside the controller's channels are skipped.
#include "q6isp/wire/zoom_commands.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/zoom_update.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/os/environment.h"

namespace {

using q6isp::kZoom1x;

/// Boot argument 16, bit 1: the classic capture line.
constexpr size_t kCaptureLineBootArg = 16;
constexpr uint32_t kClassicLineBit = 1u << 1;
/// The classic line's own group.
constexpr uint16_t kClassicGroupChannel = 4;

/// The crops the processing-window service takes from a mapping.
constexpr uint32_t kZoomCropMask = 0x5F;
/// ... and from a per-output mapping: with the first stage's window of a cascaded back end.
constexpr uint32_t kMultiCamCropMask = 0x405F;

/// The processing-window rectangles of a mapping, by slot.
void MappingToWindows(const q6isp::sZoomMapping& m, sProcWindowRect crops[kProcWindowCropLast]) {
  // Slots without a line below keep what the caller put there; ZoomWindowsInform clears the whole
  // array first.
  const auto put = [&](eProcWindowCrop slot, const q6isp::wire::sBTRect& r) {
    crops[slot] = {r.x, r.y, r.width, r.height};
  };
  put(PW_CROP_SENSOR, m.sensorCrop);
  put(PW_CROP_FRONT_END, m.frontEndCrop);
  put(PW_CROP_FSCL, m.fesCrop);
  put(PW_CROP_BES, m.besCrop[0]);
  put(PW_CROP_BES_AUX, m.besCrop[1]);
  put(PW_CROP_YCC, m.yccCrop);
  // Filled for both callers, but the two crop masks differ in bit 14 (0x4000) alone, so only the
  // per-output mapping passes this window on.
  put(PW_CROP_14, m.stageWindow[0]);
}

/// (a · b + 512) >> 10: the product of two Q10 factors, rounded.
uint32_t Product(uint32_t a, uint32_t b) {
  // Widened to 64 bits before multiplying, since two large factors overflow 32. 1.5x by 1.5x is
  // 1536 · 1536 = 2359296, giving 2304, or 2.25x.
  return static_cast<uint32_t>((uint64_t{a} * b + 512) >> 10);
}

// The Q10 zoom that cutting `oneX` down to `now` amounts to, truncated: 4000 cut to 1600 gives
// 2560, or 2.5x. A `now` of 0 gives 0, which then makes any product with it 0.
uint32_t ScaleOf(uint32_t oneX, uint32_t now) {
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{oneX} << 10, uint64_t{now}));
}

}  // namespace

// The channel must already be checked: its info is dereferenced here without a test. Callers test
// the service as well, which spares them a mapping that nobody would read.
void CDSControllerQ4::ZoomWindowsInform(unsigned long channel, const q6isp::sZoomMapping& mapping,
                                        uint32_t cropMask) {
  if (CProcWindowService::instance == nullptr) return;
  const sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sProcWindowRect crops[kProcWindowCropLast] = {};
  MappingToWindows(mapping, crops);
  CProcWindowService::instance->ProcWindowSet(
      static_cast<uint8_t>(channel), 0, crops, nullptr, false, cropMask, 0, eVisionPipe0Config{},
      ePDEPipelineConfig{}, info.zoom.sbsEnable, info.zoom.sbsShift, false, false);
}

// Maps `zoom` on the leading channel without applying it, then measures the resulting FSCL and
// back-end crops against the commanded channel's 1x crops. Multiplying the two stages gives the
// zoom really reached after limits and rounding, one value for each back-end output.
void CDSControllerQ4::RearPairAchievedZoom(unsigned long leading, unsigned long commanded,
                                           uint16_t zoom, bool recomputeSensorCrop, uint32_t ratio,
                                           bool tele, uint16_t achieved[2]) {
  const sDSCChannelInfo& lead = *ChannelInfoGet(leading);
  q6isp::sZoomMapping m{};
  MapZoomFactor(leading, zoom, recomputeSensorCrop, lead.zoom.cropOption,
                lead.zoom.sensorImageSize[0], lead.zoom.sensorImageSize[1], &m);
  const q6isp::sDSCZoomGeometry& oneX = ChannelInfoGet(commanded)->zoom;
  const uint32_t fH = ScaleOf(oneX.fes1xCrop.width, m.fesCrop.width);
  const uint32_t fV = ScaleOf(oneX.fes1xCrop.height, m.fesCrop.height);
  for (int i = 0; i < 2; ++i) {
    const uint32_t bH = ScaleOf(oneX.bes1xCrop[i].width, m.besCrop[i].width);
    const uint32_t bV = ScaleOf(oneX.bes1xCrop[i].height, m.besCrop[i].height);
    // The axes can differ through separate limits and rounding; the smaller one is reported, so
    // the value never exceeds what either axis reached.
    uint32_t value = std::min(Product(fH, bH), Product(fV, bV));
    // The second camera's zoom counts from its own 1x, so the ratio brings it back to the pair's
    // scale: 1536 with a ratio of 2048 becomes 3072.
    if (tele) value = static_cast<uint32_t>((uint64_t{value} * ratio) >> 10);
    achieved[i] = base::SaturateCast<uint16_t>(value);
  }
}

// Works out one or two channel and factor pairs first, then runs the same steps for each. For the
// pair the channels are fixed at 0 and 1, and the commanded channel only supplies the ratio and
// the 1x crops.
void CDSControllerQ4::ProcessZoomCommand(const q6isp::wire::sCIspCmdChZoomFactorSet& command,
                                         bool recomputeSensorCrop) {
  using Header = q6isp::wire::sCIspControllerCmdHdrCh;
  const uint32_t word = command.header.channel;
  const unsigned long commanded = Header::kChannel.in(word);
  const bool pair = Header::kMaster.in(word);
  const uint16_t z = command.zoomFactor;
  if (ChannelInfoGet(commanded) == nullptr) return;

  unsigned long channels[2] = {commanded, 0};
  uint16_t factors[2] = {z, kZoom1x};
  size_t count = 1;
  uint16_t achieved[2] = {kZoom1x, kZoom1x};
  if (pair) {
    // The loop below dereferences channel 1, so with fewer than two channels the whole command is
    // dropped, channel 0 included.
    if (ChannelCountGet() < 2) return;
    const uint32_t r = ChannelInfoGet(commanded)->zoom.teleRatio;
    // The second camera's share of the zoom. With a ratio of 2048, z = 3072 gives 1536, while z =
    // 2048 or less leaves it at 1x. Truncation matters just above the ratio: z = 2049 still gives
    // 1024, so the first camera goes on leading.
    const uint16_t zt =
        z > r ? base::SaturateCast<uint16_t>(base::DivideOrZero(uint64_t{z} << 10, uint64_t{r}))
              : kZoom1x;
    channels[0] = 0;
    channels[1] = 1;
    factors[1] = zt;
    count = 2;
    const bool tele = zt > kZoom1x;
    // Computed ahead of the loop because both channels receive the same achieved pair.
    RearPairAchievedZoom(tele ? 1 : 0, commanded, std::max(tele ? zt : z, kZoom1x),
                         recomputeSensorCrop, r, tele, achieved);
  }

  for (size_t i = 0; i < count; ++i) {
    const unsigned long channel = channels[i];
    sDSCChannelInfo& info = *ChannelInfoGet(channel);
    uint16_t triple[3] = {factors[i], factors[i], factors[i]};
    if (info.streaming) {
      ApplyZoomFactor(channel, triple, false, recomputeSensorCrop, achieved, false);
    } else {
      std::copy(triple, triple + 3, info.zoom.zoomFactor);
      // Marks the stored triple as one common factor; ProcessSyncGroupZoomCommand sets the flag to
      // true for its separate factors.
      info.zoom.zoomPerOutput = false;
      // Only the pair has computed values here. For a single channel `achieved` is just the 1x
      // default, so the stored values stay untouched.
      if (pair) std::copy(achieved, achieved + 2, info.zoom.achievedZoom);
    }
    if (CProcWindowService::instance != nullptr) {
      q6isp::sZoomMapping m{};
      // Told to the service whether or not the channel streams. The mapping gets at least 1x,
      // while the factor applied or stored above is the commanded one.
      MapZoomFactor(channel, std::max(factors[i], kZoom1x), recomputeSensorCrop,
                    info.zoom.cropOption, info.zoom.sensorImageSize[0],
                    info.zoom.sensorImageSize[1], &m);
      ZoomWindowsInform(channel, m, kZoomCropMask);
    }
    Print("[%s] CH = %d  Set Zoom factor [%.2f]\n", NameGet(), static_cast<int>(channel),
          factors[i] / 1024.0);
  }
}

// Both passes of ProcessMulitCamZoomCommand must call this with the same `classicLine`, or the
// counts checked in the first would not match the slots filled in the second. Without the classic
// line, channel 4 joins the main group.
q6isp::sSyncGroupZoomFactor& CDSControllerQ4::ZoomGroupOf(q6isp::sSyncGroupZoomFactor groups[3],
                                                          uint16_t channel, bool classicLine) {
  if (channel == 2 || channel == 3) return groups[2];
  return classicLine && channel == kClassicGroupChannel ? groups[1] : groups[0];
}

// Two passes: the first only checks, the second clamps, stores and sorts, so a -1 leaves the
// channels as they were. The command is modified by the clamping. `recomputeSensorCrop` may be
// null; otherwise it is read at each entry's index and needs `count` elements.
int CDSControllerQ4::ProcessMulitCamZoomCommand(q6isp::wire::sCIspCmdMultiCamZoom* command,
                                                bool* recomputeSensorCrop) {
  uint32_t bootArg = 0;
  const bool classicLine = CEnvironment::instance != nullptr &&
                           CEnvironment::instance->BootArg(kCaptureLineBootArg, &bootArg) == 0 &&
                           (bootArg & kClassicLineBit) != 0;
  // Main group, the classic line's channel-4 group, the front group, in the order they run.
  q6isp::sSyncGroupZoomFactor groups[3] = {};
  const size_t count = command->count;
  // Must come before the loops, which index `entries` up to `count`.
  if (count > command->kMaxEntries) return -1;
  // A command beyond the channels or a group's members changes nothing.
  for (size_t e = 0; e < count; ++e) {
    const uint16_t channel = command->entries[e].channel;
    if (ChannelInfoGet(channel) == nullptr) return -1;
    q6isp::sSyncGroupZoomFactor& group = ZoomGroupOf(groups, channel, classicLine);
    // Counted before comparing, so the member after the last allowed one is refused. A channel
    // listed twice takes two places.
    if (++group.count > q6isp::sSyncGroupZoomFactor::kMaxMembers) return -1;
  }
  // The second pass uses `count` as the next free slot, so the tallies of the first must go.
  for (q6isp::sSyncGroupZoomFactor& group : groups) group.count = 0;

  for (size_t e = 0; e < count; ++e) {
    q6isp::wire::sCIspMultiCamZoomEntry& entry = command->entries[e];
    // Written back through the reference, before the entry is copied to the channel and the group,
    // so both hold factors of at least 1x.
    for (base::Le<uint16_t>* factor : {&entry.zoomMain, &entry.zoomAux, &entry.zoomYcc}) {
      if (*factor < kZoom1x + 1) *factor = kZoom1x;
    }
    const uint16_t channel = entry.channel;
    sDSCChannelInfo& info = *ChannelInfoGet(channel);
    info.multiCamZoomSet = 1;
    info.multiCamZoomEntry = entry;
    if (info.config.rawReprocessMode == 2) info.zoom.zoomFlagB = false;

    q6isp::sSyncGroupZoomFactor& group = ZoomGroupOf(groups, channel, classicLine);
    const size_t slot = group.count++;
    group.channel[slot] = channel;
    group.zoom[slot][0] = entry.zoomMain;
    group.zoom[slot][1] = entry.zoomAux;
    group.zoom[slot][2] = entry.zoomYcc;
    group.recomputeSensorCrop[slot] = recomputeSensorCrop != nullptr && recomputeSensorCrop[e];
  }
  for (q6isp::sSyncGroupZoomFactor& group : groups) {
    if (group.count != 0) ProcessSyncGroupZoomCommand(group);
  }
  return 0;
}

// Applies the whole group in one go, then visits its members for the stored factors, the service
// and the log. The achieved zoom is given as 1x because no pair is involved.
void CDSControllerQ4::ProcessSyncGroupZoomCommand(q6isp::sSyncGroupZoomFactor& group) {
  const uint16_t achieved[2] = {kZoom1x, kZoom1x};
  ApplySynchronziedZoomFactor(group, achieved);
  for (size_t i = 0; i < group.count; ++i) {
    const uint16_t channel = group.channel[i];
    sDSCChannelInfo& info = *ChannelInfoGet(channel);
    if (!info.streaming) {
      std::copy(group.zoom[i], group.zoom[i] + 3, info.zoom.zoomFactor);
      info.zoom.zoomPerOutput = true;
    }
    if (CProcWindowService::instance != nullptr) {
      // A copy, so nothing the mapping writes into the triple can reach the group's factors, which
      // are printed below.
      uint16_t triple[3] = {group.zoom[i][0], group.zoom[i][1], group.zoom[i][2]};
      q6isp::sZoomMapping m{};
      MapPerOutputZoomFactor(channel, triple, group.recomputeSensorCrop[i], info.zoom.cropOption,
                             info.zoom.sensorImageSize[0], info.zoom.sensorImageSize[1], &m);
      ZoomWindowsInform(channel, m, kMultiCamCropMask);
    }
    Print("[%s] CH = %d  Set multi-cam zoom factor [BES %.2f AUX %.2f YCC %.2f]\n", NameGet(),
          static_cast<int>(channel), group.zoom[i][0] / 1024.0, group.zoom[i][1] / 1024.0,
          group.zoom[i][2] / 1024.0);
  }
}

// Builds a record for each member and hands all of them over in a single call; a call for each
// member would lose the common frame.
void CDSControllerQ4::ApplySynchronziedZoomFactor(const q6isp::sSyncGroupZoomFactor& group,
                                                  const uint16_t achievedZoom[2]) {
  q6isp::sMultiCamZoomCmdParam records[q6isp::sSyncGroupZoomFactor::kMaxMembers] = {};
  bool valid[q6isp::sSyncGroupZoomFactor::kMaxMembers] = {};
  // Bounds the loops to the two local arrays even if a caller passes a larger count.
  const size_t count = std::min<size_t>(group.count, q6isp::sSyncGroupZoomFactor::kMaxMembers);
  unsigned long last = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t channel = group.channel[i];
    sDSCChannelInfo& info = *ChannelInfoGet(channel);
    q6isp::sZoomParam& record = records[i].zoom;
    records[i].channel = static_cast<uint8_t>(channel);
    record.zoomUpdateSeq = ++info.zoom.zoomUpdateSeq;
    record.achievedZoom[0] = achievedZoom[0];
    record.achievedZoom[1] = achievedZoom[1];

    uint16_t triple[3] = {group.zoom[i][0], group.zoom[i][1], group.zoom[i][2]};
    const bool recompute = group.recomputeSensorCrop[i];
    const q6isp::sCropOption option = info.zoom.cropOption;
    q6isp::sZoomMapping m{};
    MapPerOutputZoomFactor(channel, triple, recompute, option, info.zoom.sensorImageSize[0],
                           info.zoom.sensorImageSize[1], &m);
    ZoomCropsStore(info, m);
    // The sensor crop counts as kept only without a recompute, the same condition under which the
    // mapping reuses the stored crop. The main factor comes from the group, not from `triple`,
    // which the mapping may have changed.
    ZoomUpdateFill(info, m, group.zoom[i][0],
                   SensorCropApplyFlag(option, option.keepSensorCrop && !recompute), &record);
    valid[i] = true;
    last = channel;
  }
  if (count != 0) {
    // One filter, the last member's, receives the records of the whole group. If it is null the
    // update is not sent, yet the statistics below are still applied.
    CICBase* capture = ChannelInfoGet(last)->captureFilter;
    if (capture != nullptr) capture->MultiCamZoomUpdate(last, static_cast<uint8_t>(count), records);
  }
  for (size_t i = 0; i < count; ++i) {
    if (!valid[i]) continue;
    const q6isp::wire::sRectSize stage = records[i].zoom.cascadeSize[0];
    StatZoomApply(group.channel[i], &stage);
  }
}
