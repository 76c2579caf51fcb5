// The Q4 layer's unified brackets: per-frame exposure ratios of one camera, of the rear pair, or of
// up to three cameras of a session. Beside the exposure filter's record they prepare focus (a lens
// wait or the focus filter's suspend), tell the capture filters each frame's capture type, tag the
// bracket and take its frames from the frame history. Frame counts above 12 are cut to 12.
#include <algorithm>
#include <array>
#include <bit>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/target/Q4/bracket_record.h"
#include "q6isp/controller/target/Q4/q4_rows_bracket.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/LensController/CLensController.h"

namespace q6isp::controller::q4 {
namespace {

using namespace q6isp::wire;

/// The infrared camera: no exposure bracket of its own.
constexpr unsigned long kInfraredChannel = 3;
constexpr uint32_t kBracketCaptureTypeProperty = 0x522;
constexpr uint32_t kCaptureMaskProperty = 0x5A6;
/// The infrared camera's block carries projector patterns in place of exposure values.
constexpr uint32_t kInfraredCameraType = 3;
constexpr unsigned long kRearPair[] = {0, 1};

/// What the unified brackets share of their command.
struct Unified {
  size_t frames;
  uint16_t focusWindowCount;
  int32_t focusWaitMs;
  const sCIspBracketFocusWindow* focusWindows;
  const sCIspCmdChChronelCapture* capture;
};

bool Master(Q4Call& call) { return sCIspControllerCmdHdrCh::kMaster.in(call.Header().channel); }

/// The camera whose lens waits for the bracket: the channel, or its master while synchronised.
unsigned long BracketMaster(Q4Call& call) {
  return call.controller.multiCamSync ? call.MasterChannelOf(call.channel) : call.channel;
}

/// Focus for the bracket: a wait below a millisecond only tells the lenses the capture type;
/// otherwise the focus filter settles and suspends, and the focus windows are set.
int PrepareFocus(Q4Call& call, const Unified& bracket, unsigned long master) {
  if (bracket.focusWaitMs < 1) {
    CLensController* lenses = call.controller.lensController;
    if (lenses == nullptr) return 0;
    const uint32_t type = call.info.brackets.bracketCaptureType;
    if (Master(call)) {
      for (unsigned long channel : kRearPair) {
        (void)lenses->PropertyWrite(channel, kBracketCaptureTypeProperty, type);
      }
    } else {
      (void)lenses->PropertyWrite(master, kBracketCaptureTypeProperty, type);
    }
    return 0;
  }
  if (CAFVelmo* focus = call.FocusOf(call.channel)) {
    (void)focus->FocusAndSuspendForBracketParams(call.channel,
                                                 static_cast<uint32_t>(bracket.focusWaitMs) * 1000);
  }
  return call.controller.BracketingCaptureFocusHelper(
      bracket.focusWindowCount, bracket.focusWindows, call.info, call.q4, Master(call));
}

/// What every unified bracket does on a streaming channel, after its own part: the mode and tag,
/// the capture filter's mask of cameras, and the capture from the frame history.
int FinishBracket(Q4Call& call, const Unified& bracket, uint32_t mode) {
  const uint32_t channelWord = call.Header().channel;
  const bool master = Master(call);
  const bool capture = bracket.capture->frameCount != 0;
  call.info.brackets.bracketMode = static_cast<int32_t>(mode);
  call.info.brackets.bracketTag =
      bracket_tag::Next(call.info.brackets.bracketTag, bracket.frames != 0, capture);
  const uint32_t mask =
      master ? static_cast<uint32_t>(sCIspControllerCmdHdrCh::kChannelMask.in(channelWord))
             : uint32_t{1} << call.channel;
  int result = call.Capture().PropertyWrite(call.channel, kCaptureMaskProperty, mask);
  if (capture || master) {
    result |= call.controller.ChronelCapture(call.info, call.Header(), *bracket.capture);
  }
  return result;
}

/// Each frame's capture type, as the capture filter takes them.
std::array<uint8_t, kBracketFrames> CaptureTypes(const sUnifiedBracketCamera& camera) {
  std::array<uint8_t, kBracketFrames> types{};
  std::copy(std::begin(camera.captureType), std::end(camera.captureType), types.begin());
  return types;
}

void TraceUnified(Q4Call& call, const Unified& bracket, uint32_t mode, int result) {
  call.Trace(
      "[%s] CH = 0x%x UB Set [count #%d, mode %d] %sTM brackets [retain %d numFrames %d] af %d\n",
      call.Name(), call.ChannelNumber(), static_cast<int>(bracket.frames), static_cast<int>(mode),
      FailedText(result), int{bracket.capture->retain}, int{bracket.capture->frameCount},
      int{bracket.focusWindowCount});
}

}  // namespace

namespace {

/// A unified bracket of one camera (`cameras` 1) or of the rear pair (2): the record that `fill`
/// completes, focus, the exposure filter and each camera's capture types, then what every unified
/// bracket does.
template <typename Fill>
int SendUnified(Q4Call& call, const Unified& bracket, BracketMode bracketMode, size_t cameras,
                Fill fill) {
  const unsigned long master = BracketMaster(call);
  if (!call.info.streaming) {
    *call.detail = 1;
    return 0;
  }
  int result = 0;
  const auto mode = static_cast<uint32_t>(bracketMode);
  if (call.channel != kInfraredChannel && bracket.frames != 0) {
    sAEUnifiedBracketingRecord record{};
    record.mode = mode;
    record.master = Master(call);
    record.frameCount = static_cast<uint8_t>(bracket.frames);
    fill(record);
    result = PrepareFocus(call, bracket, master);
    const auto params = std::bit_cast<sAEUnifiedBracketingParams>(record);
    CAEVelmo* exposure = call.AE();
    result |= exposure ? exposure->UnifiedBracketingParamsSet(call.channel, &params, true) : -1;
    for (size_t camera = 0; camera < cameras; ++camera) {
      const unsigned long channel = camera == 0 ? call.channel : call.PartnerOf(call.channel);
      CICBase* capture = call.CaptureOf(channel);
      if (capture == nullptr) continue;
      const auto types = CaptureTypes(record.cameras[camera]);
      result |= capture->UBCaptureFramePropertySet(channel, types.data(), nullptr,
                                                   static_cast<uint32_t>(bracket.frames));
    }
  }
  result |= FinishBracket(call, bracket, mode);
  TraceUnified(call, bracket, mode, result);
  return result;
}

}  // namespace

int UnifiedBracketingParamsSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChUnifiedBracketing>();
  const Unified bracket{std::min<size_t>(command.frameCount, kBracketFrames),
                        command.focusWindowCount, command.focusWaitMs, command.focusWindows,
                        &command.capture};
  return SendUnified(call, bracket, BracketMode::kUnified, 1, [&](sAEUnifiedBracketingRecord& r) {
    FillUnifiedCamera(command.frames, bracket.frames, r.cameras[0]);
    for (size_t i = 0; i < bracket.frames; ++i) {
      const auto& frame = command.frames[i];
      call.Trace("  -- UB AeParam[%d] = eR 0x%x, sfR 0x%x, eTp %d, cTp %d, sfRM %d\n",
                 static_cast<int>(i), unsigned{frame.exposureRatio}, unsigned{frame.secondRatio},
                 int{frame.exposureType}, int{frame.captureType}, int{frame.secondRatioMode});
    }
  });
}

int DualUnifiedBracketingParamsSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChDualUnifiedBracketing>();
  const Unified bracket{std::min<size_t>(command.frameCount, kBracketFrames),
                        command.focusWindowCount, command.focusWaitMs, command.focusWindows,
                        &command.capture};
  return SendUnified(
      call, bracket, BracketMode::kDualUnified, 2, [&](sAEUnifiedBracketingRecord& r) {
        FillUnifiedCamera(command.masterFrames, bracket.frames, r.cameras[0]);
        FillUnifiedCamera(command.slaveFrames, bracket.frames, r.cameras[1]);
        for (size_t i = 0; i < bracket.frames; ++i) {
          const auto& m = command.masterFrames[i];
          call.Trace("  -- DUAL UB AeMaster[%d] = eR %d, sfeR %d, eTyp %d, cTyp %d, sfevMd %d\n",
                     static_cast<int>(i), int{m.exposureRatio}, int{m.secondRatio},
                     int{m.exposureType}, int{m.captureType}, int{m.secondRatioMode});
          const auto& s = command.slaveFrames[i];
          call.Trace(
              "  -- DUAL UB Ae Slave[%d] = eR %d, sfeR %d, eTyp %d, cTyp %d, sferMd %d, p %d\n",
              static_cast<int>(i), int{s.exposureRatio}, int{s.secondRatio}, int{s.exposureType},
              int{s.captureType}, int{s.secondRatioMode}, int{command.slaveProjector[i]});
        }
      });
}

namespace {

/// The exposure filter's multi-camera record, as this layer fills it.
struct MultiUnifiedRecord {
  uint32_t mode;
  uint8_t frameCount;
  uint8_t cameraCount;
  uint8_t cameras[sCIspCmdChMultiUnifiedBracketing::kMaxCameras];
  uint8_t reserved[3];
  sCIspMultiUnifiedBracketCamera blocks[sCIspCmdChMultiUnifiedBracketing::kMaxCameras];
};
static_assert(sizeof(MultiUnifiedRecord) == sizeof(sAEMultiChUnifiedBracketingParams));

void TraceCamera(Q4Call& call, const sCIspMultiUnifiedBracketCamera& block, size_t frames) {
  call.Trace("- ch %d:\n", static_cast<int>(uint32_t{block.cameraType}));
  for (size_t i = 0; i < frames; ++i) {
    const auto& f = block.frames[i];
    call.Trace(
        "-- ev/pat 0x%x, 0x%x, tp %d,%d,ctp %d,SR %d,g %f,eT %d,f %d,gL %f, rf %u, sawb %u\n",
        static_cast<unsigned>(static_cast<uint16_t>(int16_t{f.exposureValue})),
        static_cast<unsigned>(static_cast<uint16_t>(int16_t{f.secondValue})), int{f.tableMode},
        int{f.secondRatioMode}, int{f.captureType}, int{f.focusFlag}, double{float{f.gain}},
        static_cast<int>(uint32_t{f.exposureTime}), static_cast<int>(uint32_t{f.flickerRounding}),
        double{float{f.gain}}, unsigned{f.reflow}, unsigned{f.secondaryAwb});
  }
}

}  // namespace

int MultiUnifiedBracketingParamsSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChMultiUnifiedBracketing>();
  const Unified bracket{std::min<size_t>(command.frameCount, kBracketFrames),
                        command.focusWindowCount, command.focusWaitMs, command.focusWindows,
                        &command.capture};
  const size_t cameras =
      std::min<size_t>(command.cameraCount, sCIspCmdChMultiUnifiedBracketing::kMaxCameras);
  const unsigned long reference = call.StatsMasterOf(call.channel);
  if (!call.info.streaming) {
    *call.detail = 1;
    return 0;
  }
  int result = 0;
  const uint32_t mode = static_cast<uint32_t>(BracketMode::kMultiUnified);
  if (call.channel != kInfraredChannel && bracket.frames != 0) {
    MultiUnifiedRecord record{};
    record.mode = mode;
    record.frameCount = static_cast<uint8_t>(bracket.frames);
    record.cameraCount = static_cast<uint8_t>(cameras);
    for (size_t c = 0; c < cameras; ++c) {
      record.blocks[c] = command.cameras[c];
      record.cameras[c] = static_cast<uint8_t>(uint32_t{command.cameras[c].cameraType});
      if (command.cameras[c].cameraType != kInfraredCameraType) continue;
      for (auto& frame : record.blocks[c].frames) {
        frame.exposureValue = static_cast<int16_t>(ProjectorPatternCode(frame.exposureValue));
      }
    }
    call.Trace("[%s] CH = 0x%x MUB AEParams Set [ch# %d, count #%d, mode %d] %s af %d\n",
               call.Name(), call.ChannelNumber(), static_cast<int>(cameras),
               static_cast<int>(bracket.frames), static_cast<int>(mode), "",
               int{bracket.focusWindowCount});
    for (size_t c = 0; c < cameras; ++c) TraceCamera(call, record.blocks[c], bracket.frames);
    call.Trace("[%s: %.6f] Set AF and LensControler for bracketing. afTimeOutInMillisec %u\n",
               call.Name(), call.SecondsNow(), static_cast<unsigned>(bracket.focusWaitMs));
    result = PrepareFocus(call, bracket, reference);
    call.Trace("[%s: %.6f] Set AF and LensControler Done\n", call.Name(), call.SecondsNow());
    const auto params = std::bit_cast<sAEMultiChUnifiedBracketingParams>(record);
    CAEVelmo* exposure = call.AE();
    result |=
        exposure ? exposure->MultiChUnifiedBracketingParamsSet(call.channel, &params, true) : -1;
  }
  result |= FinishBracket(call, bracket, mode);
  return result;
}

}  // namespace q6isp::controller::q4
