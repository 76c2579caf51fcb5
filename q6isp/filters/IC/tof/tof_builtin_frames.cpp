// SYNTHETIC BOARD DATA. The built-in depth frames and the compliance template: the timing fields
// are the sequences' own; spot positions, spot words and bank words are made up here for the
// board without a module maker's tables, and can be replaced by the maker's images without
// touching code. Spots lie on a 12 x 12 grid that every built-in raster keeps on the array.
#include "q6isp/filters/IC/tof/tof_builtin_frames.h"

namespace q6isp::tof {
namespace {

struct Entry {
  uint8_t multiplier;
  uint16_t repetitions;
};

struct FrameFields {
  uint16_t V;
  uint16_t OM;
  uint32_t TP;
  uint32_t TE;
  Entry entries[sCIspTofPriModulation::kEntries];
  uint8_t entryCount;
  uint8_t rep;
  uint16_t intensity;
  uint8_t spotPhase;  ///< Shifts the synthetic grid: the multi-frequency frames differ only here.
};

constexpr uint8_t kSpotColumn0 = 2;
constexpr uint8_t kSpotColumnStep = 10;
constexpr uint8_t kSpotRow0 = 8;
constexpr uint8_t kSpotRowStep = 13;
constexpr uint16_t kSpotWord = 0x0800;
constexpr uint16_t kBankWord = 0x0101;

constexpr sCIspTofFrameConfig Make(const FrameFields& f) {
  sCIspTofFrameConfig frame{};
  frame.V = f.V;
  frame.OM = f.OM;
  sCIspTofBankImage& bank = frame.bankConfig;
  for (size_t i = 0; i < sCIspTofBankSpCfg::kCount; ++i) {
    const auto column = static_cast<uint8_t>(i % sCIspTofBankSpCfg::kColumns);
    const auto row = static_cast<uint8_t>(i / sCIspTofBankSpCfg::kColumns);
    bank.spCfg.spx[i] = static_cast<uint8_t>(kSpotColumn0 + column * kSpotColumnStep + f.spotPhase);
    bank.spCfg.spy[i] = static_cast<uint8_t>(kSpotRow0 + row * kSpotRowStep + f.spotPhase);
    for (auto& table : bank.spotWords) table[i] = kSpotWord;
  }
  bank.word1590 = kBankWord;
  bank.TP = f.TP;
  bank.TE = f.TE;
  for (auto& word : bank.words1602) word = kBankWord;
  sCIspTofGlobalConfig& global = frame.globalConfig;
  for (size_t i = 0; i < f.entryCount; ++i) {
    uint8_t* bytes = global.priModulation.entries[i].bytes;
    bytes[tof_modulation::kMultiplierByte] = f.entries[i].multiplier;
    bytes[tof_modulation::kRepetitionsByte] = static_cast<uint8_t>(f.entries[i].repetitions);
    bytes[tof_modulation::kRepetitionsByte + 1] =
        static_cast<uint8_t>(f.entries[i].repetitions >> 8);
  }
  global.priModulation.lastIndex = static_cast<uint8_t>(f.entryCount - 1);
  global.reserved130[0] = static_cast<uint8_t>(f.intensity);
  global.reserved130[1] = static_cast<uint8_t>(f.intensity >> 8);
  global.r01E0 = f.rep;
  return frame;
}

constexpr uint32_t kRasterTp = 187500;
constexpr uint32_t kRasterTe = 175000;
constexpr uint32_t kMultiTp = 86206;
constexpr uint32_t kMultiTe = 79258;
constexpr uint16_t kMultiOm = 256;

constexpr FrameFields MultiFrequency(uint8_t phase) {
  return {
      6,
      kMultiOm,
      kMultiTp,
      kMultiTe,
      {{57, 1}, {59, 1}, {48, 1}, {46, 1}, {52, 1}, {49, 1}, {54, 1}, {55, 1}, {56, 1}, {57, 1}},
      10,
      2,
      170,
      phase};
}

constexpr sCIspTofFrameConfig kTables[] = {
    Make({6, 0, kRasterTp, kRasterTe, {{51, 1}}, 1, 0, 52, 0}),
    Make({6, 0, kRasterTp, kRasterTe, {{51, 1}}, 1, 0, 170, 0}),
    Make({5, 0, kRasterTp, kRasterTe, {{51, 1}}, 1, 0, 170, 0}),
    Make({5, 0, 761843, 738757, {{52, 1}}, 1, 0, 0, 0}),
    Make(MultiFrequency(0)),
    Make(MultiFrequency(1)),
    Make(MultiFrequency(2)),
    Make(MultiFrequency(3)),
};

constexpr sTofComplianceBlock MakeCompliance() {
  sTofComplianceBlock block{};
  block.frame = Make({1, 123, 200000, 187500, {{48, 1}}, 1, 0, 141, 0});
  block.mode = -1;
  return block;
}

constexpr sTofComplianceBlock kComplianceTemplate = MakeCompliance();

}  // namespace

const sCIspTofFrameConfig& BuiltinFrame(eBuiltinTable table) {
  return kTables[static_cast<size_t>(table)];
}

const sTofComplianceBlock& ComplianceTemplate() { return kComplianceTemplate; }

}  // namespace q6isp::tof
