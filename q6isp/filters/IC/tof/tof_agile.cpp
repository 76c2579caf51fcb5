// Agile clocking: the host switches the sensor's PLL multiplier and each bank's two modulation
// multipliers so that the sensor avoids interference. Every stored frame keeps its durations in
// seconds; its tick counts are recomputed for the new clock, the blanking kept. On the core line a
// state machine, stepped at each frame done, changes the PLL and then the frames at cycle
// boundaries; the classic line changes both at once, restarting the stream.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"
#include "q6isp/filters/IC/tof/tof_log.h"

namespace q6isp::tof {
namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/tof/tof_agile";

constexpr double kMs = 1000.0;
// The least blanking for the second sub-frame, used only where each sub-frame is corrected and
// there are at least two repetitions.
constexpr double kSecondBlankingMs = 0.4;
constexpr double kFirstBlankingMs = 0.33;
constexpr double kSettleUs = 685.0;  ///< TE lost to the PLL change in a sub-framed frame.
constexpr double kUs = 1e6;

/// The agile state machine's states (core line).
enum AgileState : uint32_t {
  kAgileIdle = 0,
  kAgilePllRequested = 1,
  kAgilePllChanged = 2,
  kAgileAdoptPll = 3,
  kAgileSamePll = 4,
};

// The multiplier is cut to 16 bits here, and the zero check uses this cut value, so a word of
// 0x10000 is refused like 0.
uint16_t PllOf(const sCIspTofAgileClockingParams& params) {
  return static_cast<uint16_t>(params.pllMultiplier.get());
}

uint8_t MultiplierA(const sCIspTofAgileClockingParams& params, uint32_t bank) {
  // The modulo keeps the index inside the table, and the cast keeps only the low 8 bits of the
  // word.
  return static_cast<uint8_t>(params.banks[bank % kTofBanks].MA.get());
}
uint8_t MultiplierB(const sCIspTofAgileClockingParams& params, uint32_t bank) {
  return static_cast<uint8_t>(params.banks[bank % kTofBanks].MB.get());
}

/// Two modulation entries with the new multipliers; the repetitions are `r0` and `r1`.
void TwoEntries(sCIspTofPriModulation& modulation, uint8_t ma, uint8_t mb, uint16_t r0,
                uint16_t r1) {
  modulation.lastIndex = 1;
  ModulationEntrySet(modulation, 0, ma, r0);
  ModulationEntrySet(modulation, 1, mb, r1);
}

// This layout stores each entry as raw bytes, the multiplier first and then the repetitions with
// the high byte first: 0x0102 is written as 01, 02.
void TwoEntriesES1(sCIspTofPriModulationES1& modulation, uint8_t ma, uint8_t mb, uint16_t r0,
                   uint16_t r1) {
  modulation.lastIndex = 1;
  modulation.entries[0].bytes[0] = ma;
  modulation.entries[0].bytes[1] = static_cast<uint8_t>(r0 >> 8);
  modulation.entries[0].bytes[2] = static_cast<uint8_t>(r0);
  modulation.entries[1].bytes[0] = mb;
  modulation.entries[1].bytes[1] = static_cast<uint8_t>(r1 >> 8);
  modulation.entries[1].bytes[2] = static_cast<uint8_t>(r1);
}

/// The hardware copy's entry: repetitions big-endian.
void TwoEntriesHw(sCIspTofPriModulation& modulation, uint8_t ma, uint8_t mb, uint16_t r0,
                  uint16_t r1) {
  // Swaps the two bytes of each count: 0x0102 becomes 0x010201 after the shifts, and the cast
  // drops the top byte to leave 0x0201.
  TwoEntries(modulation, ma, mb, static_cast<uint16_t>(r0 << 8 | r0 >> 8),
             static_cast<uint16_t>(r1 << 8 | r1 >> 8));
}

}  // namespace

uint32_t CTofSequencer::TofCurrAgileFreqArraySet(uint64_t, const uint32_t* words, uint32_t count) {
  // The count must match exactly, because the copy below reads sizeof params bytes whatever the
  // caller passed.
  if (words == nullptr || count != kTofAgileClockingWords) return 1;
  sCIspTofAgileClockingParams params{};
  std::memcpy(&params, words, sizeof params);
  // Every tick period divides 800 by the multiplier: a multiplier of 0 has none.
  if (PllOf(params) == 0) {
    TOF_ERROR("%s: agile clocking with PLL multiplier 0 refused\n", host_->Name());
    return 1;
  }
  // Stored only after every check has passed, so a refused command leaves the earlier settings in
  // force.
  agile_ = params;
  agileActive_ = 1;
  if (traits_.statePllMultiplier) {
    // With the same PLL only the frames have to change, at the next cycle boundary. Otherwise the
    // PLL goes first and the frames follow. A command that comes during a change starts again from
    // here with the new values.
    agileUpdateState_ = PllOf(params) == pllMultiplier_ ? kAgileSamePll : kAgilePllRequested;
  }
  CTOFSensor* sensor = host_->TofSensor();
  // Without a stream there is no frame to disturb, so the sensor gets the PLL now. The stored
  // frames are not recomputed here; that is left to TofAgileClockingParamsUpdate.
  if (sensor != nullptr && !Streaming()) sensor->TofPllVtMpySet(PllOf(params), false);
  return 0;
}

// Returns the TE that leaves enough blanking after the exposure, with TP unchanged. For a tick of
// 6.94 ns, m = 50, TP 10472 and TE 10000, the blanking is 472 counts or 0.16 ms. The minimum of
// 0.33 ms takes 950.4 counts, so TE becomes 9521.
uint32_t CTofSequencer::BlankingCorrected(uint32_t tp, uint32_t te, uint8_t rep, uint8_t ma,
                                          uint8_t mb, double tick) const {
  const auto blankingMs = [&](uint8_t m) {
    // Both counts are converted before subtracting, so a TE above TP gives a negative blanking,
    // which then fails the minimum, rather than a wrapped unsigned value.
    return tick * (static_cast<double>(tp) - static_cast<double>(te)) * m * kMs;
  };
  const auto teFor = [&](uint8_t m, double minimum) {
    const double msPerTick = tick * m * kMs;
    // The quotient is negative when TP is shorter than the minimum itself, so it goes through the
    // saturating cast, not a plain one.
    return base::SaturateCast<uint32_t>(
        base::DivideOrZero(msPerTick * static_cast<double>(tp) - minimum, msPerTick));
  };
  if (!traits_.correctsEachSubFrame) {
    // The smaller multiplier makes the shorter blanking in time, so meeting the minimum there
    // meets it for the other multiplier too.
    const uint8_t m = std::min(ma, mb);
    return blankingMs(m) < kFirstBlankingMs ? teFor(m, kFirstBlankingMs) : te;
  }
  // Taking the smaller TE at each step means that correcting one sub-frame can't undo the other's
  // correction.
  if (blankingMs(ma) < kFirstBlankingMs) te = std::min(te, teFor(ma, kFirstBlankingMs));
  if (rep >= 2 && blankingMs(mb) < kSecondBlankingMs) {
    te = std::min(te, teFor(mb, kSecondBlankingMs));
  }
  return te;
}

void CTofSequencer::TofUpdateFrameDuration(sCIspTofFrameSeqFrame* frame,
                                           const sCIspTofAgileClockingParams* params) {
  const uint32_t bank = frame->header.params.bank;
  const uint8_t ma = MultiplierA(*params, bank);
  const uint8_t mb = MultiplierB(*params, bank);
  sCIspTofPriModulation& host = frame->host.globalConfig.priModulation;
  // The repetitions must be read before TwoEntries overwrites the entries, as an agile command
  // changes the multipliers only.
  const uint16_t r0 = ModulationRepetitions(host, 0);
  const uint16_t r1 = ModulationRepetitions(host, 1);
  TwoEntries(host, ma, mb, r0, r1);
  // The tick is worked out for the requested PLL, because on the core line pllMultiplier_ keeps
  // the old value until kAgileAdoptPll.
  const double tick = TickSeconds(false, PllOf(*params));
  const double meanCycle = tick * (ma + mb) / 2.0;
  const uint8_t rep = RepOf(frame->host.globalConfig);
  // The counts start from the stored seconds, which stay unchanged, so repeated clock changes
  // don't pile up rounding errors.
  uint32_t te =
      base::SaturateCast<uint32_t>(base::DivideOrZero(double(frame->teSeconds), meanCycle));
  uint32_t tp =
      base::SaturateCast<uint32_t>(base::DivideOrZero(double(frame->tpSeconds), meanCycle));
  // The counts so far cover the whole frame and are shared among the repetitions, rounding down; 0
  // repetitions leave them whole. This comes before the blanking check, which looks at one
  // sub-frame.
  if (rep > 0) {
    te /= rep;
    tp /= rep;
  }
  te = BlankingCorrected(tp, te, rep, ma, mb, tick);
  frame->host.bankConfig.TP = tp;
  frame->host.bankConfig.TE = te;
  if (HardwareLayoutCurrent()) {
    sCIspTofFrameConfigHw& hw = frame->hw.current;
    TwoEntriesHw(hw.globalConfig.priModulation, ma, mb, r0, r1);
    auto* bank = reinterpret_cast<sCIspTofBankImage*>(&hw.bankConfig);
    // The hardware copy is big-endian: 10472 is 0x000028E8 and is stored as 0xE8280000. It has to
    // change together with the host copy above, or the two would describe different frames.
    bank->TP = __builtin_bswap32(tp);
    bank->TE = __builtin_bswap32(te);
  } else {
    sCIspTofFrameConfigES1& hw = frame->hw.es1;
    TwoEntriesES1(hw.globalConfig.priModulation, ma, mb, r0, r1);
    auto* bank = reinterpret_cast<sCIspTofBankImage*>(&hw.bankConfig);
    bank->TP = __builtin_bswap32(tp);
    bank->TE = __builtin_bswap32(te);
  }
}

void CTofSequencer::TofUpdateOffsetFrameDuration(sCIspTofFrameSeqOffsetFrame* frame,
                                                 const sCIspTofAgileClockingParams* params) {
  const uint32_t bank = frame->header.params.bank % kTofBanks;
  // An offset frame holds only differences, so the repetitions of its modulation come from the
  // configuration last applied to its bank. The repetition count is its own only if it carries
  // one.
  const sCIspTofFrameConfig& base = lastApplied_[bank];
  const uint8_t rep = (frame->flags & tof_offset_flags::kRep) != 0 ? RepOf(frame->hostGlobal)
                                                                   : RepOf(base.globalConfig);
  const uint8_t ma = MultiplierA(*params, bank);
  const uint8_t mb = MultiplierB(*params, bank);
  const uint16_t r0 = ModulationRepetitions(base.globalConfig.priModulation, 0);
  const uint16_t r1 = ModulationRepetitions(base.globalConfig.priModulation, 1);
  // The flag marks the modulation as part of this frame's changes, which it may not have been
  // before the new multipliers were set.
  frame->flags |= tof_offset_flags::kModulation;
  TwoEntries(frame->hostGlobal.priModulation, ma, mb, r0, r1);
  if (HardwareLayoutCurrent()) {
    TwoEntriesHw(frame->hwGlobal.current.priModulation, ma, mb, r0, r1);
  } else {
    TwoEntriesES1(frame->hwGlobal.es1.priModulation, ma, mb, r0, r1);
  }
  const double tick = TickSeconds(false, PllOf(*params));
  const double meanCycle = tick * (ma + mb) / 2.0;
  uint32_t te =
      base::SaturateCast<uint32_t>(base::DivideOrZero(double(bankTeSeconds_[bank]), meanCycle));
  uint32_t tp =
      base::SaturateCast<uint32_t>(base::DivideOrZero(double(bankTpSeconds_[bank]), meanCycle));
  if (rep > 0) {
    te /= rep;
    tp /= rep;
  }
  te = BlankingCorrected(tp, te, rep, ma, mb, tick);
  // Word A carries TP and word B TE, both already in the sensor's byte order. The flag set after
  // them tells that the override is present.
  frame->agile.offsetWordA = __builtin_bswap32(tp);
  frame->agile.offsetWordB = __builtin_bswap32(te);
  frame->agile.flags |= sCIspTofOffsetFrameInternal::kOffsetWordsGiven;
}

void CTofSequencer::TofFrameSeqUpdateFramesDuration(const sCIspTofAgileClockingParams* params) {
  {
    CLogger::Print("%s: Agile clocking update: PLL=%u, B0=%u,%u, B1=%u,%u, B2=%u,%u, B3=%u,%u\n",
                   host_->Name(), PllOf(*params), MultiplierA(*params, 0), MultiplierB(*params, 0),
                   MultiplierA(*params, 1), MultiplierB(*params, 1), MultiplierA(*params, 2),
                   MultiplierB(*params, 2), MultiplierA(*params, 3), MultiplierB(*params, 3));
  }
  for (uint32_t b = 0; b < kTofBanks; ++b) {
    // Only banks with their bit set hold a preloaded frame: a mask of 0b0101 updates banks 0 and
    // 2.
    if ((preloadMask_ & (1u << b)) != 0) TofUpdateFrameDuration(&preload_[b], params);
  }
  for (uint32_t i = 0; i < sequenceCount_; ++i) {
    for (sCIspTofFrameSeqHeader* node = table_[i].head; node != nullptr; node = node->next) {
      // The kind must be tested before the cast, since both frame types are linked through the
      // same header. Nodes of another kind keep their values.
      if (node->kind == kTofFullFrame) {
        TofUpdateFrameDuration(reinterpret_cast<sCIspTofFrameSeqFrame*>(node), params);
      } else if (node->kind == kTofOffsetFrame) {
        TofUpdateOffsetFrameDuration(reinterpret_cast<sCIspTofFrameSeqOffsetFrame*>(node), params);
      }
    }
  }
}

void CTofSequencer::RecomputeAfterPllChange() {
  TofFrameSeqUpdateFramesDuration(&agile_);
  // With no previous frame there is no current image whose exposure needs trimming; the stored
  // frames are done by then.
  if (previous_ == nullptr) return;
  sCIspTofFrameConfig& image = currentImage_[previous_->params.bank % kTofBanks];
  const sCIspTofPriModulation& modulation = image.globalConfig.priModulation;
  if (RepOf(image.globalConfig) == 0) return;
  // The sub-frame with the smaller multiplier loses the PLL's settling time from its exposure.
  const uint8_t index =
      ModulationMultiplier(modulation, 0) >= ModulationMultiplier(modulation, 1) ? 1 : 0;
  const double us =
      static_cast<double>(FrameDuration(image.bankConfig.TE, modulation, RepOf(image.globalConfig),
                                        index, TickSeconds(true, 0))) *
      kUs;
  // The loss is taken as a share of the sub-frame's exposure. For 2000 us the factor is 1 - 685 /
  // 2000 = 0.6575, which turns a TE of 5236 into 3442. An exposure under 685 us makes the factor
  // negative, which the saturating cast has to absorb.
  const double factor = 1.0 - base::DivideOrZero(kSettleUs, us);
  image.bankConfig.TE =
      base::SaturateCast<uint32_t>(static_cast<double>(image.bankConfig.TE.get()) * factor);
}

// Each call takes at most one step of the state machine, and a step whose condition isn't met
// leaves the state as it is, so the next frame done tries again.
void CTofSequencer::TofAgileClockingParamsUpdate() {
  CTOFSensor* sensor = host_->TofSensor();
  if (sensor == nullptr) return;
  if (traits_.statePllMultiplier) {
    switch (agileUpdateState_) {
      case kAgileSamePll:
        if (cycleBoundary_) {
          TofFrameSeqUpdateFramesDuration(&agile_);
          agileUpdateState_ = kAgileIdle;
        }
        break;
      case kAgilePllRequested:
        // With a TBC of 4 the PLL changes at countdown 3, and the frames wait for the boundary
        // that follows. The cast is needed because tbc_ - 1 is computed as int.
        if (tbcCountdown_ == static_cast<uint8_t>(tbc_ - 1)) {
          sensor->TofPllVtMpySet(PllOf(agile_), true);
          agileUpdateState_ = kAgilePllChanged;
        }
        break;
      case kAgilePllChanged:
        if (cycleBoundary_) {
          // The frames must be rewritten before the state moves on, as the next state only adopts
          // the multiplier and recomputes nothing.
          RecomputeAfterPllChange();
          agileUpdateState_ = kAgileAdoptPll;
        }
        break;
      case kAgileAdoptPll:
        // From here a further command with this PLL counts as unchanged and takes the shorter
        // kAgileSamePll path.
        pllMultiplier_ = PllOf(agile_);
        agileUpdateState_ = kAgileIdle;
        break;
      default:
        agileUpdateState_ = kAgileIdle;
        break;
    }
    return;
  }
  // The classic line changes the clock at once; a new PLL while streaming stops the stream first,
  // so that the frames are recomputed with the sensor quiet.
  if (!Streaming() || PllOf(agile_) == static_cast<uint16_t>(sensor->TofReservedGet())) {
    TofFrameSeqUpdateFramesDuration(&agile_);
    // The blanking sent for the internal frame sync depends on the frame durations just changed,
    // so the timer is started again.
    if (Streaming() && sensor->SyncModeGet() == kSyncInternalFrame) {
      (void)TofStartInternalFSyncTimer();
    }
    return;
  }
  (void)sensor->StreamingStop();
  host_->DelayMs(1);
  TofFrameSeqUpdateFramesDuration(&agile_);
  // The receiver is retrained while the stream is still stopped and before the PLL changes; the
  // sensor's own link training follows the change, and streaming starts last.
  host_->RetrainLinkReceiver();
  sensor->TofPllVtMpySet(PllOf(agile_), true);
  (void)sensor->LpdpLinkTraining();
  (void)sensor->TofTbcConfigSet(4, 0);
  (void)sensor->StreamingStart();
  // This comes after the restart for the same reason as above: the old blanking was worked out
  // from the old durations.
  if (sensor->SyncModeGet() == kSyncInternalFrame) (void)TofStartInternalFSyncTimer();
}

}  // namespace q6isp::tof
