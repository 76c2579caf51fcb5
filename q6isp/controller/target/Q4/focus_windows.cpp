// Focus windows, focus-now and bracketed captures in the two-channel layer: the host's sixteen
// weighted focus windows reach the focus, phase-detection and statistics filters (and can be drawn
// over the display output), focus-now starts a focus run, and a bracket sets up the exposure
// filter, the focus for the burst and, when asked, a capture from the frame history.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/chronel_snapshot.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/bracket_record.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/wire/af_commands.h"
#include "q6isp/wire/bracketing.h"
#include "q6isp/wire/pdaf.h"
#include "q6isp/wire/stat_window_commands.h"
#include "vrn/buffer/CBuffer.h"

namespace {

using q6isp::wire::sBTRect;
using q6isp::wire::sCIspRectNormalized;

// Every loop and array here runs over sixteen entries, so index 15 is the last window that
// DrawAFWindows colours separately.
constexpr size_t kWindows = 16;
/// Overlay colours: a disabled window, window 0 and window 15.
constexpr int32_t kColourDisabled = 3;
constexpr int32_t kColourFirst = 4;
constexpr int32_t kColourLast = 1;
/// Frame rates at or above 0x7700 (8.8) and data-rate sets of three cameras leave the phase
/// detection's own windows.
constexpr uint32_t kUserWindowsFrameRate = 0x7700;
constexpr uint32_t kUserWindowsCameras = 3;
/// Focus-now's intent 2 is passed on as 1.
constexpr int32_t kIntentVideo2 = 2;
constexpr uint32_t kObjectModeFaces = 2;
/// The lens drivers' bracket-capture property and the capture types that set it.
constexpr uint32_t kLensBracketProperty = 0x522;
constexpr uint32_t kCaptureType8 = 8;
constexpr uint32_t kCaptureType1 = 1;
/// The capture filter's snapshot-mask property.
constexpr uint32_t kSnapshotMaskProperty = 0x5A6;
/// 0x24F: the dual bracket that steps the focus too.
constexpr uint16_t kSdofDualBracket = 0x24F;
constexpr const char kFailed[] = "--- FAILED!!!";

/// Command code → record code of the infrared pattern.
uint32_t InfraredPattern(uint32_t code) {
  // The position is the command code, so code 1 gives 5 and code 2 gives 4. Codes past the table
  // give 0, the same result as code 0.
  constexpr uint32_t kMap[] = {0, 5, 4, 6, 7};
  return code < std::size(kMap) ? kMap[code] : 0;
}

}  // namespace

// Each window starts as a rectangle in raw pixels, read back from the statistics filter or scaled
// from the stored normalized windows. It is mapped into the display's domain and turned into a
// fraction of the display size. All sixteen go out in one node. The caller's colour reaches only
// enabled windows 1 to 14, because the first, last and disabled windows have fixed colours.
void CDSControllerQ4::DrawAFWindows(sDSCChannelInfo& info, sDSCChannelInfoQ4& q4, uint32_t colour,
                                    bool fromStatistics) {
  if (CProcWindowService::instance == nullptr || CROIService::instance == nullptr) return;
  CProcWindowService& windows = *CProcWindowService::instance;
  const uint8_t channel = static_cast<uint8_t>(info.channel);
  // Size and domain have to change as a pair: the mapped rectangle is in the domain's pixels and
  // is later divided by this size, so a mixed pair would draw the windows at the wrong scale.
  eProcWindowSize displaySize = PW_SIZE_BES;
  uint32_t domain = PW_DOMAIN_BES;
  if (info.zoom.statSource == q6isp::StatSource::kAux) {
    displaySize = PW_SIZE_BES_AUX;
    domain = PW_DOMAIN_BES_AUX;
  } else if (info.zoom.statSource == q6isp::StatSource::kYcc) {
    displaySize = PW_SIZE_YCC;
    domain = PW_DOMAIN_YCC;
  }
  const sProcWindowSize* display = windows.ProcWindowOutputSizeGet(channel, displaySize, 0);
  const sProcWindowSize* raw = windows.ProcWindowOutputSizeGet(channel, PW_SIZE_RAW, 0);
  // An unknown display size becomes 0. DivideOrZero then yields 0 and the entries keep an empty
  // rectangle.
  const int64_t W = display != nullptr ? display->width : 0;
  const int64_t H = display != nullptr ? display->height : 0;

  sROIDisplayNode node{};
  node.count = kWindows;
  for (size_t i = 0; i < kWindows; ++i) {
    sBTRect source{};
    if (fromStatistics) {
      if (q4.statStage != nullptr) q4.statStage->AFWindowGet(static_cast<int>(i), &source);
    } else if (raw != nullptr) {
      const sCIspRectNormalized& n = info.windows.afWindows[i];
      // Normalized values are thousandths of the raw size: 250 on a side of 4000 gives 1000
      // pixels. The cast drops the fraction.
      const auto scaled = [](uint32_t side, uint16_t part) {
        return static_cast<int64_t>(static_cast<float>(side) * part / 1000.0f);
      };
      source.x = base::SaturateCast<int32_t>(scaled(raw->width, n.x));
      source.y = base::SaturateCast<int32_t>(scaled(raw->height, n.y));
      source.width = base::SaturateCast<uint32_t>(scaled(raw->width, n.width));
      source.height = base::SaturateCast<uint32_t>(scaled(raw->height, n.height));
    }
    sBTRect mapped{};
    windows.MapAbsoluteRect(channel, PW_DOMAIN_RAW, domain, source, mapped, 0, false);
    sROIDisplayNode::Entry& entry = node.entries[i];
    // Goes through whole thousandths: a mapped width of 480 on a 1920 display gives 250, stored as
    // 0.25. A width of 1 gives 1000 / 1920, which is 0.
    const int64_t wn = base::DivideOrZero(int64_t{mapped.width} * 1000, W);
    const int64_t hn = base::DivideOrZero(int64_t{mapped.height} * 1000, H);
    // Both sides must be at least one thousandth of the display. Otherwise the rectangle stays
    // zero, though the entry still gets its colour and stays in the node.
    if (wn != 0 && hn != 0) {
      entry.x = static_cast<float>(base::DivideOrZero(int64_t{mapped.x} * 1000, W)) / 1000.0f;
      entry.y = static_cast<float>(base::DivideOrZero(int64_t{mapped.y} * 1000, H)) / 1000.0f;
      entry.width = static_cast<float>(wn) / 1000.0f;
      entry.height = static_cast<float>(hn) / 1000.0f;
    }
    // The disabled test comes first, so window 0 with no weight shows colour 3 and not 4.
    if (!info.windows.afWindowEnable[i]) {
      entry.colour = kColourDisabled;
    } else if (i == 0) {
      entry.colour = kColourFirst;
    } else if (i == kWindows - 1) {
      entry.colour = kColourLast;
    } else {
      entry.colour = static_cast<int32_t>(colour);
    }
  }
  node.timestamp = IspTimeStampGet();
  CROIService::instance->DisplaySetNode(channel, DISPLAY_AF_WINDOWS, node);
}

// The command carries weights only. The rectangles are those already held in the channel record,
// so they must be stored before this runs. Weights go to the focus filter, then the enables and
// mapped rectangles go to the statistics filter, and last the normalized windows go to phase
// detection.
int CDSControllerQ4::ProcessAFWindowWeightSet(
    sDSCChannelInfo& info, sDSCChannelInfoQ4& q4,
    const q6isp::wire::sCIspCmdVelmoChAFWindowWeightSet& command) {
  const unsigned long channel = info.channel;
  // Without a focus filter the status is 0. In either case the statistics filter and phase
  // detection are still updated.
  int status =
      info.afFilter != nullptr ? info.afFilter->WindowWeightSet(channel, command.weights, true) : 0;
  // Zeroed first, because a window without a size is skipped by the mapping below and must reach
  // the statistics filter as an empty, disabled rectangle.
  sCFEStatAFWindowsSet record{};
  for (size_t i = 0; i < kWindows; ++i) {
    const uint8_t weight = command.weights[i];
    // This stored flag follows the weight alone, and it is the one that DrawAFWindows and phase
    // detection use. The record's flag below also needs a size: weight 10 with width 0 sets this
    // flag but leaves the record's at 0.
    info.windows.afWindowEnable[i] = weight != 0;
    const sCIspRectNormalized& n = info.windows.afWindows[i];
    const bool sized = uint16_t{n.width} != 0 && uint16_t{n.height} != 0;
    if (sized) {
      MapNormalizedRawRect2Stat(info, n, &record.rect[i]);
      const sBTRect& r = record.rect[i];
      Print("[%s] CH = 0x%x   AF Window Set [#%d: %u, %u, %u, %u] %s\n\n", NameGet(),
            static_cast<unsigned>(channel), static_cast<int>(i), static_cast<unsigned>(r.x),
            static_cast<unsigned>(r.y), static_cast<unsigned>(r.width),
            static_cast<unsigned>(r.height), status != 0 ? kFailed : "");
    }
    record.enable[i] = weight != 0 && sized ? 1 : 0;
  }
  // Sent once after the loop, so the filter receives all sixteen windows together.
  if (q4.statStage != nullptr) q4.statStage->AFWindowsSet(&record, true);
  if (pdaf_ != nullptr && pdaf_->isEnabled(channel)) {
    // The limit 0x7700 is 119 in 8.8 fixed point. A channel at 60 (0x3C00) with two cameras passes
    // true; at 120 (0x7800), or with three cameras, it passes false.
    const bool own =
        info.config.frameRate < kUserWindowsFrameRate && multiCamCount < kUserWindowsCameras;
    uint8_t enables[kWindows];
    for (size_t i = 0; i < kWindows; ++i) enables[i] = info.windows.afWindowEnable[i] ? 1 : 0;
    return pdaf_->setUserDefinedROI(channel, info.windows.afWindows, enables, own);
  }
  return status;
}

// The channel is checked against the flow's count before its descriptor is read. Callers must
// expect null: ProcessFocusNow then returns 1, while the bracket helper leaves out the suspend
// step.
CAFVelmo* CDSControllerQ4::FocusFilterOf(unsigned long channel) const {
  if (imageFlow_ == nullptr || channel >= imageFlow_->ChannelCountGet()) return nullptr;
  return imageFlow_->ChannelDescrGet(channel).hAF;
}

// Settings that the run depends on go out first: face statistics, then continuous focus, then
// phase detection. The focus filter is started last, and its result is the one returned.
int CDSControllerQ4::ProcessFocusNow(sDSCChannelInfo& info, sDSCChannelInfoQ4& q4,
                                     q6isp::wire::sCIspCmdVelmoChAFFocusNow& command) {
  const unsigned long channel = info.channel;
  CAFVelmo* focus = FocusFilterOf(channel);
  // This test precedes all writes, so a channel without a focus filter keeps its stored command
  // and its statistics settings.
  if (focus == nullptr) return 1;
  // Rewritten in the command itself before the copy is stored, so the channel record, phase
  // detection and the focus filter all see intent 1.
  if (int32_t{command.intentSelect} == kIntentVideo2) command.intentSelect = 1;
  std::memcpy(info.windows.lastFocusNow, &command, sizeof(command));

  const bool faces = uint32_t{command.objectMode} == kObjectModeFaces;
  // Sent with every focus-now, true or false, so a command with another object mode turns off the
  // face setting left by an earlier one.
  if (q4.statStage != nullptr) q4.statStage->AF4FDEnableSet(faces, true);
  // When the channel also uses the second camera's focus statistics, the partner's filter must get
  // the same face setting, or the two would run in different modes.
  if (info.windows.useSecondaryStatAF) {
    sDSCChannelInfoQ4* partner = ChannelInfoQ4Get(PartnerOf(channel));
    if (partner != nullptr && partner->statStage != nullptr) {
      partner->statStage->AF4FDEnableSet(faces, true);
    }
  }
  const uint32_t method = command.focusMethod;
  // Methods 1 and 2 first switch on continuous focus with the method number as its mode. Any other
  // method goes straight on to the focus run.
  if (method == 1 || method == 2) {
    q6isp::wire::sCIspCmdVelmoChAFContinuousFocusEnable enable{};
    enable.head = command.head;
    enable.enable = 1;
    enable.mode = static_cast<uint8_t>(method);
    focus->ContinuousFocusEnable(channel, &enable);
  }
  // Phase detection takes part only if the command asks for it and it is enabled on this channel.
  // It is told before the focus filter starts.
  if (command.usePDAF != 0 && pdaf_ != nullptr && pdaf_->isEnabled(channel)) {
    pdaf_->focusNow(channel, command);
  }
  return focus->FocusNow(channel, &command);
}

// Prepares focus for a burst: suspend the focus filter, tell the lens drivers the capture type,
// load the burst's windows, then mark them configured. Results are ORed together, so one failing
// step does not stop the later ones. A non-zero return means that at least one step failed; it
// need not be a single step's code.
int CDSControllerQ4::BracketingCaptureFocusHelper(
    uint16_t count, const q6isp::wire::sCIspBracketFocusWindow* windows, sDSCChannelInfo& info,
    sDSCChannelInfoQ4& q4, bool synchronised) {
  // In this reprocess mode focus is left alone and the call counts as a success.
  if (info.config.rawReprocessMode == 2) return 0;
  const unsigned long channel = info.channel;
  // The channel stands for itself unless the cameras are synchronised, when the configurator names
  // the master.
  unsigned long master = channel;
  if (multiCamSync && CSystemConfigurator::instance != nullptr) {
    master = CSystemConfigurator::instance->MasterChannelGet(static_cast<uint32_t>(channel));
  }
  // Picks the other one of channels 0 and 1: master 0 gives 1, any other master gives 0.
  const sDSCChannelInfo* partner = ChannelInfoGet(master == 0 ? 1 : 0);
  // Both cameras are suspended only if the command is synchronised, the cameras are in sync and
  // the partner exists with sync role 1. If one condition fails, false is passed.
  const bool suspendBoth =
      synchronised && multiCamSync && partner != nullptr && partner->brackets.syncRole == 1;
  int status = 0;
  if (CAFVelmo* focus = FocusFilterOf(channel)) {
    status |= focus->FocusAndSuspendForBracket(channel, suspendBoth);
  }
  const uint32_t type = info.brackets.bracketCaptureType;
  if ((type == kCaptureType8 || type == kCaptureType1) && lensController != nullptr) {
    // A synchronised bracket writes the type to both lenses. Otherwise only the master's lens is
    // written, once its number is known to be in range.
    if (synchronised) {
      status |= lensController->PropertyWrite(0, kLensBracketProperty, type);
      status |= lensController->PropertyWrite(1, kLensBracketProperty, type);
    } else if (master < kMaxChannels) {
      status |= lensController->PropertyWrite(master, kLensBracketProperty, type);
    }
  }
  CFEStat* partnerStat = nullptr;
  if (info.windows.useSecondaryStatAF) {
    const sDSCChannelInfoQ4* other = ChannelInfoQ4Get(PartnerOf(channel));
    partnerStat = other != nullptr ? other->statStage : nullptr;
  }
  // Limits the host's count to the length of the window array, so surplus windows are ignored.
  const size_t n = std::min<size_t>(count, q6isp::wire::kBracketFocusWindows);
  for (size_t i = 0; i < n; ++i) {
    sBTRect rect{};
    // The rectangle is mapped once with this channel's geometry, and the same result goes to both
    // statistics filters.
    StatWindowMap(info, q4, windows[i].rect, &rect);
    // The slot comes from the host's entry, not from the loop position, so windows may arrive in
    // any order.
    const int index = static_cast<int>(uint32_t{windows[i].index});
    if (q4.statStage != nullptr)
      status |= q4.statStage->AFWindow4BracketCaptureSet(index, &rect, true);
    if (partnerStat != nullptr)
      status |= partnerStat->AFWindow4BracketCaptureSet(index, &rect, true);
  }
  // Comes after all windows are written, since it marks the set as complete. It is also sent when
  // the count is 0.
  if (q4.statStage != nullptr) status |= q4.statStage->AFWindow4BracketCaptureConfigured(true);
  if (partnerStat != nullptr) status |= partnerStat->AFWindow4BracketCaptureConfigured(true);
  return status;
}

// Shared path of both bracket commands. It checks the request, prepares focus unless infrared is
// used, fills the exposure record, hands it to the exposure filter and, if asked, starts a
// frame-history capture. After the checks, step results are ORed into the return value.
int CDSControllerQ4::BracketingParamSet(const q6isp::wire::sCIspCmdChAEBracketingParams& command,
                                        sDSCChannelInfo& info, sDSCChannelInfoQ4& q4,
                                        const q6isp::wire::sCIspControllerCmdHdrCh& header,
                                        uint32_t* statusOut, bool infrared) {
  using Header = q6isp::wire::sCIspControllerCmdHdrCh;
  // All later reads use this copy, so the frame count that is checked is also the one that bounds
  // the loops.
  const q6isp::wire::sCIspCmdChAEBracketingParams copy = command;
  q6isp::controller::sAEBracketingRecord record{};
  const uint16_t frames = copy.frameCount;
  // A stopped channel or an empty bracket is reported through statusOut as 1 while the call itself
  // returns 0. No other path here writes statusOut.
  if (!info.streaming || frames == 0) {
    *statusOut = 1;
    return 0;
  }
  // Keeps the per-frame arrays in bounds. It sits before the focus step, so a refused bracket does
  // not suspend focus.
  if (frames > q6isp::wire::kBracketMaxFrames) return -1;
  const uint32_t word = header.channel;
  const bool synchronised = Header::kMaster.in(word);
  const bool chronel = copy.chronelCapture != 0;
  int status = 0;
  if (!infrared) {
    status |= BracketingCaptureFocusHelper(copy.focusWindowCount, copy.focusWindows, info, q4,
                                           synchronised);
  }
  const int32_t mode = info.brackets.bracketMode;
  if (infrared) {
    // Infrared accepts modes 5, 6 and 7. Any other stored mode, such as 3 or -1, becomes 7.
    record.mode = mode == 5 || mode == 6 || mode == 7 ? static_cast<uint32_t>(mode) : 7;
    record.kind = 1;
  } else {
    // A mode of -1 becomes 1; other modes pass unchanged.
    record.mode = mode == -1 ? 1 : static_cast<uint32_t>(mode);
  }
  record.master = synchronised ? 1 : 0;
  // Must run before ChronelCapture, which copies this tag from the channel record into the
  // snapshot.
  info.brackets.bracketTag =
      q6isp::controller::bracket_tag::Next(info.brackets.bracketTag, true, chronel);
  record.frameCount = static_cast<uint8_t>(frames);
  record.limitA = copy.maxIntegration;
  record.limitB = copy.maxGain;
  const unsigned long channel = info.channel;
  for (size_t i = 0; i < frames; ++i) {
    record.ev.values[i] = copy.values[i];
    // The second value of a frame has two meanings. For infrared it is a pattern code, so 2
    // becomes pattern 4; otherwise it is copied as it is.
    if (infrared) {
      record.face.patterns[i] = InfraredPattern(copy.secondValues[i]);
      Print("[%s] CH = 0x%x:RGB+IR BKT mode %d: IR pat[%i] = %d\n", NameGet(),
            static_cast<unsigned>(channel), static_cast<int>(record.mode), static_cast<int>(i),
            static_cast<int>(record.face.patterns[i]));
    } else {
      record.ev.secondValues[i] = copy.secondValues[i];
    }
  }
  // The focus steps come from the list in the channel record, not from this command, so the list
  // has to be stored beforehand. Its length is limited to the record's focus slots.
  if (!infrared && uint16_t{copy.head.header.id} == kSdofDualBracket) {
    const q6isp::sDSCBrackets::FocusList& list = info.brackets.bracketFocusList;
    const size_t n = std::min<size_t>(list.count, q6isp::sDSCBrackets::kFocusFrames);
    for (size_t i = 0; i < n; ++i) {
      record.focusPositions[i] = list.position[i];
      record.focusSeconds[i] = list.second[i];
    }
  }
  const sAEBracketingParams params = q6isp::controller::AsAEBracketingParams(record);
  // The exposure filter is looked up by the channel in the header word, while the focus steps
  // above used the record's own channel.
  const unsigned long target = Header::kChannel.in(word);
  if (imageFlow_ != nullptr && target < imageFlow_->ChannelCountGet()) {
    if (CAEVelmo* exposure = imageFlow_->ChannelDescrGet(target).hAE) {
      status |= exposure->BracketingParamsSet(target, &params, true);
    }
  }
  // Runs once the exposure filter has its parameters. If the capture has too many frames it
  // returns -1, and ORing that in makes the whole status -1.
  if (chronel) status |= ChronelCapture(info, header, copy.capture);

  const unsigned word32 = static_cast<unsigned>(channel);
  const size_t master = target;
  const int count = frames;
  const int modeOut = static_cast<int>(record.mode);
  // "GB": the group bits of the command's channel word (its mask, bits 16-30).
  const unsigned groupBits = static_cast<unsigned>(Header::kChannelMask.in(word));
  const int maxIntegration = static_cast<int>(record.limitA);
  const unsigned maxGain = record.limitB;
  const int windowCount = uint16_t{copy.focusWindowCount};
  const int zr = chronel ? 1 : 0;
  const int retain = uint16_t{copy.capture.retain};
  const int zrFrames = uint16_t{copy.capture.frameCount};
  const char* failed = status != 0 ? kFailed : "";
  if (infrared) {
    Print(
        "[%s] CH = 0x%x %zu AE RGB+IR Bracketing Set [count #%d, mode %d, GB 0x%x, MaxInt %d, "
        "maxGain 0x%x], afWin #%dZR %d [%d %d] %s\n",
        NameGet(), word32, master, count, modeOut, groupBits, maxIntegration, maxGain, windowCount,
        zr, retain, zrFrames, failed);
  } else {
    Print(
        "[%s] CH = 0x%x %zu AE DUAL Bracketing Set [count #%d, mode %d, GB 0x%x, MaxInt %d, "
        "maxGain 0x%x], afWin #%dZR %d [%d %d] %s\n",
        NameGet(), word32, master, count, modeOut, groupBits, maxIntegration, maxGain, windowCount,
        zr, retain, zrFrames, failed);
  }
  return status;
}

// Passes infrared as false: focus is prepared and the second values stay as sent.
int CDSControllerQ4::BracketingDualRGBParamSet(
    const q6isp::wire::sCIspCmdChAEBracketingParams& command, sDSCChannelInfo& info,
    sDSCChannelInfoQ4& q4, const q6isp::wire::sCIspControllerCmdHdrCh& header,
    uint32_t* statusOut) {
  return BracketingParamSet(command, info, q4, header, statusOut, false);
}

// Passes infrared as true: the focus step is left out and the second values are translated to
// patterns.
int CDSControllerQ4::BracketingDualRGBIRParamSet(
    const q6isp::wire::sCIspCmdChAEBracketingParams& command, sDSCChannelInfo& info,
    sDSCChannelInfoQ4& q4, const q6isp::wire::sCIspControllerCmdHdrCh& header,
    uint32_t* statusOut) {
  return BracketingParamSet(command, info, q4, header, statusOut, true);
}

// Fills a snapshot request from the command and adds the bracket mode and tag from the channel
// record, which tie the frames to the current bracket. The capture filter gets the channel mask
// before the frame-history filter is asked for the frames.
int CDSControllerQ4::ChronelCapture(sDSCChannelInfo& info,
                                    const q6isp::wire::sCIspControllerCmdHdrCh& header,
                                    const q6isp::wire::sCIspCmdChChronelCapture& command) {
  using Header = q6isp::wire::sCIspControllerCmdHdrCh;
  const uint16_t frames = command.frameCount;
  // Checked before anything is written, since the count bounds the index and type arrays below.
  if (frames > sChronelSnapShot::kMaxFrames) return -1;
  sChronelSnapShot snapshot{};
  snapshot.retain = command.retain;
  snapshot.frameCount = frames;
  snapshot.frameStoreType = command.frameStoreType;
  // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32 is
  // undefined. High 1 and low 2 give 0x100000002; the log line below prints only the low half.
  snapshot.timeStamp = uint64_t{command.timestampHigh} << 32 | uint32_t{command.timestampLow};
  snapshot.bracketMode = info.brackets.bracketMode;
  snapshot.bracketTag = info.brackets.bracketTag;
  snapshot.requestType = command.requestType;
  snapshot.channelMask = Header::kChannelMask.in(command.head.channel);
  const unsigned long channel = info.channel;
  Print("ZR Capture: ch:0x%x num:%u retain:%u fstype:%u ts:%u mode:%u bktag:0x%x rqtype:%u\n",
        static_cast<unsigned>(channel), static_cast<unsigned>(frames),
        static_cast<unsigned>(snapshot.retain), static_cast<unsigned>(snapshot.frameStoreType),
        static_cast<unsigned>(snapshot.timeStamp), static_cast<unsigned>(snapshot.bracketMode),
        snapshot.bracketTag, snapshot.requestType);
  for (size_t i = 0; i < frames; ++i) {
    snapshot.frameIndex[i] = command.frames[i].index;
    snapshot.frameType[i] = command.frames[i].type;
    Print("-- frameIdx[%d]:%u frameType[%d]:%u\n", static_cast<int>(i),
          static_cast<unsigned>(static_cast<uint8_t>(snapshot.frameIndex[i])), static_cast<int>(i),
          snapshot.frameType[i]);
  }
  if (info.captureFilter != nullptr) {
    info.captureFilter->PropertyWrite(channel, kSnapshotMaskProperty, snapshot.channelMask);
  }
  if (chronel_ == nullptr) return 0;
  const uint32_t word = header.channel;
  // With the master bit set, the whole channel word is passed on, flag bits included. Otherwise
  // the target is the master channel, or this channel when there is no configurator.
  unsigned long target = word;
  if (!Header::kMaster.in(word)) {
    target = CSystemConfigurator::instance != nullptr
                 ? CSystemConfigurator::instance->MasterChannelGet(static_cast<uint32_t>(channel))
                 : channel;
  }
  return chronel_->SnapShot(target, &snapshot);
}

// Drops the reference held in each of the eight slots. General-process requests call it before
// linking new buffers, and the last session stop calls it too.
void CDSControllerQ4::ReleaseGeneralProcessBuffers(sDSCChannelInfo& info) {
  constexpr size_t kOrder[] = {2, 0, 1, 3, 4, 5, 6, 7};
  for (size_t slot : kOrder) {
    void*& buffer = info.generalProcess.generalProcessBuffers[slot];
    if (buffer == nullptr) continue;
    static_cast<CBuffer*>(buffer)->Release();
    // Clearing the slot makes a second call harmless; otherwise the same reference would be
    // released twice.
    buffer = nullptr;
  }
}
