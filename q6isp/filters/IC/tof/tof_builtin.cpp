// The built-in sequences: fixed four-bank frame sets, spot rasters that step the projected spots
// across a grid, and sweeps of two bank bytes. They are made of ordinary frames, preloads, offset
// frames and a sequence set, so that validation and playback are the host's sequences' own.
#include <cstring>

#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/filters/IC/tof/tof_builtin_frames.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"

namespace q6isp::tof {
namespace {

// Builds a playable sequence from a numeric id. The table row picks the source, one working frame
// per bank is filled in builtinFrames_ and then patched, and the result is either four whole
// frames or a preload per bank followed by a run of offset frames. A single sequence over the
// numbers used closes the build. The working frames must come first, because the offset steps read
// their bytes and global configuration. builtinToggle_ survives between calls and decides the
// number range of ids 101 and 102.
constexpr uint32_t kUnset = 0xFFFFFFFF;
constexpr uint16_t kFullSpotWord = 0x0FFF;

/// What an id builds and where its frame numbers start.
struct BuiltinRow {
  uint32_t id;
  uint32_t first;  ///< For 101 and 102: the first number with the toggle clear.
  enum Kind : uint8_t { kMultiFrequency, kRaster, kFromBank, kFourBank } kind;
  eBuiltinTable table;
};
// Sequence ends are stored in 16 bits, so a first number needs room below 65536 for the whole run.
// Id 202 with all banks takes 180 steps of four frames, 11264 to 11983.
constexpr BuiltinRow kBuiltins[] = {
    {101, 10000, BuiltinRow::kMultiFrequency, eBuiltinTable::kMultiFrequency0},
    {102, 10000, BuiltinRow::kMultiFrequency, eBuiltinTable::kMultiFrequency0},
    {201, 0, BuiltinRow::kRaster, eBuiltinTable::kRasterA},
    {202, 11264, BuiltinRow::kRaster, eBuiltinTable::kRasterB},
    {203, 50176, BuiltinRow::kRaster, eBuiltinTable::kSweep},
    {204, 53248, BuiltinRow::kFourBank, eBuiltinTable::kFourBank},
    {301, 0, BuiltinRow::kFromBank, eBuiltinTable::kRasterA},
    {302, 11264, BuiltinRow::kFromBank, eBuiltinTable::kRasterB},
    {303, 50176, BuiltinRow::kFromBank, eBuiltinTable::kSweep},
    {304, 53248, BuiltinRow::kFromBank, eBuiltinTable::kFourBank},
};
// With the toggle set, 101 and 102 use 20000 to 20003 instead of 10000 to 10003, so two
// configurations in a row do not reuse frame numbers.
constexpr uint32_t kToggledMultiFrequencyFirst = 20000;

const BuiltinRow* RowOf(uint32_t id) {
  for (const BuiltinRow& row : kBuiltins) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// These ids take the caller's intensity and byte overrides; the four-frame ids ignore them.
bool Stepped(uint32_t id) { return (id >= 201 && id <= 203) || (id >= 301 && id <= 303); }
bool FourFrames(uint32_t id) { return id == 101 || id == 102 || id == 204 || id == 304; }

/// One step of a raster or sweep: the shift and, for the sweep, the two bank bytes.
struct Step {
  // Signed; it is handed on as its two's complement byte, so -16 travels as 240.
  int8_t dx;
  int8_t dy;
  int16_t byte438;  ///< -1: the working frame's.
  int16_t byte439;
};

/// Rows of `columns` moves of `step` to the right, a return and a move down between rows, and a
/// return to the origin after the last.
template <typename Visit>
void RasterSteps(uint32_t rows, uint32_t columns, int8_t step, Visit visit) {
  // The return undoes the moves of one row. With 9 columns and step 2, eight moves of 2 are
  // followed by -16; both products must fit int8_t.
  const auto back = static_cast<int8_t>(-step * static_cast<int>(columns - 1));
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t c = 0; c + 1 < columns; ++c) visit(Step{step, 0, -1, -1});
    // The last row goes back up instead of down: 5 rows of step 2 end with -8. All shifts then add
    // up to zero, so a looping raster does not drift.
    const auto down =
        row + 1 < rows ? step : static_cast<int8_t>(-step * static_cast<int>(rows - 1));
    visit(Step{back, down, -1, -1});
  }
}

/// The frame bytes a 301-303 sequence takes from its table over the bank's own frame.
struct CopyRange {
  size_t offset;
  size_t bytes;
};
// Offsets count from the start of the frame and serve both source and destination. Whatever has no
// range here keeps the value of the bank's own frame.
constexpr CopyRange kFromTable[] = {
    {offsetof(sCIspTofFrameConfig, bankConfig.spCfg.spx), sCIspTofBankSpCfg::kCount},
    {offsetof(sCIspTofFrameConfig, bankConfig.spCfg.spy), sCIspTofBankSpCfg::kCount},
    {offsetof(sCIspTofFrameConfig, bankConfig.spotWords), sizeof(sCIspTofBankImage::spotWords)},
    {1610, 8},
    {offsetof(sCIspTofFrameConfig, globalConfig.priModulation), sizeof(sCIspTofPriModulation)},
    {offsetof(sCIspTofFrameConfig, globalConfig) + tof_global::kRep, 1},
    {offsetof(sCIspTofFrameConfig, globalConfig) + tof_global::kBytes142, 9},
};

/// The four-bank frame for the sensor's self-test configuration index.
void PatchFourBank(sCIspTofFrameConfig& frame, uint64_t index) {
  // Indices 1 and 2 share multiplier 52 and the shorter times and differ only in the byte at 1616;
  // any other index gets multiplier 44 and the longer times. The repetitions are read and handed
  // back because ModulationEntrySet writes both values.
  const bool short_ = index == 1 || index == 2;
  frame.bankConfig.bytes1616[0] = index == 1 ? 0x21 : index == 2 ? 0x13 : 0xd1;
  ModulationEntrySet(frame.globalConfig.priModulation, 0, short_ ? 52 : 44,
                     ModulationRepetitions(frame.globalConfig.priModulation, 0));
  frame.bankConfig.TP = short_ ? 761843u : 900360u;
  frame.bankConfig.TE = short_ ? 738757u : 873077u;
  frame.bankConfig.spCfg.spx[0] = 64;
  frame.bankConfig.spCfg.spx[1] = 74;
}

}  // namespace

sCIspTofBankCommandParams CTofSequencer::BankParams(uint8_t bank) const {
  sCIspTofBankCommandParams params{};
  params.bank = bank;
  params.secondBank = bank;
  return params;
}

void CTofSequencer::BuiltinWorkingFrames(uint32_t id) {
  // The row is dereferenced unchecked, so the id must already have been found in the table.
  const BuiltinRow& row = *RowOf(id);
  CTOFSensor* sensor = host_->TofSensor();
  for (uint32_t b = 0; b < kTofBanks; ++b) {
    sCIspTofFrameConfig& work = builtinFrames_[b];
    switch (row.kind) {
      case BuiltinRow::kMultiFrequency:
        // Bank b takes the b-th table after the row's, so bank 2 gets kMultiFrequency2. The four
        // enumerators must stay adjacent and in bank order.
        work = BuiltinFrame(static_cast<eBuiltinTable>(static_cast<uint8_t>(row.table) + b));
        break;
      case BuiltinRow::kRaster:
        work = BuiltinFrame(row.table);
        break;
      case BuiltinRow::kFourBank:
        work = BuiltinFrame(row.table);
        // Without a sensor the index is 0, which selects the longer timing.
        PatchFourBank(work, sensor != nullptr ? sensor->SpecialFn(11, 0, 0, 0) : 0);
        break;
      case BuiltinRow::kFromBank: {
        // A bank whose preloadMask_ bit is set starts from its preload, any other from the frame
        // last applied to it.
        work = (preloadMask_ & (1u << b)) != 0 ? preload_[b].host : lastApplied_[b];
        // Id 304 keeps the bank's frame; only its spot words and two reference bytes are replaced
        // later, in TofConfigureBuiltinSequence.
        if (id == 304) break;
        const auto* table = reinterpret_cast<const uint8_t*>(&BuiltinFrame(row.table));
        auto* bytes = reinterpret_cast<uint8_t*>(&work);
        for (const CopyRange& range : kFromTable) {
          std::memcpy(bytes + range.offset, table + range.offset, range.bytes);
        }
        // OM lies outside the copied ranges and is cleared separately, to agree with the raster
        // and sweep tables, whose OM is 0.
        work.OM = 0;
        break;
      }
    }
  }
}

void CTofSequencer::BuiltinOffsetSteps(uint32_t id, uint32_t banks, uint32_t first,
                                       uint32_t* last) {
  // The number advances per frame emitted, not per step. Id 201 makes 45 steps: 180 frames, 0 to
  // 179, for all banks, but only 0 to 44 for a single one.
  uint32_t number = first;
  const uint32_t flags = id % 100 == 3 ? tof_offset_flags::kShift | tof_offset_flags::kBankBytes
                                       : tof_offset_flags::kShift;
  const auto emit = [&](const Step& step) {
    for (uint32_t b = 0; b < kTofBanks; ++b) {
      // A value of 0 to 3 selects one bank; anything larger, kUnset included, means all four.
      if (banks < kTofBanks && b != banks) continue;
      const sCIspTofBankCommandParams params = BankParams(static_cast<uint8_t>(b));
      const sCIspTofBankXyShiftParams shift{static_cast<uint8_t>(step.dx),
                                            static_cast<uint8_t>(step.dy)};
      // A raster step carries -1 for both bytes and so repeats the working frame's own; the flags
      // then ask for the shift alone.
      const uint8_t* own = builtinFrames_[b].bankConfig.spCfg.refSpx;
      const uint8_t bytes[2] = {step.byte438 < 0 ? own[0] : static_cast<uint8_t>(step.byte438),
                                step.byte439 < 0 ? own[1] : static_cast<uint8_t>(step.byte439)};
      *last = number;
      (void)TofFrameSeqAddOffsetFrame(&params, &shift, bytes, &builtinFrames_[b].globalConfig,
                                      number++, flags);
    }
  };
  // The last two digits choose the pattern, so 301 steps exactly like 201.
  switch (id % 100) {
    case 1:
      RasterSteps(5, 9, 2, emit);
      break;
    case 2:
      RasterSteps(10, 18, 1, emit);
      break;
    default:
      // The spots stay put while the byte pair runs from (0, 70) to (69, 139).
      for (int16_t i = 0; i < 70; ++i) emit(Step{0, 0, i, static_cast<int16_t>(i + 70)});
      break;
  }
}

void CTofSequencer::BuiltinFrameSync(uint32_t id) {
  if (host_->TofSensor() == nullptr) return;
  // Id 102 is the one that switches the internal frame sync off; the trait only selects which call
  // does it.
  const bool external = id == 102;
  if (traits_.statePllMultiplier) {
    TofSetInternalFSync(external ? 0 : 1);
  } else {
    TofEnableInternalFSync(!external);
  }
}

uint32_t CTofSequencer::TofConfigureBuiltinSequence(uint32_t id, uint32_t intensity, uint32_t byteA,
                                                    uint32_t byteB, uint32_t banks) {
  const BuiltinRow* row = RowOf(id);
  // An unknown id is refused before any state changes.
  if (row == nullptr) return 1;
  const uint32_t first = row->kind == BuiltinRow::kMultiFrequency && builtinToggle_ != 0
                             ? kToggledMultiFrequencyFirst
                             : row->first;
  BuiltinWorkingFrames(id);
  if (Stepped(id)) {
    for (sCIspTofFrameConfig& work : builtinFrames_) {
      // All ones means the caller gave no value, and the working frame's stays. This also holds
      // for the two bytes below.
      if (intensity != kUnset)
        LaserIntensitySet(work.globalConfig, static_cast<uint16_t>(intensity));
      uint8_t* bytes = reinterpret_cast<uint8_t*>(&work.bankConfig.word1618);
      if (byteA != kUnset) bytes[0] = static_cast<uint8_t>(byteA);
      if (byteB != kUnset) bytes[1] = static_cast<uint8_t>(byteB);
    }
  }
  if (id == 204 || id == 304) {
    for (uint32_t b = 0; b < kTofBanks; ++b) {
      sCIspTofBankImage& bank = builtinFrames_[b].bankConfig;
      for (uint32_t t = 0; t < sCIspTofBankImage::kSpotTables; ++t) {
        // Each bank lights only its own spot table: bank 2 has 0x0FFF throughout table 2 and zeros
        // in the other three.
        for (auto& word : bank.spotWords[t]) word = t == b ? kFullSpotWord : 0;
      }
      // Banks 0 and 2 get 1, banks 1 and 3 get 2.
      const uint8_t value = b % 2 == 0 ? 1 : 2;
      bank.spCfg.refSpx[0] = value;
      bank.spCfg.refSpx[1] = value;
    }
  }
  sCIspTofFrameSequences sequences{};
  sequences.N = 1;
  sequences.TBC = kTofBanks;
  // The end is provisional; both branches below overwrite it once the run's length is known.
  sequences.sequences[0] = {static_cast<uint16_t>(first), static_cast<uint16_t>(first), 1};
  if (FourFrames(id)) {
    for (uint32_t b = 0; b < kTofBanks; ++b) {
      const sCIspTofBankCommandParams params = BankParams(static_cast<uint8_t>(b));
      (void)TofFrameSeqAddFrame(&params, &builtinFrames_[b], first + b, false);
    }
    sequences.sequences[0].last = static_cast<uint16_t>(first + kTofBanks - 1);
  } else {
    // A selected bank gets its complete frame as a preload before its offset frames, which carry
    // just a shift, two bytes and a global configuration.
    for (uint32_t b = 0; b < kTofBanks; ++b) {
      if (banks < kTofBanks && b != banks) continue;
      const sCIspTofBankCommandParams params = BankParams(static_cast<uint8_t>(b));
      (void)TofPreloadFrame(&params, &builtinFrames_[b], false);
    }
    uint32_t last = first;
    BuiltinOffsetSteps(id, banks, first, &last);
    sequences.sequences[0].last = static_cast<uint16_t>(last);
  }
  (void)TofFrameSeqCreateSequence(&sequences);
  BuiltinFrameSync(id);
  // Flipped by any accepted id, not only by 101 and 102.
  builtinToggle_ ^= 1;
  return 0;
}

}  // namespace q6isp::tof
