// The statistics routes of a channel: its own statistics unit (primary), its capture's second
// statistics output feeding the other rear channel's unit (dual statistics, channels 0 and 1
// only), statistics computed by algorithm control from memory, and the register-bank modes that
// go with the streaming mode.
#include "q6isp/common/imageflow/Q8/graph_members.h"

namespace {
/// The host-fed statistics pool of the capture filter (dynamic pool 4).
constexpr size_t kCaptureStatsPoolSlot = 6;
/// The capture filter's pool slot for the other channel's statistics buffers in dual mode.
constexpr size_t kCaptureDualStatsPoolSlot = 7;
/// The video flow's pool of statistics buffers when algorithm control computes them.
constexpr size_t kFlowStatsPoolSlot = 12;
// Among the nonzero modes this one leaves the statistics units in bank mode 0, while the others
// put them in mode 1.
constexpr uint32_t kStreamingModeBankZeroStats = 1;
}  // namespace

// Capture output 1 feeds the channel's own statistics unit, with its buffers drawn from capture
// pool slot 6. Both the unit's output pins and algorithm control's are given pipes here, so
// MakeStatsConnection can later switch the consumers from one source to the other.
int CImageFlowQ8::BindFEStatPrimary(size_t ch) {
  sImageFlowChDescr& entry = chDescr[ch];
  CFEStatQ8* const stats = chDescrQ8[ch].hFEStat;
  (void)entry.hIC->BindOutput(ch, 0, 1, PipeOf(ch, FILTER_IC, 1));
  (void)entry.hIC->BindBufferPool(ch, 0, kCaptureStatsPoolSlot,
                                  PoolOf(ch, FILTER_IC, kCaptureStatsPoolSlot));
  (void)stats->BindInput(0, PipeOf(ch, FILTER_IC, 1));
  if (entry.hAWB != nullptr) (void)entry.hAWB->BindInput(ch, 0, 0, PipeOf(ch, FILTER_FESTAT, 2));
  for (const size_t pin : {0, 1, 2, 4, 5, 3, 6}) {
    (void)stats->BindOutput(pin, PipeOf(ch, FILTER_FESTAT, pin));
  }
  // Each pass overwrites the result, so the caller gets the answer for pin 15 alone.
  int result = 0;
  for (const size_t pin : {6, 7, 9, 10, 15}) {
    result = mpAlgoControl->BindOutput(ch, 0, pin, PipeOf(ch, FILTER_ALGOCONTROL, pin));
  }
  return result;
}

// In dual mode this channel's capture drives two units: its own from output 1 and the other rear
// channel's from output 2. For ch 0, channel 1's unit then reads channel 0's capture.
int CImageFlowQ8::BindFEStatSecondary(size_t ch, bool dual, bool withAF) {
  sImageFlowChDescr& entry = chDescr[ch];
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  // This test must come before the flag is rewritten below, because dualStatEnabled still tells
  // the previous mode here. Only a change from dual to single has the extra pool and white-balance
  // input 1 to let go.
  if (q8.dualStatEnabled && !dual) {
    (void)entry.hIC->BindOutput(ch, 0, 2, nullptr);
    (void)entry.hIC->BindBufferPool(ch, 0, kCaptureDualStatsPoolSlot, nullptr);
    if (entry.hAWB != nullptr) (void)entry.hAWB->BindInput(ch, 0, 1, nullptr);
  }
  // MakeStatsConnection reads this flag later to decide whether output 2 is connected again.
  q8.dualStatEnabled = dual ? 1 : 0;
  q8.dualStatAF = withAF ? 1 : 0;
  if (!dual) return entry.hIC->BindOutput(ch, 0, 2, nullptr);

  // The other channel's capture gives up output 1 and its statistics pool first. That same pool is
  // then lent to this channel's capture in slot 7, so the two captures do not hold it together.
  const size_t o = OtherRearChannel(ch);
  CFEStatQ8* const otherStats = chDescrQ8[o].hFEStat;
  (void)chDescr[o].hIC->BindOutput(o, 0, 1, nullptr);
  (void)chDescr[o].hIC->BindBufferPool(o, 0, kCaptureStatsPoolSlot, nullptr);
  // Pins 2, 5 and 6 are left as they were; only these four outputs of the borrowed unit are cut.
  for (const size_t pin : {0, 1, 4, 3}) (void)otherStats->BindOutput(pin, nullptr);
  if (chDescr[o].hAWB != nullptr) (void)chDescr[o].hAWB->BindInput(ch, 0, 0, nullptr);
  (void)otherStats->BindInput(0, PipeOf(ch, FILTER_IC, 2));
  (void)entry.hIC->BindOutput(ch, 0, 2, PipeOf(ch, FILTER_IC, 2));
  return entry.hIC->BindBufferPool(ch, 0, kCaptureDualStatsPoolSlot,
                                   PoolOf(o, FILTER_IC, kCaptureStatsPoolSlot));
}

// Works from the opposite side to BindFEStatSecondary: it takes output 2 and the lent pool off the
// other channel's capture. The dualStatEnabled flags stay unchanged, and the unit's input is not
// reconnected here.
int CImageFlowQ8::DualStatBindingReset(size_t ch) {
  const size_t o = OtherRearChannel(ch);
  (void)chDescr[o].hIC->BindOutput(o, 0, 2, nullptr);
  int result = chDescr[o].hIC->BindBufferPool(o, 0, kCaptureDualStatsPoolSlot, nullptr);
  if (chDescr[o].hAWB != nullptr) result = chDescr[o].hAWB->BindInput(ch, 0, 1, nullptr);
  return result;
}

// Moves the statistics pool between the hardware unit and the video flow. In both directions the
// old holder is unbound before the new one is bound, so the pool never has two holders.
int CImageFlowQ8::MakeStatsConnection(size_t ch, bool viaAlgoControl) {
  sImageFlowChDescr& entry = chDescr[ch];
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  CFEStatQ8* const stats = q8.hFEStat;
  if (viaAlgoControl) {
    (void)stats->BindInput(0, nullptr);
    (void)stats->BindBufferPool(0, nullptr);
    (void)mpVideoFlow->BindBufferPool(ch, 0, kFlowStatsPoolSlot, PoolOf(ch, FILTER_FESTAT, 0));
    // These are algorithm control's counterparts of the unit's pins 0, 1, 2 and 5, used on the
    // hardware route below.
    BindStatsConsumers(ch, FILTER_ALGOCONTROL, 6, 7, 9, 10);
    return 0;
  }
  (void)stats->BindInput(0, PipeOf(ch, FILTER_IC, 1));
  (void)mpVideoFlow->BindBufferPool(ch, 0, kFlowStatsPoolSlot, nullptr);
  (void)stats->BindBufferPool(0, PoolOf(ch, FILTER_FESTAT, 0));
  BindStatsConsumers(ch, FILTER_FESTAT, 0, 1, 2, 5);
  // In single mode output 2 is unbound; in dual mode the other channel's unit is put back on it as
  // well.
  if (!q8.dualStatEnabled) return entry.hIC->BindOutput(ch, 0, 2, nullptr);
  (void)entry.hIC->BindOutput(ch, 0, 2, PipeOf(ch, FILTER_IC, 2));
  return chDescrQ8[OtherRearChannel(ch)].hFEStat->BindInput(0, PipeOf(ch, FILTER_IC, 2));
}

/// Exposure, focus, white balance (when present) and lens shading from the source's pins, in that
/// order.
void CImageFlowQ8::BindStatsConsumers(size_t ch, size_t kind, size_t aePin, size_t afPin,
                                      size_t awbPin, size_t lscPin) {
  sImageFlowChDescr& entry = chDescr[ch];
  (void)entry.hAE->BindInput(ch, 0, 0, PipeOf(ch, kind, aePin));
  (void)entry.hAF->BindInput(ch, 0, 0, PipeOf(ch, kind, afPin));
  if (entry.hAWB != nullptr) (void)entry.hAWB->BindInput(ch, 0, 0, PipeOf(ch, kind, awbPin));
  (void)AsFilter(entry.hLSC)->BindInput(1, PipeOf(ch, kind, lscPin));
}

// Mode 0 sets every bank mode to 0. Mode 1 sets the first filter and the capture to 1 but the
// statistics units to 0; mode 2 sets them all to 1.
int CImageFlowQ8::StreamingModeSet(size_t ch, eImageFlowStreamingMode mode, bool dual,
                                   bool algoEnable) {
  sImageFlowChDescr& entry = chDescr[ch];
  entry.streamingMode = mode;
  entry.statAlgoEnable = algoEnable ? 1 : 0;
  CFEStatQ8* const stats = chDescrQ8[ch].hFEStat;
  // The caller's argument decides this, not the recorded dualStatEnabled flag.
  CFEStatQ8* const otherStats = dual ? chDescrQ8[OtherRearChannel(ch)].hFEStat : nullptr;
  if (mode != 0) {
    const eBankOpMode statsMode = mode != kStreamingModeBankZeroStats ? 1 : 0;
    (void)hChronel->RegisterBankOpModeSet(ch, 1);
    (void)entry.hIC->RegisterBankOpModeSet(ch, 1);
    int result = stats->RegisterBankOpModeSet(statsMode);
    // With a second unit, its answer replaces that of the channel's own unit.
    if (otherStats != nullptr) result = otherStats->RegisterBankOpModeSet(statsMode);
    return result;
  }
  (void)hChronel->RegisterBankOpModeSet(ch, 0);
  (void)stats->RegisterBankOpModeSet(0);
  if (otherStats != nullptr) (void)otherStats->RegisterBankOpModeSet(0);
  return entry.hIC->RegisterBankOpModeSet(ch, 0);
}
