// Exposure/gain tables: their storage and built-in defaults, and the lookup that splits a target
// EIT into integration time and analogue gain between the tables' knees, quantised to whole
// flicker periods.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using ae_engine::kLogSource;
using namespace q6isp;

namespace {

// One row of a built-in table: an integration time and the gain, in 1/256 units, that may be used
// up at that time before the time grows further. Times are in nanoseconds, so the rows don't
// depend on the clock rate; ExposureGainTableSet converts them to ticks.
struct BuiltinEntry {
  uint64_t ns;
  uint32_t gain;
};
using Table = std::span<const BuiltinEntry>;

// Gains may fall from row to row. At 16.67 ms a gain of 1.5x gives the same EIT as 25 ms at 1x, so
// exposure can step from one whole 60 Hz flicker period to the next without a jump in brightness.
constexpr BuiltinEntry kType0[] = {{8333333, 0x200},   {16666666, 0x180},   {25000000, 0x155},
                                   {30000000, 0x200},  {60000000, 0x500},   {100000000, 0x4AA},
                                   {120000000, 0x444}, {245000000, 0x6000}, {256666666, 0x6000}};
constexpr BuiltinEntry kType1[] = {{8333333, 0x800},   {16666666, 0x1400}, {25000000, 0x12AA},
                                   {30000000, 0x2000}, {60000000, 0x6000}, {71666666, 0x6000}};
constexpr BuiltinEntry kType2Chip[] = {{8333333, 0x100},  {16666666, 0x800},   {30000000, 0xA00},
                                       {38333333, 0xC00}, {121666666, 0x110F}, {128333333, 0x110F}};
constexpr BuiltinEntry kType2[] = {{8333333, 0x200},   {16666666, 0x180},   {25000000, 0x155},
                                   {30000000, 0x200},  {60000000, 0x500},   {100000000, 0x4AA},
                                   {120000000, 0x444}, {125000000, 0x6000}, {128333333, 0x6000}};
constexpr BuiltinEntry kType3Chip[] = {{833333, 0x200},    {6666666, 0x1000},  {13333333, 0x2800},
                                       {21666666, 0x2557}, {30000000, 0x4000}, {36666666, 0x4000}};
constexpr BuiltinEntry kType3[] = {
    {833333, 0x200}, {8333333, 0x1000}, {16666666, 0x4000}, {20833333, 0x4000}};
constexpr BuiltinEntry kMinGain4x[] = {{1000000, 0x400}, {8333333, 0x800}, {25000000, 0x6000}};
constexpr BuiltinEntry kMinGain4xSifr[] = {{500000, 0x200}, {4166666, 0x400}, {12500000, 0x6000}};
constexpr BuiltinEntry kD45[] = {{33333333, 0x800}, {66666666, 0x6000}};
constexpr BuiltinEntry kD45s[] = {{8333333, 0x800}, {16666666, 0x6000}};
constexpr BuiltinEntry kType6[] = {{29900000, 0x100}, {33233333, 0x200},  {66566666, 0x400},
                                   {99900000, 0x4AA}, {124900000, 0x442}, {250000000, 0x6000}};
constexpr BuiltinEntry kType7[] = {{21566666, 0x100},  {24900000, 0x2AA},  {33233333, 0x300},
                                   {49900000, 0x2AA},  {66566666, 0x780},  {99900000, 0x6AA},
                                   {124900000, 0x777}, {166566666, 0x666}, {199900000, 0x600},
                                   {250000000, 0x6000}};
constexpr BuiltinEntry kType8[] = {{16566666, 0x100}, {33233333, 0x200}, {66666666, 0x6000}};
constexpr BuiltinEntry kType9[] = {{33233333, 0x180},
                                   {49900000, 0x155},
                                   {66566666, 0x400},
                                   {99900000, 0x4AA},
                                   {124900000, 0x6000}};
constexpr BuiltinEntry kType10To13[] = {{8333333, 0x400}, {33333333, 0x100}};
constexpr BuiltinEntry kU3[] = {
    {16566666, 0x2800}, {24900000, 0x4000}, {33233333, 0x7E00}, {41666666, 0x7E00}};
constexpr BuiltinEntry kU3s[] = {{4066666, 0x400}, {8333333, 0x7E00}};
constexpr BuiltinEntry kUB0[] = {{4900000, 0x100},   {8233333, 0x400},   {16566666, 0x1000},
                                 {24900000, 0x12AA}, {33233333, 0x2000}, {66666666, 0x6000}};
constexpr BuiltinEntry kUBs[] = {
    {4066666, 0x180}, {6150000, 0x155}, {8233333, 0x1200}, {16666666, 0x6000}};
constexpr BuiltinEntry kUB1[] = {{4900000, 0x100},   {8233333, 0xC00},   {16566666, 0x800},
                                 {24900000, 0x1400}, {41566666, 0x1666}, {49900000, 0x1555},
                                 {58233333, 0x1492}, {66666666, 0x6000}};
constexpr BuiltinEntry kUB1s[] = {
    {1983333, 0x400}, {4066666, 0x600}, {8233333, 0xF00}, {16666666, 0x6000}};
constexpr BuiltinEntry kUB4[] = {{8233333, 0x200},  {24900000, 0x2AA}, {33233333, 0x800},
                                 {41566666, 0xB33}, {49900000, 0xC00}, {58233333, 0x1249},
                                 {66666666, 0x6000}};
constexpr BuiltinEntry kUB4s[] = {
    {1983333, 0x200}, {4066666, 0x180}, {6150000, 0x155}, {8233333, 0x200}, {16666666, 0x6000}};

struct TableChoice {
  Table main;
  Table sifr;  ///< Empty: the type's sifr exposure uses its own table.
};

// One slot past the host's types, so tables needs kCAETableTypes + 1 slots. Host calls can't
// address it, because they refuse types from kCAETableTypes up. All types with a separate sifr
// table share it, and the last one stored stays.
constexpr uint32_t kSifrSlot = kCAETableTypes;
// Keeps bits 15 to 30, which limits the period count in FlickerMultiple to 16 bits.
constexpr uint32_t kFlickerMask = 0x7FFF8000;

TableChoice BuiltinTable(uint32_t type, bool chipFlag, uint32_t minAG) {
  switch (type) {
    case 0:
      return {kType0, {}};
    case 1:
      return {kType1, {}};
    case 2:
      return {chipFlag ? Table{kType2Chip} : Table{kType2}, {}};
    case 3:
      return {chipFlag ? Table{kType3Chip} : Table{kType3}, {}};
    case 4:
    case 5:
      // A minimum gain of 1024 is 4x, and the first main table then starts at that gain.
      return minAG == 1024 ? TableChoice{kMinGain4x, kMinGain4xSifr} : TableChoice{kD45, kD45s};
    case 6:
      return {kType6, {}};
    case 7:
      return {kType7, {}};
    case 8:
      return {kType8, {}};
    case 9:
      return {kType9, {}};
    default:
      return {kType10To13, {}};
  }
}

/// The unified-bracketing tables of type 4 by camera channel; none for the other channels.
std::optional<TableChoice> UnifiedBracketingTable(uint32_t channel) {
  switch (channel) {
    case 0:
    case 2:
      return TableChoice{kUB0, kUBs};
    case 1:
      return TableChoice{kUB1, kUB1s};
    case 4:
      return TableChoice{kUB4, kUB4s};
    default:
      return std::nullopt;
  }
}

}  // namespace

// Source 0 stores the built-in rows. For type 4, source 3 stores the kU3 pair and any other source
// except 1 stores the channel's bracketing pair. Everything else stores the host's entries. Each
// path that stores a table also sets sifrTableOf, so SetParamsToMeetTargetEIT finds the matching
// sifr table.
void CAEAFE::ExposureGainTableSet(uint32_t channel, uint32_t type, uint32_t count,
                                  const sCAEExpGainEntry* entries, uint32_t source) {
  if (type >= kCAETableTypes) return;
  TableChoice choice;
  if (source == 0) {
    if (type == 14) return;
    choice = BuiltinTable(type, chipIdentifierFlag != 0, minAG);
  } else if (type == 4 && source == 3) {
    choice = {kU3, kU3s};
  } else if (type == 4 && source != 1) {
    const std::optional<TableChoice> unified = UnifiedBracketingTable(channel);
    if (!unified) {
      VRN_WARNING("%s: Channel %zu does not have corresponding UB table!", NameGet(),
                  static_cast<size_t>(channel));
    }
    // A channel without its own pair still gets a usable table, the kD45 pair, after the warning.
    choice = unified.value_or(TableChoice{kD45, kD45s});
  } else {
    // Checked before anything is written, so a refused call leaves the old table whole. A count of
    // 0 is accepted and empties the table; the lookup then works without knees.
    if (count > kCAETableEntries || (count != 0 && entries == nullptr)) return;
    TableSlot& slot = tables[type];
    slot.source = static_cast<uint8_t>(source);
    slot.count = static_cast<uint16_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
      slot.entries[i] = {
          .eitNs = entries[i].eitNs, .gain = entries[i].gain, .eitTicks = Ticks(entries[i].eitNs)};
    }
    // Host entries come without a sifr table, so the type points back to itself.
    sifrTableOf[type] = static_cast<uint8_t>(type);
    sifrTurnoffDirty = sifrMode != 0;
    return;
  }
  const auto store = [&](TableSlot& slot, Table builtin) {
    slot.source = static_cast<uint8_t>(source);
    slot.count = static_cast<uint16_t>(builtin.size());
    for (size_t i = 0; i < builtin.size(); ++i) {
      slot.entries[i] = {
          .eitNs = builtin[i].ns, .gain = builtin[i].gain, .eitTicks = Ticks(builtin[i].ns)};
    }
  };
  store(tables[type], choice.main);
  if (!choice.sifr.empty()) {
    store(tables[kSifrSlot], choice.sifr);
    sifrTableOf[type] = kSifrSlot;
  } else {
    sifrTableOf[type] = static_cast<uint8_t>(type);
  }
  sifrTurnoffDirty = sifrMode != 0;
}

// Rounds to the nearest tick: 8333333 ns at 46.7 MHz is 389166.65, giving 389167. At that clock
// the 64-bit product holds for times up to about 395 seconds.
uint64_t CAEAFE::Ticks(uint64_t ns) const { return (ns * clockRate + 500000000) / 1000000000; }

// Returns the times in nanoseconds as stored, not the ticks. The caller's array must have room for
// the slot's count, and an invalid type leaves all outputs untouched.
void CAEAFE::ExposureGainTableGet(uint32_t type, uint32_t* count, sCAEExpGainEntry* entries,
                                  uint32_t* source) const {
  if (type >= kCAETableTypes) return;
  const TableSlot& slot = tables[type];
  *count = slot.count;
  *source = slot.source;
  for (uint32_t i = 0; i < std::min<uint32_t>(slot.count, kCAETableEntries); ++i) {
    entries[i] = {.eitNs = slot.entries[i].eitNs, .gain = slot.entries[i].gain, .reserved = 0};
  }
}

// Light flickers twice per mains cycle, so a period lasts 32768 / frequency seconds, with the
// frequency in 1/65536 Hz. Rounding the whole multiple avoids adding up the error of a rounded
// period: at 60 Hz and 46.7 MHz one period is 389167 ticks, but two are 778333.
uint64_t CAEAFE::FlickerMultiple(uint64_t periods, uint32_t frequency) const {
  const uint64_t scaled = ((periods << 15) & kFlickerMask) * clockRate;
  return base::DivideOrZero(frequency / 2 + scaled, uint64_t{frequency});
}

// Counts downwards, and the half frequency in the divisor makes it slightly strict. At 60 Hz and
// 46.7 MHz, 389167 ticks count as 0 periods and 778333 as 1. BuildKnees and QuantiseToFlicker
// therefore also look at the next period up.
uint64_t CAEAFE::WholePeriodsIn(uint64_t ticks, uint32_t frequency) const {
  return base::DivideOrZero(ticks * frequency, frequency / 2 + (uint64_t{clockRate} << 15));
}

// Splits a target EIT into time and gain. Targets within one flicker period, or an empty table,
// use whole lines. Longer targets walk the knees made by BuildKnees and are then moved to whole
// flicker periods. A maxIntegration of 0 means no limit, and a frequency of 0 means the engine's
// own.
void CAEAFE::LookUpExposureParamsFromTable(uint64_t target, const sExposureGainLUTEntry* entries,
                                           uint32_t n, uint32_t* integrationOut, uint32_t* gainOut,
                                           uint64_t maxIntegration, uint64_t minIntegration,
                                           uint32_t frequency) {
  const uint64_t gmax = bracketingMaxGain != 0 ? bracketingMaxGain : maxHighAGC;
  const uint64_t lastGain = n != 0 ? entries[n - 1].gain : gmax;
  // gcap is the highest gain the table itself may use. With kD45 ending at 24576 and gmax at 4096,
  // it is 4096.
  const uint64_t gcap = std::min(std::max<uint64_t>(gmax, 256), lastGain);
  uint64_t period = 0;
  if (frequency != 0) {
    period = ae_engine::FlickerPeriodTicks(clockRate, frequency);
  } else {
    period = flickerPeriod;
    frequency = flickerFreq;
  }
  // 2621440 is 40 Hz. The low frequency is logged and the lookup carries on with it.
  if (frequency < 2621440) LogFlickerBelow40();
  const uint64_t w = virtFrmWidth;
  const auto rounded = [](uint64_t eit, uint64_t integration) {
    return base::DivideOrZero(eit * 256 + integration / 2, integration);
  };
  // A target below one line still gets one line, and the gain stays within [1, Gmax].
  const auto shortTarget = [&](uint64_t eit, uint64_t gainLimit) {
    const uint64_t integration = ae_engine::WholeLines(eit, w);
    *integrationOut = static_cast<uint32_t>(integration);
    *gainOut = static_cast<uint32_t>(
        std::clamp<uint64_t>(rounded(eit, integration), 256, std::max<uint64_t>(gainLimit, 256)));
  };
  const uint64_t limited = maxIntegration != 0 ? std::min(target, maxIntegration) : target;
  if (period >= target || n == 0) {
    shortTarget(limited, gmax);
    return;
  }
  const uint64_t lastTicks = entries[n - 1].eitTicks;
  // The table ends before one flicker period, so no whole period fits. Time stops at the last row,
  // and gain makes up the rest within its limits.
  if (period > lastTicks) {
    const uint64_t integration = std::min(lastTicks, ae_engine::WholeLines(target, w));
    *integrationOut = static_cast<uint32_t>(integration);
    *gainOut = static_cast<uint32_t>(
        std::clamp<uint64_t>(rounded(target, integration), 256,
                             std::max<uint64_t>(std::min<uint64_t>(maxHighAGC, gmax), 256)));
    return;
  }
  const uint32_t kneeCount = BuildKnees(entries, n, gmax, gcap, period, frequency, maxIntegration);
  // P[2 * kneeCount - 1] is the EIT at the last knee. Clipping to it also guarantees that the
  // search below stops inside the array.
  const uint64_t clipped = std::min(target, knees.P[2 * kneeCount - 1]);
  uint64_t integration = 0;
  uint64_t gain = 256;
  if (clipped <= knees.P[0]) {
    integration = clipped;
  } else {
    uint32_t j = 1;
    while (clipped > knees.P[j]) ++j;
    // Odd segments hold the time at a knee while gain rises, and even ones hold the gain while
    // time grows. With kD45 at 60 Hz, 46.7 MHz and 4096 as top gain, a target of 5000000 falls in
    // segment 1: 1556667 ticks at gain 822. A target of 20000000 falls in segment 2: gain 2048 for
    // 2500000 ticks.
    if (j % 2 == 1) {
      integration = knees.E[j / 2];
      gain = rounded(clipped, integration);
    } else {
      gain = knees.G[j / 2 - 1];
      integration = base::DivideOrZero(clipped * 256 + gain / 2, gain);
    }
  }
  if (integration < minIntegration) {
    integration = minIntegration;
    gain = rounded(clipped, minIntegration);
  }
  // Time above the limit is traded for gain, so the product stays near the target.
  if (maxIntegration != 0 && integration > maxIntegration) {
    integration = maxIntegration;
    gain = rounded(clipped, maxIntegration);
  }
  // Changes time and gain in place and may raise the gain, so the upper limits are applied to the
  // result afterwards. 65535 keeps it within the 16-bit gain fields of the update record.
  QuantiseToFlicker(clipped, integration, gain, period, frequency, maxIntegration);
  *integrationOut = static_cast<uint32_t>(integration);
  *gainOut = static_cast<uint32_t>(std::min<uint64_t>({gain, 65535, gmax}));
}

// Turns table rows into knees of time, gain and EIT, and returns how many there are. Up to n + 1
// are written, so the knee arrays need room for one more than a full table.
uint32_t CAEAFE::BuildKnees(const sExposureGainLUTEntry* entries, uint32_t n, uint64_t gmax,
                            uint64_t gcap, uint64_t period, uint32_t frequency,
                            uint64_t maxIntegration) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t gain = std::min<uint64_t>(entries[i].gain, gcap);
    // Before the first row the gain is 1x.
    const uint64_t previous = i == 0 ? 256 : knees.G[i - 1];
    const uint64_t t = entries[i].eitTicks;
    uint64_t e = t;
    if (t >= period) {
      const uint64_t k = WholePeriodsIn(t, frequency);
      // A row of exactly one period can count as 0, and the 1 keeps its knee from collapsing to
      // zero time.
      const uint64_t down = FlickerMultiple(k == 0 ? 1 : k, frequency);
      const uint64_t up = FlickerMultiple(k + 1, frequency);
      const bool falls = previous > gain;
      const bool lastButOne =
          i + 2 == n && exposureMode == 3 && up > uint64_t{virtFrmWidth} * virtFrmHeight;
      // Knees move up to the next whole period, except where the gain falls from the row before.
      // In exposure mode 3 the last row but one also moves down if going up would take it past one
      // frame.
      e = falls || lastButOne ? down : up;
    }
    SetKnee(i, e, static_cast<uint32_t>(gain), previous);
  }
  const uint64_t el = knees.E[n - 1];
  const bool reachesLimit = el >= maxIntegration * 255 / 256;
  // An extra knee extends the table to the limits in force. With a time limit it is left out only
  // if the table already reaches gmax and comes within 1/256 of that limit; without one it is
  // added only if gmax exceeds the table's gain. For kD45 ending at 3113333 ticks under a limit of
  // 3832093, it is added at 3832093.
  const bool addKnee = maxIntegration != 0 ? !(gmax <= gcap && reachesLimit) : gmax > gcap;
  if (!addKnee) return n;
  const uint64_t e = el < maxIntegration * 255 / 256 ? maxIntegration : el;
  const uint64_t gain = gmax > gcap ? gmax : knees.G[n - 1];
  SetKnee(n, e, static_cast<uint32_t>(gain), knees.G[n - 1]);
  return n + 1;
}

// Stores the EIT on arrival at this time with the old gain, then after the gain has moved. For
// 1556667 ticks going from 256 to 2048 these are 1556667 and 12453336.
void CAEAFE::SetKnee(uint32_t i, uint64_t e, uint32_t gain, uint64_t previousGain) {
  knees.E[i] = e;
  knees.G[i] = gain;
  knees.P[2 * i] = e * previousGain / 256;
  knees.P[2 * i + 1] = e * gain / 256;
}

// Moves the time to whole flicker periods and recomputes the gain to keep the target. With a
// period of 389167, 2500000 ticks at gain 2048 for a target of 20000000 holds 6 periods. Those
// would need gain 2193, above 2048, so 7 periods are used: 2724169 ticks at gain 1879.
void CAEAFE::QuantiseToFlicker(uint64_t target, uint64_t& integration, uint64_t& gain,
                               uint64_t period, uint32_t frequency, uint64_t maxIntegration) {
  const auto rounded = [](uint64_t eit, uint64_t ticks) {
    return base::DivideOrZero(eit * 256 + ticks / 2, ticks);
  };
  const uint64_t k = WholePeriodsIn(integration, frequency);
  // A whole period may pass the integration limit by 4% of the engine's flicker period, so a limit
  // just short of a multiple doesn't cost a full period.
  const uint64_t tolerance = static_cast<uint64_t>(0.04 * static_cast<double>(flickerPeriod));
  const auto acceptable = [&](uint64_t ticks) {
    return ticks <= target && (maxIntegration == 0 || ticks <= maxIntegration + tolerance);
  };
  if (k >= 1) {
    const uint64_t down = k * period;
    const uint64_t gd = rounded(target, down);
    uint64_t chosen = down;
    uint64_t chosenGain = gd;
    if (gd > gain) {
      chosen = (k + 1) * period;
      chosenGain = rounded(target, chosen);
    }
    // If the longer time passes the target or the limit, the shorter one is used with its higher
    // gain.
    if (!acceptable(chosen)) {
      chosen = down;
      chosenGain = gd;
    }
    integration = chosen;
    gain = chosenGain;
  } else if (acceptable(period)) {
    integration = period;
    gain = rounded(target, period);
  }
}

// Fills the update record for one target. The main exposure comes first because the sifr exposure
// is derived from it. LowlightSifrTurnoff and DecideHR run before the sifr branch, and the frame
// size is computed once both exposures are in the record.
void CAEAFE::SetParamsToMeetTargetEIT(uint64_t target, uint32_t type, EITUpdateParams* record,
                                      bool noIntegrationLimit, bool unclamped,
                                      uint32_t frameArgument, uint32_t /*unused*/, float sifrRatio,
                                      int32_t lowLight) {
  if (type >= kCAETableTypes) return;
  if (!unclamped) target = ClampToReach(target);
  const uint64_t limit = noIntegrationLimit ? 0 : IntegrationLimit();
  const TableSlot& table = tables[type];
  uint32_t integration = 0;
  uint32_t gain = 0;
  LookUpExposureParamsFromTable(target, table.entries, table.count, &integration, &gain, limit, 0,
                                0);
  record->exposure = integration;
  record->analogGain = static_cast<uint16_t>(gain);
  record->digitalGain = 256;
  const uint32_t lastGain = table.count != 0 ? table.entries[table.count - 1].gain : maxHighAGC;
  atMaxGain = std::min(lastGain, maxHighAGC) <= gain;
  LowlightSifrTurnoff(record, target, lowLight);
  const float ratio = DecideHR(record, target);
  if (record->sifrOn != 0 || record->sifrSkip != 0) {
    const TableSlot& sifrTable = tables[sifrTableOf[type]];
    // A positive sifrRatio from the caller replaces the one chosen by DecideHR.
    SetSifrParam(sifrTable.entries, sifrTable.count, record, sifrRatio > 0 ? sifrRatio : ratio,
                 noIntegrationLimit);
  } else {
    record->sifrExposure = 0;
    record->sifrAnalogGain = 0;
    record->sifrDigitalGain = 0;
  }
  ComputeFrameSize(record, frameArgument, false);
  atMaxFrameSize = record->vFrameSize >= maxVirtFrmHeight;
  record->status = ae_status::kIntegration;
  // The part of the target that time and analogue gain did not reach, in 1/256 units. A target of
  // 8000000 with 1000000 ticks at gain 1024 leaves 512, or 2x. The clamp below then limits it to
  // gainCapRatio, so at the default of 256 it stays at 1x.
  const uint64_t reached =
      base::DivideOrZero(base::DivideOrZero(target * 256, uint64_t{record->exposure}) * 256,
                         uint64_t{record->analogGain});
  record->extraGain = static_cast<uint32_t>(
      std::clamp<uint64_t>(reached, 256, std::max<uint32_t>(gainCapRatio, 256)));
}

// Chooses the sifr ratio and the hrOn state in sifr mode 2; other modes get 0.25 with hrOn off.
// The ratio falls from 0.25 at a to 0.125 at half of a. With sifrTurnoffEIT at 4560000, s is
// 1140000 and a is 1024000, so a target of 768000 gives about 0.208.
float CAEAFE::DecideHR(EITUpdateParams* record, uint64_t target) {
  record->hrOn = 0;
  if (sifrMode != 2) return 0.25f;
  const uint64_t s = sifrTurnoffEIT / 4;
  const uint64_t a = s * 256 / 285;
  float ratio = 0.25f;
  if (target >= a) {
    ratio = 0.25f;
  } else if (target <= s * 256 / 570) {
    ratio = 0.125f;
  } else {
    const float r = (static_cast<float>(a) * 256.0f / static_cast<float>(target) - 256.0f) / 256.0f;
    ratio = 0.125f * r + 0.25f * (1.0f - r);
  }
  const bool previous = pendingUpdateValid != 0 ? pendingUpdate.hrOn != 0 : frameAE.hrState != 0;
  // Hysteresis: hrOn switches on at or below a but, once on, holds until the target reaches s.
  // This stops it toggling when the target hovers near one threshold.
  record->hrOn = previous ? target < s : target <= a;
  return ratio;
}

// Derives the sifr exposure as a fraction of the main exposure times its analogue gain, then
// splits it with the same table lookup.
void CAEAFE::SetSifrParam(const sExposureGainLUTEntry* entries, uint32_t count,
                          EITUpdateParams* record, float ratio, bool noIntegrationLimit) {
  const float em = static_cast<float>(uint64_t{record->exposure} * record->analogGain / 256);
  const float l = static_cast<float>(flickerPeriod);
  const float es = std::trunc(em * ratio);
  float eit = es;
  // With flicker status 1, a result shorter than a flicker period is lengthened. If the main EIT
  // covers a full period, one period is used. Between 1/1.414 of a period and a full one, the
  // result blends from the plain fraction to the main EIT, so it does not jump at either end.
  if (es < l && flickerDataStatus == 1) {
    if (em >= l) {
      eit = l;
    } else if (em >= l / 1.414f) {
      const float w = (em - l / 1.414f) / (l - l / 1.414f);
      eit = w * em + (1.0f - w) * es;
    }
  }
  const uint64_t target = ClampToReach(base::SaturateCast<uint64_t>(eit));
  uint32_t integration = 0;
  uint32_t gain = 0;
  LookUpExposureParamsFromTable(target, entries, count, &integration, &gain,
                                noIntegrationLimit ? 0 : IntegrationLimit(), 0, 0);
  record->sifrExposure = integration;
  record->sifrAnalogGain = static_cast<uint16_t>(gain);
  record->sifrDigitalGain = record->digitalGain;
}

// Both factors are in 1/256 units, so at their defaults of 256 the reach equals maxEIT. A
// gainCapRatio of 512 doubles it.
uint64_t CAEAFE::Reach() const { return ((maxEIT * csEITScale) >> 8) * gainCapRatio >> 8; }

uint64_t CAEAFE::ClampToReach(uint64_t target) const {
  const uint64_t reach = Reach();
  // The upper limit wins: if the reach is below minimumEIT, the reach is returned.
  return target >= reach ? reach : std::max(target, minimumEIT);
}

uint64_t CAEAFE::IntegrationLimit() const {
  // The frame term allows one line more than the maximum height. At the defaults it is 1633 * 2348
  // = 3834284, so the maxIntegrationTime of 3832093 is the limit.
  return std::min<uint64_t>(maxIntegrationTime, (uint64_t{maxVirtFrmHeight} + 1) * virtFrmWidth);
}
