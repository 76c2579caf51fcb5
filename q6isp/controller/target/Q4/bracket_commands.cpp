// The Q4 layer's exposure brackets of one or two cameras: by exposure value, by exposure and gain,
// with the stabiliser, with focus positions, and the commands that prepare them. Each builds one
// bracketing record for the channel's exposure filter, prepares focus and the statistics windows,
// advances the channel's bracket tag and, when asked, takes the frames from the frame history.
// Nothing is queued on a channel that is not streaming, or for an empty bracket.
#include "base/arithmetic.h"
#include "q6isp/controller/target/Q4/bracket_record.h"
#include "q6isp/controller/target/Q4/q4_rows_bracket.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {
namespace {

using namespace q6isp::wire;

constexpr uint32_t kAEModeProperty = 0x140E;
constexpr unsigned long kNoBodyDetectionChannel = 2;

/// The bracket variants that build their record from per-frame exposure values.
struct ParamsVariant {
  /// 0: the channel's `bracketMode` (1 while unset).
  BracketMode fixedMode;
  // Only the choice to copy is made here. The positions come from the list that
  // AEBracketingFocusDeltaSet stored on the channel, so that command has to come before the
  // bracket that uses them.
  bool sdof;        ///< Focus positions from the channel's focus list.
  bool secondList;  ///< The per-frame second values go to the record too.
  // Chooses the log lines and nothing else; the record is the same whatever the value. kDualOis is
  // written frame by frame inside ParamsBracket, the others by TraceParamsBracket at its end.
  enum class Trace : uint8_t { kPlain, kOis, kDualOis, kDual } trace;
};

// The stored mode is passed on as a plain number, and only the unset marker is replaced, so a
// record never carries kBracketModeUnset.
uint32_t ChannelMode(const sDSCChannelInfo& info) {
  const auto mode = static_cast<uint32_t>(info.brackets.bracketMode);
  return mode == kBracketModeUnset ? static_cast<uint32_t>(BracketMode::kDefault) : mode;
}

/// The focus positions of the frames: the channel's focus list for the first of them, 0 after.
void FillFocusFromList(const sDSCChannelInfo& info, size_t frames, sAEBracketingRecord& record) {
  const auto& list = info.brackets.bracketFocusList;
  // Both bounds matter: `frames` keeps the copy to the bracket, `list.count` to what the host
  // stored. With 3 frames and a list of 2, slots 0 and 1 are copied and slot 2 keeps the zero that
  // ParamsRecord gave it.
  for (size_t i = 0; i < frames && i < list.count; ++i) {
    record.focusPositions[i] = list.position[i];
    record.focusSeconds[i] = list.second[i];
  }
}

/// Sends the record, takes the frames from the frame history when asked, and answers the statuses
/// ORed.
int SendBracket(Q4Call& call, const sAEBracketingRecord& record, bool capture,
                const sCIspCmdChChronelCapture& command) {
  const sAEBracketingParams params = AsAEBracketingParams(record);
  // A channel without an exposure filter gives -1 here but does not end the function; a requested
  // capture is still made. `params` is a local, so the pointer is good only until this function
  // returns.
  int result = call.AE() ? call.AE()->BracketingParamsSet(call.channel, &params, true) : -1;
  // The OR keeps any failure: -1 from the filter and 0 from the capture give -1, and 0 comes back
  // only when both are 0. A mix of different non-zero codes is therefore not one readable code.
  if (capture) result |= call.controller.ChronelCapture(call.info, call.Header(), command);
  return result;
}

/// The common start of every bracket: a bracket longer than the record is refused; one that would
/// queue nothing answers 0 with detail 1. False when the bracket goes no further.
bool BracketAccepted(Q4Call& call, size_t frames, int* result) {
  // The length is tested before the streaming state, so an overlong bracket answers -1 even on a
  // stopped channel, and `detail` is left untouched. Later loops over the frames rely on this
  // bound to stay inside the record's arrays.
  if (frames > kBracketFrames) {
    *result = -1;
    return false;
  }
  // A stopped channel and an empty bracket look the same to the caller: result 0, with detail 1 as
  // the sign that nothing was queued.
  if (!call.info.streaming || frames == 0) {
    *call.detail = 1;
    *result = 0;
    return false;
  }
  // `result` is not written on this path; the caller fills it with the status of the focus
  // preparation.
  return true;
}

/// The exposure filter's record of a bracket by per-frame values.
sAEBracketingRecord ParamsRecord(const Q4Call& call, const ParamsVariant& variant,
                                 const sCIspCmdChAEBracketingParams& command, size_t frames,
                                 bool master) {
  // The braces zero the whole record. Variants without a focus list or second values leave those
  // arrays alone, so they reach the filter as zeros.
  sAEBracketingRecord record{};
  // BracketMode{0} stands for "use the channel's mode", so a variant cannot ask for a fixed mode
  // of 0. For example, {BracketMode{0}, ...} on a channel with no mode set gives kDefault, while
  // {BracketMode::kOis, ...} gives kOis whatever the channel holds.
  record.mode = variant.fixedMode == BracketMode{0} ? ChannelMode(call.info)
                                                    : static_cast<uint32_t>(variant.fixedMode);
  record.master = master;
  record.limitA = command.maxIntegration;
  record.limitB = command.maxGain;
  record.frameCount = static_cast<uint8_t>(frames);
  for (size_t i = 0; i < frames; ++i) {
    record.ev.values[i] = command.values[i];
    if (variant.secondList) record.ev.secondValues[i] = command.secondValues[i];
  }
  if (variant.sdof) FillFocusFromList(call.info, frames, record);
  return record;
}

/// The dual stabilised bracket's line of each frame.
void TraceDualOisFrames(Q4Call& call, const sCIspCmdChAEBracketingParams& command, size_t frames,
                        uint32_t mode, int result) {
  // `result` is the combined status of the whole bracket, so each frame's line ends with the same
  // outcome. The two numbers in "type" are that frame's value from the first and second lists.
  for (size_t i = 0; i < frames; ++i) {
    call.Trace(
        "[%s] CH = %x %x Dual OIS AE Bracketing Set [count #%d, mode %d, type [%u, %u], "
        "MaxInt %d, maxGain 0x%x], afWin #%dTM %d [%d %d] %s\n",
        call.Name(), unsigned{command.head.channel}, call.MasterChannelOf(call.channel),
        static_cast<int>(frames), static_cast<int>(mode), unsigned{command.values[i]},
        unsigned{command.secondValues[i]}, static_cast<int>(uint32_t{command.maxIntegration}),
        unsigned{command.maxGain}, int{command.focusWindowCount}, int{command.chronelCapture},
        int{command.capture.retain}, int{command.capture.frameCount}, FailedText(result));
  }
}

/// The lines of a bracket by per-frame values, after it is sent (or refused).
void TraceParamsBracket(Q4Call& call, ParamsVariant::Trace trace,
                        const sCIspCmdChAEBracketingParams& command, size_t frames, int result) {
  // Read from the channel, not passed in: after an accepted bracket this is the tag already
  // advanced by ParamsBracket, after a refused one it is still the previous tag.
  const uint32_t tag = call.info.brackets.bracketTag;
  const unsigned aePending = bracket_tag::kAEPending.in(tag);
  const unsigned capturePending = bracket_tag::kCapturePending.in(tag);
  // The command's channel word carries more than the channel: the mask takes the channel bits for
  // the log, while ParamsBracket takes the master flag from the same word.
  const auto group =
      static_cast<unsigned>(sCIspControllerCmdHdrCh::kChannelMask.in(command.head.channel));
  // There is no default case, so a new Trace value logs nothing until it gets a case here.
  switch (trace) {
    // The mode is printed as a constant, which matches the record because the variants that choose
    // this trace also fix kOis.
    case ParamsVariant::Trace::kOis:
      call.Trace(
          "[%s] CH = 0x%x   OIS AE Bracketing Set [count #%d, mode %d, MaxInt %d, maxGain "
          "0x%x], afWin #%d %s ZR brackets [en %d retain %d numFrames %d] AE %u, ZR %u\n",
          call.Name(), call.ChannelNumber(), static_cast<int>(frames),
          static_cast<int>(BracketMode::kOis), static_cast<int>(uint32_t{command.maxIntegration}),
          unsigned{command.maxGain}, int{command.focusWindowCount}, FailedText(result),
          int{command.chronelCapture}, int{command.capture.retain}, int{command.capture.frameCount},
          aePending, capturePending);
      break;
    // The variants with this trace leave the mode to the channel, so ChannelMode is asked again
    // here by the same rule that filled the record.
    case ParamsVariant::Trace::kPlain:
      call.Trace(
          "[%s] CH = 0x%x AE Bracketing Set [count #%d, mode %d, GB 0x%x, MaxInt %d, maxGain "
          "0x%x]\n",
          call.Name(), call.ChannelNumber(), static_cast<int>(frames),
          static_cast<int>(ChannelMode(call.info)), group,
          static_cast<int>(uint32_t{command.maxIntegration}), unsigned{command.maxGain});
      call.Trace("\t\t afWin #%d\n", int{command.focusWindowCount});
      call.Trace("\t\t ZR brackets [en %d retain %d numFrames %d] AE %u, ZR %u, %s\n",
                 int{command.chronelCapture}, int{command.capture.retain},
                 int{command.capture.frameCount}, aePending, capturePending, FailedText(result));
      break;
    case ParamsVariant::Trace::kDual:
      call.Trace(
          "[%s] CH = 0x%x %zu AE DUAL Bracketing Set [count #%d, mode %d, GB 0x%x, MaxInt %d, "
          "maxGain 0x%x], afWin #%dTM %d [%d %d] %s\n",
          call.Name(), call.ChannelNumber(), size_t{call.MasterChannelOf(call.channel)},
          static_cast<int>(frames), static_cast<int>(ChannelMode(call.info)), group,
          static_cast<int>(uint32_t{command.maxIntegration}), unsigned{command.maxGain},
          int{command.focusWindowCount}, int{command.chronelCapture}, int{command.capture.retain},
          int{command.capture.frameCount}, FailedText(result));
      break;
    case ParamsVariant::Trace::kDualOis:
      break;  // One line a frame, written as the bracket is sent.
  }
}

// All the per-frame variants run through here in a set order: check, focus and statistics windows,
// record, tag, send, log. A failed focus preparation does not stop the bracket; its status is ORed
// into the answer.
int ParamsBracket(Q4Call& call, const ParamsVariant& variant) {
  const sCIspCmdChAEBracketingParams command = call.Record<sCIspCmdChAEBracketingParams>();
  const size_t frames = command.frameCount;
  const bool master = sCIspControllerCmdHdrCh::kMaster.in(command.head.channel);
  const bool capture = command.chronelCapture != 0;
  int result = 0;
  if (BracketAccepted(call, frames, &result)) {
    result = call.controller.BracketingCaptureFocusHelper(
        command.focusWindowCount, command.focusWindows, call.info, call.q4, master);
    const sAEBracketingRecord record = ParamsRecord(call, variant, command, frames, master);
    // The tag moves on before the record is sent, and stays advanced even if sending fails. The
    // last argument tells Next whether a frame-history capture goes with this bracket.
    call.info.brackets.bracketTag = bracket_tag::Next(call.info.brackets.bracketTag, true, capture);
    result |= SendBracket(call, record, capture, command.capture);
    if (variant.trace == ParamsVariant::Trace::kDualOis) {
      TraceDualOisFrames(call, command, frames, record.mode, result);
    }
  }
  // Outside the accepted branch on purpose of coverage: a refused or empty bracket is logged too,
  // with the result BracketAccepted gave it.
  TraceParamsBracket(call, variant.trace, command, frames, result);
  return result;
}

}  // namespace

int AEBracketingParamsSet(Q4Call& call) {
  return ParamsBracket(call, {BracketMode{0}, false, false, ParamsVariant::Trace::kPlain});
}
int AEBracketingSdofParamsSet(Q4Call& call) {
  return ParamsBracket(call, {BracketMode{0}, true, false, ParamsVariant::Trace::kPlain});
}
// The stabilised variants fix their mode, so the channel's bracketMode has no effect on them.
int AEBracketingOisParamsSet(Q4Call& call) {
  return ParamsBracket(call, {BracketMode::kOis, false, false, ParamsVariant::Trace::kOis});
}
int AEBracketingSdofOisParamsSet(Q4Call& call) {
  return ParamsBracket(call, {BracketMode::kOis, true, false, ParamsVariant::Trace::kOis});
}
// The second list is copied here as well, so each frame carries a pair of values.
int AEBracketingDualOisParamsSet(Q4Call& call) {
  return ParamsBracket(call, {BracketMode::kDualOis, false, true, ParamsVariant::Trace::kDualOis});
}
int AEBracketingSdofDualOisParamsSet(Q4Call& call) {
  return ParamsBracket(call, {BracketMode::kDualOis, true, true, ParamsVariant::Trace::kDualOis});
}

namespace {

/// The common part of the manual brackets: the focus preparation and the bracket tag; false when
/// nothing is queued.
bool ManualAccepted(Q4Call& call, const sCIspCmdChAEBracketingManual& command, int* result) {
  // On false, `result` already holds the final answer, -1 or 0, and neither focus nor the tag has
  // been touched. On true it holds the focus status, which may be a failure that the caller must
  // OR into its own answer.
  if (!BracketAccepted(call, command.frameCount, result)) return false;
  const bool master = sCIspControllerCmdHdrCh::kMaster.in(command.head.channel);
  *result = call.controller.BracketingCaptureFocusHelper(
      command.focusWindowCount, command.focusWindows, call.info, call.q4, master);
  call.info.brackets.bracketTag =
      bracket_tag::Next(call.info.brackets.bracketTag, true, command.chronelCapture != 0);
  return true;
}

}  // namespace

int AEBracketingManualSet(Q4Call& call) {
  const sCIspCmdChAEBracketingManual command = call.Record<sCIspCmdChAEBracketingManual>();
  const size_t frames = command.frameCount;
  const uint32_t mode = ChannelMode(call.info);
  // Worked out ahead because the line below is written before ManualAccepted advances the tag. It
  // is a preview: for a bracket that is then refused, the logged AE and ZR bits are never stored.
  const uint32_t nextTag =
      bracket_tag::Next(call.info.brackets.bracketTag, true, command.chronelCapture);
  call.Trace(
      "[%s] CH = 0x%x AE Bracketing Set [#%d, mode %d],%s ZR [%d retain %d num %d] AE %u, ZR %u\n",
      call.Name(), call.ChannelNumber(), static_cast<int>(frames), static_cast<int>(mode), "",
      int{command.chronelCapture}, int{command.capture.retain}, int{command.capture.frameCount},
      static_cast<unsigned>(bracket_tag::kAEPending.in(nextTag)),
      static_cast<unsigned>(bracket_tag::kCapturePending.in(nextTag)));
  int result = 0;
  if (!ManualAccepted(call, command, &result)) return result;
  // Built only after the frame count has been accepted, which also keeps the log loop below within
  // the record's arrays.
  const sAEBracketingRecord record = ManualBracketRecord(command, mode);
  for (size_t i = 0; i < frames; ++i) {
    call.Trace(" Bracketing [#%d, Exposure %d, Gain 0x%x]\n", static_cast<int>(i),
               static_cast<int>(record.exposures[i]), unsigned{record.gains[i]});
  }
  // `result` still holds the focus status from ManualAccepted, so a focus failure shows in the
  // answer even when the record is sent well.
  return result | SendBracket(call, record, command.chronelCapture != 0, command.capture);
}

// The master half speaks for the pair: its frame count, focus windows and capture request drive
// the whole bracket. The mode logged is the fixed kDualManual, not the channel's.
int AEBracketingDualManualSet(Q4Call& call) {
  const sCIspCmdChAEBracketingDualManual command = call.Record<sCIspCmdChAEBracketingDualManual>();
  const size_t frames = command.master.frameCount;
  call.Trace("[%s] CH = 0x%x   AE Dual Manual Bracketing Set [#%d, mode %d], %s\n", call.Name(),
             call.ChannelNumber(), static_cast<int>(frames),
             static_cast<int>(BracketMode::kDualManual), "");
  int result = 0;
  if (!ManualAccepted(call, command.master, &result)) return result;
  const sAEBracketingRecord record = DualManualBracketRecord(command);
  for (size_t i = 0; i < frames; ++i) {
    call.Trace(" Dual Manual Bracketing [#%d, M Exp %d, M Gain 0x%x, S Exp %d, S Gain 0x%x]\n",
               static_cast<int>(i), static_cast<int>(record.exposures[i]),
               unsigned{record.gains[i]}, static_cast<int>(record.slaveExposures[i]),
               unsigned{record.slaveGains[i]});
  }
  return result |
         SendBracket(call, record, command.master.chronelCapture != 0, command.master.capture);
}

// Unlike its neighbours this goes past ParamsBracket: the controller gets the command, the channel
// state and `detail`, and its answer is returned as it is. Master channel 2 selects the infrared
// pair, any other the colour pair.
int AEBracketingDualParamsSet(Q4Call& call) {
  const bool infrared = call.MasterChannelOf(call.channel) == 2;
  return infrared ? call.controller.BracketingDualRGBIRParamSet(
                        call.Record<sCIspCmdChAEBracketingParams>(), call.info, call.q4,
                        call.Header(), call.detail)
                  : call.controller.BracketingDualRGBParamSet(
                        call.Record<sCIspCmdChAEBracketingParams>(), call.info, call.q4,
                        call.Header(), call.detail);
}

int AEBracketingSdofDualParamsSet(Q4Call& call) {
  // The dual bracket of the colour pair, with the channel's focus list.
  return ParamsBracket(call, {BracketMode{0}, true, true, ParamsVariant::Trace::kDual});
}

// The answer is 0 whether the focus filter succeeds, fails or is absent; its status is dropped, so
// the host cannot learn the outcome from the return value.
int AEBracketingWaitForFocusSet(Q4Call& call) {
  if (CAFVelmo* focus = call.FocusOf(call.channel)) {
    (void)focus->FocusAndSuspendForBracketParams(
        call.channel, call.Record<sCIspCmdChAEBracketingWaitForFocus>().timeoutMs);
  }
  return 0;
}

int AEBodyDetection(Q4Call& call) {
  // Tested before the filter is looked up, so this channel answers 0 even with no exposure filter,
  // where other channels answer -1.
  if (call.channel == kNoBodyDetectionChannel) return 0;
  CAEVelmo* exposure = call.AE();
  return exposure ? exposure->AeBodyDetectionSet(call.channel,
                                                 call.Record<sCIspCmdChValue<uint8_t>>().value)
                  : -1;
}

int AEBracketingFocusDeltaSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChAEBracketingFocusDelta>();
  auto& list = call.info.brackets.bracketFocusList;
  // The count is limited before it is narrowed, and it is the bound FillFocusFromList trusts. A
  // count of 0 makes later focus brackets on this channel run with all positions 0.
  list.count = static_cast<uint16_t>(std::min<size_t>(command.count, kBracketFrames));
  // All slots are overwritten, not just the first `count`, so nothing of an earlier, longer list
  // remains. Slots past the count are stored but not read by FillFocusFromList.
  for (size_t i = 0; i < kBracketFrames; ++i) {
    list.position[i] = command.positions[i];
    list.second[i] = command.seconds[i];
  }
  for (size_t i = 0; i < list.count; ++i) {
    call.Trace("[%s] CH = 0x%x AE Bracketing focus delta Set #%u [%d, %d]\n", call.Name(),
               call.ChannelNumber(), static_cast<unsigned>(i), int{list.position[i]},
               int{list.second[i]});
  }
  return 0;
}

int AEModeSet(Q4Call& call) {
  // Only the value 1 means manual; 0, 2 or anything else writes false.
  const bool manual = call.Record<sCIspCmdChValue<uint16_t>>().value == 1;
  if (CAlgoControl* algo = &call.Algo()) {
    (void)algo->PropertyWrite(call.Header().channel, kAEModeProperty, manual);
  }
  // The base layer handles the same command after the property is written, and its status alone is
  // the answer; that of the property write is dropped.
  return call.BaseLayer();
}

}  // namespace q6isp::controller::q4
