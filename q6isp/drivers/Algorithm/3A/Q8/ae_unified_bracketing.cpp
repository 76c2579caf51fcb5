// Unified bracketing (one camera or a pair, each frame mapped through the channel's
// unified-bracketing table), its multi-channel form (one block of records per channel, frames
// equalised across the channels), and the RGB and infrared pair.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_bracket_sequence.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_bracketing_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_unified_tables.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"

namespace {

// Turns a base EIT and a list of per-frame settings into complete exposure records for a bracket.
// The CAEAFE entry points check the mode, let an AEUnifiedBracket fill the records, and then close
// the metadata through the sequence's End or GetMetaData. Each frame goes from target EIT through
// an optional table mapping to a split into exposure and gains, after which its EV fields are
// derived from the outcome. One-camera and paired forms write the sets a and b by slot; the
// multi-channel form writes one block per call, and MultiChBracketingSetFrameTime evens out the
// frame lengths once the blocks are filled.
constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8";
// Gain 1.0 in the 8.8 fixed point used by the records.
constexpr uint32_t kUnity = 256;
// The largest frame length that fits in 24 bits.
constexpr uint32_t kLongestFrame = 0xFFFFFF;
constexpr uint64_t kMicrosPerSecond = 1'000'000;
constexpr uint32_t kMultiChannelMode = 17;
constexpr uint32_t kMaxChannels = 3;
constexpr uint32_t kInfraredChannel = 3;
/// A focus frame grows by 15 ms.
constexpr uint64_t kFocusFrameUs = 15'000;

using q6isp::EITUpdateParams;

// Modes 1 and 3 send the target through the channel's table. Mode 3 starts from the target
// brightness instead of the frame's EV, and mode 2 takes gain and time from the entry, though only
// in the multi-channel form.
enum FrameMode : uint8_t {
  kTypeFourFrame = 0,
  kMappedFrame = 1,
  kOwnGainFrame = 2,
  kTargetFrame = 3
};

bool PlatformOf80To83() {
  const uint32_t platform = AEPlatformId();
  return platform >= 80 && platform <= 83;
}

/// The table type of a unified frame on `channel`; the second camera of a pair when `second`.
uint32_t UnifiedTableType(uint32_t channel, uint8_t tableMode, bool second) {
  if (tableMode == kTypeFourFrame) return 4;
  if (second) return channel == 1 ? (PlatformOf80To83() ? 8 : 6) : 7;
  switch (channel) {
    case 4:
      return 9;
    case 1:
      return 7;
    case 0:
      return PlatformOf80To83() ? 8 : 6;
    default:
      return 8;
  }
}

float SifrRatio(uint8_t flag, int16_t sifrEv) {
  // The EV is in 1/256 stops and is not allowed above 0, so the ratio never exceeds 1: -512 gives
  // 0.25, the same as without the flag.
  return flag != 0 ? std::exp2(static_cast<float>(std::min<int16_t>(sifrEv, 0)) / 256.0f) : 0.25f;
}

float SensitivityRatio(const q6isp::SensorConfigParams* master,
                       const q6isp::SensorConfigParams* slave) {
  // The negated comparison also catches a NaN sensitivity. A ratio of 1 leaves the second camera
  // on the master's exposure.
  if (master == nullptr || slave == nullptr || !(master->sensitivity > 0)) return 1.0f;
  return slave->sensitivity / master->sensitivity;
}

}  // namespace

/// The frames of one unified or multi-channel call.
class AEUnifiedBracket {
 public:
  AEUnifiedBracket(CAEAFE& engine, q6isp::sAEMetaDataExt* result)
      : ae_(engine), seq_(engine, result), result_(result) {}

  /// The EIT a table lookup interpolates log-log at `eit` from the table of `type`.
  uint64_t MapThroughTable(uint32_t type, uint64_t eit) const;
  void Unified(uint64_t eit, uint32_t first, uint32_t end,
               const q6isp::sAEUnifiedBracketingParams& params,
               const q6isp::SensorConfigParams* master, const q6isp::SensorConfigParams* slave);
  void MultiChannel(uint32_t channels, uint32_t block, uint64_t eit, uint32_t frames,
                    const q6isp::sCIspCmdChChannelBracketingParams& params);
  void RgbInfrared(uint64_t eit, uint32_t first, uint32_t end,
                   const q6isp::sAEBracketingParams& params);

  AEBracketSequence& sequence() { return seq_; }

 private:
  // With SIFR on, the frame length is based on the virtual frame height, otherwise on the length
  // in the frame settings.
  uint32_t FrameArgument() const {
    return ae_.sifrMode != 0 ? ae_.virtFrmHeight : ae_.frameAE.vFrameSize;
  }
  void CorrectToSlave(EITUpdateParams& slave, float k) const;
  EITUpdateParams OwnGainFrame(const q6isp::sCIspCmdChChannelBracketingEntry& entry,
                               uint64_t target) const;
  void StoreFixedFrame(uint32_t slot, int32_t value, EITUpdateParams* set, uint32_t lines,
                       uint32_t index, uint32_t count);

  CAEAFE& ae_;
  AEBracketSequence seq_;
  q6isp::sAEMetaDataExt* result_;
};

// Multiplies the EIT by a gain read from the table, which must be sorted by rising eitTicks. Below
// the first and above the last entry, the end gain applies; an unknown type or an empty table
// returns the EIT unchanged.
uint64_t AEUnifiedBracket::MapThroughTable(uint32_t type, uint64_t eit) const {
  if (type >= kCAETableTypes) return eit;
  const auto& slot = ae_.tables[type];
  const uint32_t n = std::min<uint32_t>(slot.count, kCAETableEntries);
  if (n == 0) return eit;
  const auto scaled = [eit](uint32_t gain) {
    return base::SaturateCast<uint64_t>(static_cast<double>(eit) * gain / 256.0);
  };
  // These two early returns leave only an EIT strictly between the end entries, so the search
  // below finds a segment around it.
  if (eit <= slot.entries[0].eitTicks) return scaled(slot.entries[0].gain);
  if (eit >= slot.entries[n - 1].eitTicks) return scaled(slot.entries[n - 1].gain);
  uint32_t i = 1;
  while (i < n - 1 && slot.entries[i].eitTicks < eit) ++i;
  const float t0 = static_cast<float>(slot.entries[i - 1].eitTicks);
  const float t1 = static_cast<float>(slot.entries[i].eitTicks);
  const float g0 = static_cast<float>(slot.entries[i - 1].gain) / 256.0f;
  const float g1 = static_cast<float>(slot.entries[i].gain) / 256.0f;
  // The position within the segment is measured on a log scale. From 1,000 ticks at gain 1 to
  // 100,000 ticks at gain 4, an EIT of 10,000 lies halfway, so the gain is 2 and the result
  // 20,000.
  const float a = std::log10(static_cast<float>(eit) / t0) / std::log10(t1 / t0);
  const float g = std::pow(10.0f, a * std::log10(g1) + (1.0f - a) * std::log10(g0));
  return base::SaturateCast<uint64_t>(g * static_cast<float>(eit));
}

// Gives the EIT a single frame should reach, before it is split. The EV is in 1/256 stops, so -256
// halves the EIT; target-brightness frames ignore it. The table mapping comes after the EV step,
// so the table sees the frame's own EIT and not the base.
uint64_t CAEAFE::UBTargetEIT(uint32_t channel, int32_t ev, uint32_t frameMode, uint64_t eit) {
  AEUnifiedBracket bracket(*this, nullptr);
  uint64_t target = frameMode == kTargetFrame
                        ? bracket.sequence().TargetBrightnessEIT(eit, true)
                        : base::SaturateCast<uint64_t>(std::exp2(static_cast<float>(ev) / 256.0f) *
                                                       static_cast<float>(eit));
  if (frameMode == kMappedFrame || frameMode == kTargetFrame) {
    const uint32_t type = channel < kUnifiedBracketingChannels
                              ? kUnifiedBracketingTableType[channel]
                              : kUnifiedBracketingOtherType;
    target = bracket.MapThroughTable(type, target);
  }
  return bracket.sequence().SplitInput(target);
}

// slot is the position in this call's output and index the position in the whole bracket. They
// differ when a call starts at a later frame, and the first and last flags must follow index. The
// whole record is overwritten, so callers set extra fields afterwards.
void AEUnifiedBracket::StoreFixedFrame(uint32_t slot, int32_t value, EITUpdateParams* set,
                                       uint32_t lines, uint32_t index, uint32_t count) {
  EITUpdateParams frame = seq_.FixedFrame(lines);
  frame.frameIndex = static_cast<uint8_t>(index);
  frame.firstFrame = index == 0;
  frame.lastFrame = index + 1 == count;
  set[slot] = frame;
  result_->fixedFrameValue[slot] = value;
  result_->fixedFrameZero[slot] = 0;
  result_->fixedFrameMinusOne[slot] = -1;
}

void AEUnifiedBracket::CorrectToSlave(EITUpdateParams& slave, float k) const {
  const uint64_t period = ae_.flickerPeriod;
  const auto lower = [k, period](uint32_t& exposure, uint16_t& gain) {
    // While the gain times k stays at 1.0 or more, the frame is left as it is. Only when the gain
    // could not absorb the ratio is the exposure shortened.
    if (k * static_cast<float>(gain) >= 256.0f) return;
    // Folds gain and ratio into the time: k 0.5 with gain 384 (1.5) turns exposure 1000 into 750
    // at unity gain.
    uint64_t lowered = base::SaturateCast<uint64_t>(k * static_cast<float>(exposure) *
                                                    static_cast<float>(gain) / 256.0f);
    uint64_t newGain = kUnity;
    // A time of at least one flicker period is cut to whole periods, and the gain makes up the
    // rest: with a period of 300, 750 becomes 600 at gain 320. A shorter time cannot be rounded
    // without becoming zero and stays as it is.
    if (period != 0 && lowered >= period) {
      const uint64_t whole = lowered / period * period;
      newGain = base::DivideOrZero(lowered * kUnity, whole);
      lowered = whole;
    }
    exposure = base::SaturateCast<uint32_t>(lowered);
    gain = base::SaturateCast<uint16_t>(newGain);
  };
  lower(slave.exposure, slave.analogGain);
  // The SIFR exposure has a gain of its own and is corrected by itself; zero marks it as absent.
  if (slave.sifrExposure != 0) lower(slave.sifrExposure, slave.sifrAnalogGain);
}

// Fills set a for frames first to end, and for mode 16 set b as well, either with the second
// camera's frames or with a fixed frame. Output starts at slot 0 even if first is not 0, while the
// input lists are read at the bracket index.
void AEUnifiedBracket::Unified(uint64_t eit, uint32_t first, uint32_t end,
                               const q6isp::sAEUnifiedBracketingParams& params,
                               const q6isp::SensorConfigParams* master,
                               const q6isp::SensorConfigParams* slave) {
  q6isp::sAEUnifiedBracketingFrames lists;
  static_assert(sizeof(lists) == sizeof(params.frames));
  // The lists arrive as raw storage; copying them into a typed struct avoids reading them through
  // a pointer of the wrong type, and the assertion ties the two sizes together.
  std::memcpy(&lists, params.frames, sizeof(lists));
  const uint8_t mode = static_cast<uint8_t>(params.mode);
  const uint32_t channel = ae_.frameAE.cameraChannel;
  const uint32_t count = params.count;
  const int32_t skip = seq_.UnifiedSifrSkip();
  const bool pair = mode == 16;
  const bool fixed = params.fixedFrames != 0;
  const float k = SensitivityRatio(master, slave);
  EITUpdateParams* a = result_->records.sets.a;
  EITUpdateParams* b = result_->records.sets.b;
  // The lists and both sets are indexed by frame, so the range is cut here before either is
  // touched.
  end = std::min<uint32_t>(end, AEBracketSequence::kFrames);
  for (uint32_t i = first; i < end; ++i) {
    const uint32_t slot = i - first;
    const q6isp::sAEUnifiedBracketingLists& own = lists.camera[0];
    const uint8_t tableMode = own.tableMode[i];
    const uint64_t target = ae_.UBTargetEIT(channel, own.mainEv[i], tableMode, eit);
    EITUpdateParams record =
        seq_.Split(target, UnifiedTableType(channel, tableMode, false), FrameArgument(), skip, 0,
                   AEBracketSequence::kBothFlags, SifrRatio(own.sifrRatioFlag[i], own.sifrEv[i]));
    record.bracketingMode = mode;
    record.bracketValue = own.copiedByte[i];
    record.bracketingValues[0] = 0;
    record.bracketingValues[1] = 0;
    seq_.Finish(record, eit, i, count, true, a, slot);
    // Taken from the EIT the split reached, not from mainEv, because the table mapping can move
    // the frame away from the EV asked for.
    a[slot].evStep = AEBracketSequence::EvStep(record.EIT, eit);
    const bool sifrPresent = ae_.sifrMode != 0 && record.sifrOn != 0;
    if (sifrPresent && (tableMode == kMappedFrame || tableMode == kTargetFrame)) {
      // In the two table-mapped modes the SIFR exposure runs at the same analog gain as the main
      // one.
      a[slot].sifrAnalogGain = a[slot].analogGain;
    }
    if (!pair) continue;
    if (fixed) {
      StoreFixedFrame(slot, static_cast<int32_t>(lists.fixedValues[i]), b,
                      AEBracketSequence::kFixedFrameLines, i, count);
      b[slot].bracketingMode = mode;
      continue;
    }
    const q6isp::sAEUnifiedBracketingLists& second = lists.camera[1];
    // The second camera starts from the base EIT scaled by the sensitivity ratio: a camera with
    // twice the sensitivity value gets twice the EIT. Its EV fields are relative to this base, not
    // to the master's.
    const uint64_t slaveBase =
        base::SaturateCast<uint64_t>(k * static_cast<float>(seq_.Clamp(eit)));
    const uint64_t slaveTarget =
        ae_.UBTargetEIT(channel, second.mainEv[i], second.tableMode[i], slaveBase);
    EITUpdateParams other = seq_.Split(
        slaveTarget, UnifiedTableType(channel, second.tableMode[i], true), FrameArgument(), skip, 0,
        AEBracketSequence::kBothFlags, SifrRatio(second.sifrRatioFlag[i], second.sifrEv[i]));
    CorrectToSlave(other, k);
    other.bracketingMode = mode;
    other.bracketValue = second.copiedByte[i];
    seq_.Finish(other, slaveBase, i, count, true, b, slot);
    b[slot].evStep = AEBracketSequence::EvStep(other.EIT, slaveBase);
    // Both cameras get the longer of the two frame lengths so that the pair stays in step; taking
    // the shorter could leave too few lines for the other's exposure.
    const uint32_t lines =
        std::min(std::max(a[slot].vFrameSize, b[slot].vFrameSize), kLongestFrame);
    a[slot].vFrameSize = lines;
    b[slot].vFrameSize = lines;
  }
  result_->marker = -1;
  result_->fixedFrameExposure = pair && fixed ? AEBracketSequence::kFixedFrameExposure : 0;
}

// Builds a record from the entry's own gain and time instead of splitting an EIT; target serves
// only the decision about SIFR. The product of gain and time is kept through flicker rounding, and
// what the analog gain cannot supply goes to extraGain.
EITUpdateParams AEUnifiedBracket::OwnGainFrame(const q6isp::sCIspCmdChChannelBracketingEntry& entry,
                                               uint64_t target) const {
  EITUpdateParams record = ae_.currentUpdate;
  float gain = entry.gain;
  float time = static_cast<float>(entry.exposureUs);
  if (entry.flickerRounding != 0 && ae_.flickerFreq != 0) {
    // The nearest whole number of flicker periods, one less when the gain would fall below 1.
    const float period = 32768.0f * 1.0e6f / static_cast<float>(ae_.flickerFreq);
    float periods = std::round(time / period);
    // Time 16,000 at gain 1.1 rounds to 2 periods, which would need gain 0.88, so 1 period at gain
    // 1.76 is used instead. A time of 34,000 keeps 3 periods at a gain of about 1.25.
    if (periods * period > 0 && gain * time / (periods * period) < 1.0f && periods > 1)
      periods -= 1;
    // At least one period, which also keeps the division below from having a zero divisor.
    const float rounded = std::max(periods, 1.0f) * period;
    gain = gain * time / rounded;
    time = rounded;
  }
  // Adding 0.5 rounds to the nearest 1/256. The limit caps only the analog part.
  const uint32_t analog =
      std::min<uint32_t>(base::SaturateCast<uint32_t>(gain * 256.0f + 0.5f), ae_.gainLimit);
  record.analogGain = base::SaturateCast<uint16_t>(analog);
  record.digitalGain = kUnity;
  // The remainder in 8.8: gain 20 with a limit of 4096 (16.0) leaves 20 x 65536 / 4096 = 320, or
  // 1.25. It does not go below unity.
  record.extraGain = std::max<uint32_t>(
      kUnity, analog == 0 ? 0 : base::SaturateCast<uint32_t>(gain * 65536.0f / analog));
  const uint32_t integration =
      base::SaturateCast<uint32_t>(time * static_cast<float>(ae_.clockRate) / 1.0e6f + 0.5f);
  record.exposure = integration;
  // This call receives the record, so the SIFR flags are read only after it.
  ae_.LowlightSifrTurnoff(&record, target, -1);
  const bool sifr = record.sifrOn != 0 || record.sifrSkip != 0;
  if (sifr) {
    ae_.SetSifrParam(&record, 0.25f);
  } else {
    record.sifrExposure = 0;
    record.sifrAnalogGain = 0;
    record.sifrDigitalGain = 0;
  }
  const uint64_t w = ae_.virtFrmWidth;
  // Integration time rounded to the nearest line plus blanking, but at least the image height and
  // its margin. With a width of 1000, 10,400 ticks count as 10 lines and 10,600 as 11.
  uint64_t lines =
      std::max<uint64_t>(ae_.blankingLines + base::DivideOrZero(integration + w / 2, w),
                         uint64_t{ae_.minFrameLengthMargin} + ae_.frameAE.imageHeight);
  if (sifr) lines += ae_.fixedSifrRDOffset;
  uint32_t argument = FrameArgument();
  if (argument == 0) argument = ae_.virtFrmHeight;
  lines = std::min<uint64_t>(std::max<uint64_t>(lines, argument), uint64_t{1} << 24);
  record.vFrameSize = static_cast<uint32_t>(lines);
  if (sifr) {
    // The longest SIFR exposure that fits between the two read-outs: the offset in lines less the
    // blanking. It is 0 when blanking takes up the whole offset.
    const uint64_t shortest = ae_.fixedSifrRDOffset > ae_.blankingLines
                                  ? (uint64_t{ae_.fixedSifrRDOffset} - ae_.blankingLines) * w
                                  : 0;
    if (record.sifrExposure > shortest) {
      // What is cut from the SIFR time goes into its gain, rounded to nearest: gain 256 at 12,000
      // ticks with room for 8,000 becomes 384.
      record.sifrAnalogGain = base::SaturateCast<uint16_t>(base::DivideOrZero(
          shortest / 2 + uint64_t{record.sifrAnalogGain} * record.sifrExposure, shortest));
      record.sifrExposure = static_cast<uint32_t>(shortest);
    }
    record.sifrRDOffset = ae_.fixedSifrRDOffset;
  }
  record.status = q6isp::ae_status::kIntegration;
  return record;
}

// Fills the block of one channel; the caller repeats it for each. Channel count, frame count and
// mode are shared by the blocks and rewritten on every call, so the calls for one result need the
// same counts.
void AEUnifiedBracket::MultiChannel(uint32_t channels, uint32_t block, uint64_t eit,
                                    uint32_t frames,
                                    const q6isp::sCIspCmdChChannelBracketingParams& params) {
  if (block >= kMaxChannels) return;
  auto& records = result_->records.channels.block[block];
  const uint32_t channel = params.channel;
  const int32_t skip = seq_.UnifiedSifrSkip();
  frames = std::min<uint32_t>(frames, AEBracketSequence::kFrames);
  // The 64-bit product is needed: at a clock of 480 MHz it is 7.2 x 10^12 before the division, far
  // beyond 32 bits.
  const uint64_t focusTicks = uint64_t{ae_.clockRate} * kFocusFrameUs / kMicrosPerSecond;
  for (uint32_t i = 0; i < frames; ++i) {
    const q6isp::sCIspCmdChChannelBracketingEntry& entry = params.frames[i];
    EITUpdateParams record;
    if (channel == kInfraredChannel) {
      record = seq_.FixedFrame(AEBracketSequence::kInfraredFrameLines);
      result_->fixedFrameValue[i] = entry.mainEv;
      result_->fixedFrameZero[i] = 0;
      result_->fixedFrameMinusOne[i] = -1;
    } else {
      // The base is clamped before the frame's EV and table are applied, while the ratios further
      // down compare with the base as it was passed in.
      const uint64_t target =
          ae_.UBTargetEIT(channel, entry.mainEv, entry.tableMode, seq_.Clamp(eit));
      if (entry.tableMode == kOwnGainFrame) {
        record = OwnGainFrame(entry, target);
      } else {
        record = seq_.Split(target, UnifiedTableType(channel, entry.tableMode, false),
                            FrameArgument(), skip, 0, AEBracketSequence::kBothFlags,
                            SifrRatio(entry.sifrRatioFlag, entry.sifrEv));
      }
    }
    // The fields from here on are set after the choice above because each of its paths replaces
    // the whole record.
    record.bracketingMode = kMultiChannelMode;
    // Recomputed from the final time and gains, so that both EV fields describe what the frame
    // really gets after rounding and limits.
    record.EIT = CAEAFE::ComputeEIT(&record, ae_.evMinusRatio);
    record.evRatio = AEBracketSequence::EvRatio(eit, record.EIT, true);
    record.evStep = AEBracketSequence::EvStep(record.EIT, eit);
    record.frameIndex = static_cast<uint8_t>(i);
    record.firstFrame = i == 0;
    record.lastFrame = i + 1 == frames;
    record.bracketValue = entry.copiedByte;
    record.focusFrameFlag = entry.focusFlag;
    record.bracketingValues[0] = entry.values[0];
    record.bracketingValues[1] = entry.values[1];
    if (entry.focusFlag == 1) {
      // The extra time is turned into whole lines, rounded up so that it is not cut short:
      // 7,200,000 ticks at a width of 5,000 add 1,440 lines. Only the frame length grows, not the
      // exposure.
      record.vFrameSize += static_cast<uint32_t>(
          base::DivideRoundingUp<uint64_t>(focusTicks, uint64_t{ae_.virtFrmWidth}));
    }
    if (ae_.sifrMode != 0 && entry.tableMode >= kMappedFrame && entry.tableMode <= kTargetFrame) {
      // Here the SIFR gain is only capped by the main analog gain; a lower one stays. Frames of
      // mode 0 are exempt.
      record.sifrAnalogGain = std::min(record.sifrAnalogGain, record.analogGain);
    }
    records.records[i] = record;
  }
  // A second pass, because a frame's nextEvRatio needs the record after it; the last frame gets 0.
  for (uint32_t i = 0; i < frames; ++i) {
    records.records[i].nextEvRatio = i + 1 < frames ? records.records[i + 1].evRatio : 0;
  }
  records.channel = channel;
  result_->records.channels.channelCount = static_cast<int32_t>(channels);
  result_->frameCount = static_cast<uint8_t>(frames);
  result_->bracketingMode = kMultiChannelMode;
  result_->bracketHeld = 1;
  result_->core.held = 1;
  result_->marker = -1;
  // The blocks are filled one call each: the word says whether any of them has fixed frames.
  if (channel == kInfraredChannel) {
    result_->fixedFrameExposure = AEBracketSequence::kFixedFrameExposure;
  } else if (block == 0) {
    result_->fixedFrameExposure = 0;
  }
}

// Writes an RGB frame into set a and an infrared one into the same slot of set b. Mode 7 repeats
// one exposure for the whole bracket; the other modes apply the EV list to the base EIT.
void AEUnifiedBracket::RgbInfrared(uint64_t eit, uint32_t first, uint32_t end,
                                   const q6isp::sAEBracketingParams& params) {
  const uint8_t mode = static_cast<uint8_t>(params.mode);
  const EITUpdateParams atCall = ae_.currentUpdate;
  const uint32_t count = params.count;
  const bool channel1 = ae_.frameAE.cameraChannel == 1;
  EITUpdateParams* a = result_->records.sets.a;
  EITUpdateParams* b = result_->records.sets.b;
  end = std::min<uint32_t>(end, AEBracketSequence::kFrames);
  EITUpdateParams held{};
  if (mode == 7) {
    // Split once before the loop, so the frames of mode 7 are identical apart from what Finish
    // writes into them.
    held = seq_.Split(eit, channel1 ? 3 : 1, ae_.frameAE.vFrameSize, ae_.prevSifrSkip);
  }
  for (uint32_t i = first; i < end; ++i) {
    const uint32_t slot = i - first;
    const int16_t ev = params.lists.ev.listA[i];
    EITUpdateParams rgb;
    if (mode == 7) {
      rgb = held;
    } else {
      // An EV of -512 gives a quarter of the base EIT. Saturation keeps a large positive EV from
      // overflowing the integer.
      const uint64_t offset = base::SaturateCast<uint64_t>(
          std::exp2(static_cast<float>(ev) / 256.0f) * static_cast<float>(eit));
      rgb = seq_.Split(seq_.SplitInput(offset), 5, ae_.frameAE.vFrameSize, -1, 0, {}, 0.0f);
      rgb.vFrameSize = std::min(rgb.vFrameSize, kLongestFrame);
    }
    rgb.bracketingMode = mode;
    seq_.Finish(rgb, eit, i, count, true, a, slot);
    // Mode 7 does not use the list, so its step is measured from the EIT; in the other modes the
    // step asked for is recorded.
    a[slot].evStep = mode == 7 ? AEBracketSequence::EvStep(rgb.EIT, eit) : ev;

    // The infrared frame beside it: the fixed frame, the rest as the update stood at the call.
    EITUpdateParams infrared = atCall;
    const EITUpdateParams fixed = seq_.FixedFrame(AEBracketSequence::kInfraredFrameLines);
    // Only the exposure fields come from the fixed frame. Assigning it whole would lose the other
    // fields carried over from the update.
    infrared.status = fixed.status;
    infrared.vFrameSize = fixed.vFrameSize;
    infrared.exposure = fixed.exposure;
    infrared.analogGain = fixed.analogGain;
    infrared.digitalGain = fixed.digitalGain;
    infrared.extraGain = fixed.extraGain;
    infrared.evRatio = fixed.evRatio;
    infrared.evStep = fixed.evStep;
    infrared.EIT = fixed.EIT;
    infrared.bracketingMode = mode;
    infrared.frameIndex = static_cast<uint8_t>(i);
    infrared.firstFrame = i == 0;
    infrared.lastFrame = i + 1 == count;
    b[slot] = infrared;
    result_->fixedFrameValue[slot] = static_cast<int32_t>(params.rgbIRValues[i]);
    result_->fixedFrameZero[slot] = 0;
    result_->fixedFrameMinusOne[slot] = -1;
  }
  result_->marker = -1;
  result_->fixedFrameExposure = AEBracketSequence::kFixedFrameExposure;
}

// Modes 15 and 16 are accepted, 16 being the pair. For another mode an error is logged and no
// frames are filled, but End still runs, so the metadata is closed on each path.
void CAEAFE::GetMetaDataUnifiedBracketing(
    uint64_t eit, uint32_t first, uint32_t end, const q6isp::sAEUnifiedBracketingParams* params,
    q6isp::sAEMetaDataExt* result, q6isp::wire::sCIspMetaDataSharedAE* host,
    q6isp::wire::sCIspMetaDataSharedCTMStats* colour, const q6isp::sMetaData* meta,
    const q6isp::SensorConfigParams* master, const q6isp::SensorConfigParams* slave) {
  AEUnifiedBracket bracket(*this, result);
  const uint32_t mode = params->mode;
  const bool known = mode == 15 || mode == 16;
  if (known) {
    bracket.Unified(eit, first, end, *params, master, slave);
  } else {
    VRN_ERROR("%s: Wrong type of bracketing mode (%d) go to RGB+IR", NameGet(),
              static_cast<int>(mode));
  }
  bracket.sequence().End(AEBracketSequence::FramesOf(first, end), known && mode == 16,
                         static_cast<uint8_t>(mode), params->resultValue, meta, host, colour);
}

// Handles one channel block per call. A channel count or block index beyond the three blocks
// returns before anything is written, including the metadata.
void CAEAFE::GetMetaDataMultiChUnifiedBracketing(
    uint32_t channelCount, uint32_t blockIndex, uint64_t eit, uint32_t frameCount,
    const q6isp::sCIspCmdChChannelBracketingParams* params, q6isp::sAEMetaDataExt* result,
    q6isp::wire::sCIspMetaDataSharedAE* host, q6isp::wire::sCIspMetaDataSharedCTMStats* colour,
    const q6isp::sMetaData* meta, bool flag, const q6isp::SensorConfigParams* sensor) {
  (void)flag;
  (void)sensor;
  if (channelCount > kMaxChannels || blockIndex >= kMaxChannels) return;
  AEUnifiedBracket(*this, result).MultiChannel(channelCount, blockIndex, eit, frameCount, *params);
  GetMetaData(meta, result, host, nullptr, colour);
}

// Run this once the blocks of the channels are filled, since it compares the frame lengths stored
// in them. A result of another mode, or one without frames or channels, is left alone.
void CAEAFE::MultiChBracketingSetFrameTime(q6isp::sAEMetaDataExt* result) {
  auto& channels = result->records.channels;
  if (result->bracketingMode != kMultiChannelMode || result->frameCount == 0 ||
      channels.channelCount < 1) {
    return;
  }
  const uint32_t frames = std::min<uint32_t>(result->frameCount, AEBracketSequence::kFrames);
  const uint32_t count =
      std::min<uint32_t>(static_cast<uint32_t>(channels.channelCount), kMaxChannels);
  for (uint32_t f = 0; f < frames; ++f) {
    uint32_t longest = 0;
    // The longest must be known before the first block is written, hence two loops: lengths 3000,
    // 3400 and 3200 become 3400. No frame gets shorter, so the exposures still fit.
    for (uint32_t c = 0; c < count; ++c) {
      longest = std::max(longest, channels.block[c].records[f].vFrameSize);
    }
    for (uint32_t c = 0; c < count; ++c) channels.block[c].records[f].vFrameSize = longest;
  }
}

void CAEAFE::GetMetaDataRGBIRBracketing(uint64_t eit, uint32_t first, uint32_t end,
                                        const q6isp::sAEBracketingParams* params,
                                        q6isp::sAEMetaDataExt* result,
                                        q6isp::wire::sCIspMetaDataSharedAE* host,
                                        q6isp::wire::sCIspMetaDataSharedCTMStats* colour,
                                        const q6isp::sMetaData* meta) {
  AEUnifiedBracket bracket(*this, result);
  const uint32_t mode = params->mode & 0xFF;
  const bool known = mode == 5 || mode == 6 || mode == 7;
  if (known) {
    bracket.RgbInfrared(eit, first, end, *params);
  } else {
    VRN_ERROR("%s: Wrong type of bracketing mode (%d) go to RGB+IR", NameGet(),
              static_cast<int>(mode));
  }
  // Written here too, so that the word is set even when the mode was refused and RgbInfrared did
  // not run.
  result->fixedFrameExposure = AEBracketSequence::kFixedFrameExposure;
  bracket.sequence().End(AEBracketSequence::FramesOf(first, end), known, static_cast<uint8_t>(mode),
                         params->resultValue, meta, host, colour);
  // Cleared on the live update only after the records and metadata are finished; the infrared
  // records took their copy from it earlier.
  currentUpdate.sifrOn = 0;
  currentUpdate.sifrSkip = 0;
}
