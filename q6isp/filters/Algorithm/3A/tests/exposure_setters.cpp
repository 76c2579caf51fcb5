// The exposure filters' public setters and getters (CAEBase), by command code, as the command
// interface calls them with the host's argument words.
#include <array>
#include <cstring>

#include "q6isp/common/ae_records.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"

namespace test3a {

namespace {

// Turns a command's argument words into typed calls on the exposure filter and puts what the
// getters return into output words. SetterCall supplies the filter, channel, words and now flag;
// each row of kRows pairs a command code with the adapter that unpacks them, and ExposureRows
// hands the table out. The cast is unchecked, so these rows may only be used with a filter that
// derives from CAEBase.
CAEBase& AE(const SetterCall& c) { return static_cast<CAEBase&>(c.filter); }

/// A getter of one u32.
template <int (CAEBase::*kGet)(size_t, uint32_t*)>
uint32_t GetWord(const SetterCall& c) {
  // Starts at 0 because the word is output whatever the result, so it is defined even if the
  // getter writes nothing.
  uint32_t value = 0;
  const int result = (AE(c).*kGet)(c.channel, &value);
  c.Output({value});
  // A negative result wraps in the unsigned answer: -1 arrives at the host as 0xFFFFFFFF.
  return uint32_t(result);
}

/// A setter of one u32.
template <int (CAEBase::*kSet)(size_t, uint32_t, bool)>
uint32_t SetWord(const SetterCall& c) {
  // The now flag goes through unchanged. With 0 the caller resumes before the command has run, so
  // the result then says nothing about its effect.
  return uint32_t((AE(c).*kSet)(c.channel, c.Word(0), c.now));
}

constexpr size_t kMostTableEntries = 32;
/// Entries of a table in a SETTER: three words ahead, four words each.
constexpr size_t kTableWordsAhead = 3;
// Derived from the record, so the word offsets below follow its size: 16 bytes give 4 words.
constexpr size_t kWordsPerEntry = sizeof(sCAEExpGainEntry) / 4;

uint32_t ExpGainTableSet(const SetterCall& c) {
  std::array<sCAEExpGainEntry, kMostTableEntries> entries{};
  const size_t count = std::min<size_t>(c.Word(1), entries.size());
  for (size_t i = 0; i < count; ++i) {
    // Offsets count words, not bytes: entry 0 starts at word 3 and entry 2 at 3 + 2 * 4 = 11.
    entries[i] = c.As<sCAEExpGainEntry>(kTableWordsAhead + i * kWordsPerEntry);
  }
  return uint32_t(AE(c).ExpGainTableSet(c.channel, static_cast<eCAETableType>(c.Word(0)),
                                        static_cast<uint16_t>(c.Word(1)), entries.data(),
                                        static_cast<uint8_t>(c.Word(2)), c.now));
}

uint32_t ExpGainTableGet(const SetterCall& c) {
  std::array<sCAEExpGainEntry, kMostTableEntries> entries{};
  uint16_t count = 0;
  uint8_t fifth = 0;
  const int result = AE(c).ExpGainTableGet(c.channel, static_cast<eCAETableType>(c.Word(0)), &count,
                                           entries.data(), &fifth);
  // The trailing 0 pads the head to three words, so entries start at word 3 as they do in the
  // setter. The count is the filter's full one, even when fewer entries follow.
  c.Output({count, fifth, 0});
  // The division rounds down so that only whole entries are output: an answer of 16 words would
  // hold (16 - 3) / 4 = 3 of them.
  const size_t shown = std::min<size_t>(count, (kSetterWords - kTableWordsAhead) / kWordsPerEntry);
  for (size_t i = 0; i < shown; ++i) {
    const sCAEExpGainEntry& e = entries[i];
    // The 64-bit time goes out low word first: 0x1'0000'0002 becomes 2, then 1.
    c.Output({uint32_t(e.eitNs), uint32_t(e.eitNs >> 32), e.gain, e.reserved});
  }
  return uint32_t(result);
}

/// Converge-and-save keeps its caller waiting until the frames after it have converged, and lock
/// step sends no frame before the answer. So this row hands the command over without waiting, as a
/// copy that the filter runs at once; its acknowledgement then finds no caller. Answers 0 once the
/// filter has the command.
uint32_t ConvergeAndSaveWithoutWaiting(const SetterCall& c) {
  // Static, so that successive commands get different sequence numbers.
  static size_t sequence = 0;
  // The comparison comes before the narrowing, so any nonzero word counts as set: 256 gives 1,
  // where a plain cast to a byte would give 0.
  s3ACmd<ae_args::U8> command{.head = {.channel = c.channel, .now = 1, .reserved = {}, .status = 0},
                              .args = {static_cast<uint8_t>(c.Word(0) != 0)}};
  sCIOObjectCmd record(sequence++, kAEConvergeAndSaveAEParams, sizeof command);
  // The record was sized for head and arguments together, and both must be in place before Cmd
  // hands it over.
  std::memcpy(record.arguments, &command, sizeof command);
  return uint32_t(AE(c).Cmd(&record, os::kNoWait));
}

constexpr SetterRow kRows[] = {
    {kAEConvergenceSpeedSet,
     [](const SetterCall& c) {
       // Each speed has a word of its own but keeps only its low 8 bits: 300 would arrive as 44.
       return uint32_t(
           AE(c).ConvergenceSpeedSet(c.channel, uint8_t(c.Word(0)), uint8_t(c.Word(1)), c.now));
     }},
    {kAEConvergenceSpeedGet,
     [](const SetterCall& c) {
       uint8_t up = 0, down = 0;
       const int result = AE(c).ConvergenceSpeedGet(c.channel, &up, &down);
       c.Output({up, down});
       return uint32_t(result);
     }},
    {kAEStabilityToUnstableSet, SetWord<&CAEBase::StabilityToUnstableSet>},
    {kAEStabilityToUnstableGet, GetWord<&CAEBase::StabilityToUnstableGet>},
    {kAEStabilityToStableSet, SetWord<&CAEBase::StabilityToStableSet>},
    {kAEStabilityToStableGet, GetWord<&CAEBase::StabilityToStableGet>},
    {kAEOutlierClipCountSet, SetWord<&CAEBase::OutlierClipCountSet>},
    {kAEOutlierClipCountGet, GetWord<&CAEBase::OutlierClipCountGet>},
    {kAEExposureBiasSet,
     [](const SetterCall& c) {
       // Only the bias is cut to 16 bits; the second word is passed whole.
       return uint32_t(AE(c).ExposureBiasSet(c.channel, uint16_t(c.Word(0)), c.Word(1), c.now));
     }},
    {kAEExposureBiasGet,
     [](const SetterCall& c) {
       uint16_t bias = 0;
       const int result = AE(c).ExposureBiasGet(c.channel, &bias);
       c.Output({bias});
       return uint32_t(result);
     }},
    {kAEMaxIntegrationTimeSet, SetWord<&CAEBase::MaxIntegrationTimeSet>},
    {kAEMaxIntegrationTimeGet, GetWord<&CAEBase::MaxIntegrationTimeGet>},
    {kAEAGCSet, SetWord<&CAEBase::AGCSet>},
    {kAEGainCapSet, SetWord<&CAEBase::GainCapSet>},
    {kAEGainCapGet, GetWord<&CAEBase::GainCapGet>},
    {kAEInitialEITSet, SetWord<&CAEBase::InitialEITSet>},
    {kAETargetBrightnessSet, SetWord<&CAEBase::TargetBrightnessSet>},
    {kAETargetBrightnessGet, GetWord<&CAEBase::TargetBrightnessGet>},
    {kAEMinimumEITSet, SetWord<&CAEBase::MinimumEITSet>},
    {kAEIntegrationTimeSet, SetWord<&CAEBase::IntegrationTimeSet>},
    {kAEGainSet,
     [](const SetterCall& c) {
       return uint32_t(AE(c).GainSet(c.channel, uint16_t(c.Word(0)), c.now));
     }},
    {kAEEITBoundariesSet,
     [](const SetterCall& c) {
       // Word 0 holds the configuration, so the record is read from word 1.
       const sEITParams params = c.As<sEITParams>(1);
       return uint32_t(AE(c).EITBoundariesSet(
           c.channel, static_cast<eContextSwitchConfiguration>(c.Word(0)), &params, c.now));
     }},
    {kAEEITBoundariesUpdate,
     [](const SetterCall& c) {
       return uint32_t(AE(c).EITBoundariesUpdate(
           c.channel, static_cast<eContextSwitchConfiguration>(c.Word(0)), c.now));
     }},
    {kAEControlParamGet,
     [](const SetterCall& c) {
       sAEControlParam params{};
       const int result = AE(c).ControlParamGet(c.channel, &params);
       // The order is a contract with the host side, which reads these by position: the filter
       // tests expect the frequency in use at output 13, as 60 << 16 for 60 Hz. A field inserted
       // earlier would shift it.
       c.Output({params.brightnessConvSpeed, params.stableRangeGoOut, params.outlierClipCnt,
                 params.maxEITOfOneFrameMs, params.virtFrmWidth, params.virtFrmHeight,
                 params.maxVirtFrmHeight, params.maxAGC, params.maxHighAGC, params.flickerFreq,
                 params.meteringMode, params.luxCalcMultiplier, params.luxCalcShift,
                 params.flickerFreqInUse});
       return uint32_t(result);
     }},
    {kAEBracketingParamsSet,
     [](const SetterCall& c) {
       // The record is laid over the words from word 0, so narrow fields share a word: 0x0000'FF00
       // in word 5 holds the 16-bit EVs -256 and 0, which are -1 and 0 EV.
       const sAEBracketingParams params = c.As<sAEBracketingParams>();
       return uint32_t(AE(c).BracketingParamsSet(c.channel, &params, c.now));
     }},
    {kAEEVMinusMinMaxSet,
     [](const SetterCall& c) {
       return uint32_t(
           AE(c).EVMinusMinMaxSet(c.channel, uint16_t(c.Word(0)), uint16_t(c.Word(1)), c.now));
     }},
    {kAEEVMinusMinMaxGet,
     [](const SetterCall& c) {
       uint16_t low = 0, high = 0;
       const int result = AE(c).EVMinusMinMaxGet(c.channel, &low, &high);
       c.Output({low, high});
       return uint32_t(result);
     }},
    {kAEExpGainTableSet, ExpGainTableSet},
    {kAEExpGainTableGet, ExpGainTableGet},
    {kAEOperationModeSet,
     [](const SetterCall& c) {
       return uint32_t(AE(c).OperationModeSet(c.channel, static_cast<eAEMode>(c.Word(0)), c.now));
     }},
    {kAEManualModeSet,
     [](const SetterCall& c) {
       return uint32_t(
           AE(c).ManualModeSet(c.channel, static_cast<eAEManualMode>(c.Word(0)), c.now));
     }},
    {kAEStableGet,
     [](const SetterCall& c) {
       uint8_t first = 0, second = 0, third = 0;
       const int result = AE(c).StableGet(c.channel, &first, &second, &third);
       c.Output({first, second, third});
       return uint32_t(result);
     }},
    {kAEMultiCamSessionSet,
     [](const SetterCall& c) {
       uint8_t sessions[6];
       // The sessions follow the leading word, one per word rather than packed, and each keeps its
       // low byte.
       for (size_t i = 0; i < 6; ++i) sessions[i] = uint8_t(c.Word(1 + i));
       return uint32_t(AE(c).MultiCamSessionSet(c.channel, c.Word(0), sessions));
     }},
    {kAEConvergeAndSaveAEParams, ConvergeAndSaveWithoutWaiting},
    {kAEManualFlashExposureSet,
     [](const SetterCall& c) {
       // Also read from word 0; the two 16-bit gains share word 3, so 256 | 256 << 16 sets both to
       // 1.0.
       const sAEFlashManualExposure exposure = c.As<sAEFlashManualExposure>();
       return uint32_t(AE(c).ManualFlashExposureSet(c.channel, &exposure, c.now));
     }},
    {kAEQVNStart,
     [](const SetterCall& c) {
       // This call takes no now flag. A result of 0 doesn't prove that a flow started: a second
       // start during a running flow also answers 0, and the refusal shows only in the log.
       return uint32_t(
           AE(c).QVNStart(c.channel, uint8_t(c.Word(0)), c.Word(1), c.Word(2), c.Word(3)));
     }},
    {kAEQVNStop, [](const SetterCall& c) { return uint32_t(AE(c).QVNStop(c.channel)); }},
};

}  // namespace

// The span views a constant array with static lifetime, so callers may keep it, and its length
// follows the table when rows are added.
std::span<const SetterRow> ExposureRows() { return kRows; }

}  // namespace test3a
