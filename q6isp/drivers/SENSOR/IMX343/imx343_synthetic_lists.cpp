// SYNTHETIC. The IMX343 family's initialisation register lists, generated here at compile time
// because the maker's settings are not available: made up for the rig, with no maker's data
// behind them. Replace this one file for real silicon; nothing else depends on its contents.
//
// What is real about them: their sizes (mode lists 98 pairs on generation-1 chips, 274 on later
// ones, 275 for the HZ SIFR mode 6; common lists 556 and 403 pairs), the values the chip is known
// to need (the common list opens with the manufacturer-register access sequence, clears the
// exposure, frame-length and SIFR registers and sets 0x0511 = 0x83 and 0x0528/29 = 0x75, 0x30),
// and that every mode list sets the timing registers to its mode record: coarse integration,
// frame length, line length, PLL words that decode to the record's pixel clock, the read-out
// windows, the output size, binning and the SIFR mode (the HZ mode 6 lists also the SIFR frame
// length, half the frame length). The remaining pairs are filler in otherwise unused analog
// registers, different for each set.
#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/imx343_list_builder.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_mode_records.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"
#include "q6isp/drivers/SENSOR/IMX343/wire/imx343.h"

namespace imx343 {
namespace {

constexpr size_t kModePairsEs1 = 98;
constexpr size_t kModePairsEs2 = 274;
constexpr size_t kSifrModePairsEs2 = 275;
constexpr size_t kCommonPairsEs1 = 556;
constexpr size_t kCommonPairsEs2 = 403;
constexpr uint16_t kModeFiller = 0x6400;

using lists::Builder;
using lists::CommonList;
using lists::kPllPost;
using lists::kPllPre;

template <size_t N>
constexpr std::array<uint16_t, 2 * N> ModeList(const sCImageSensorConfig& mode,
                                               const ReadoutWindow& window, bool sifr,
                                               uint8_t seed) {
  Builder<N> b;
  const bool binned = mode.hBinning != 0 && mode.vBinning != 0;
  const uint32_t margin = binned ? 24 : 14;
  const uint32_t mask = binned ? 0x3FFFC : 0x3FFFE;
  const uint32_t exposure =
      mode.settingsIndex == 0 ? 0x0652 : (mode.frameLength / 2 - margin) & mask;
  b.Put24(reg::kCoarseIntegration, exposure);
  b.Put24(reg::kFrameLength, mode.frameLength);
  b.Put16(reg::kLineLength, mode.lineLength);
  b.Put(reg::kPllPostDivider, kPllPost);
  b.Put(reg::kPllPreDivider, kPllPre);
  b.Put16(reg::kPllMultiplier, mode.pixelClock / (kPllInputHz / kPllPre / kPllPost));
  b.Put16(reg::kReadoutXStart, window.xStart);
  b.Put16(reg::kReadoutXEnd, window.xEnd);
  b.Put16(reg::kReadoutYStart, window.yStart);
  b.Put16(reg::kReadoutYEnd, window.yEnd);
  b.Put16(reg::kSecondYStart, window.yStart);
  b.Put16(reg::kSecondYEnd, window.yEnd);
  b.Put16(reg::kSnapshot0, window.xEnd - window.xStart + 1);
  b.Put16(reg::kSnapshot1, window.yEnd - window.yStart + 1);
  b.Put16(reg::kOutputWidth, mode.width);
  b.Put16(reg::kOutputHeight, sifr ? mode.height / 2 : mode.height);
  b.Put(reg::kBinningEnable, binned ? 1 : 0);
  b.Put(reg::kBinningType, binned ? 0x22 : 0x11);
  b.Put(reg::kSifrSkipRatio, sifr ? 1 : 0);
  if (sifr) b.Put24(reg::kSifrFrameLength, mode.frameLength / 2);
  b.Fill(kModeFiller, seed);
  return b.pairs;
}

// One set: nine mode lists and the common list. `sifrSix` makes mode 6 the HZ SIFR mode (the
// IMX343A's 4224 x 6048 mode over the full-width window).
template <size_t ModeN, size_t SifrN, size_t CommonN>
struct Set {
  std::array<uint16_t, 2 * ModeN> modes[kModes];
  std::array<uint16_t, 2 * SifrN> six;
  std::array<uint16_t, 2 * CommonN> common;
};

template <size_t ModeN, size_t SifrN, size_t CommonN>
constexpr Set<ModeN, SifrN, CommonN> MakeSet(const sCImageSensorConfig* table, bool sifrSix,
                                             uint8_t seed) {
  Set<ModeN, SifrN, CommonN> set{};
  for (size_t m = 0; m < kModes; ++m) {
    set.modes[m] = ModeList<ModeN>(table[m], records::kWindows[m], false, seed + m);
  }
  set.six = sifrSix ? ModeList<SifrN>(table[6], records::kWindows343A[6], true, seed + 6)
                    : ModeList<SifrN>(table[6], records::kWindows[6], false, seed + 6);
  set.common = CommonList<CommonN>(seed);
  return set;
}

using records::kTableA;
using records::kTableA343A;
using records::kTableB;
using records::kTableB343A;
using records::kTableC;
using records::kTableC343A;

using Es1Set = Set<kModePairsEs1, kModePairsEs1, kCommonPairsEs1>;
using Es2Set = Set<kModePairsEs2, kModePairsEs2, kCommonPairsEs2>;
using Es2SifrSet = Set<kModePairsEs2, kSifrModePairsEs2, kCommonPairsEs2>;

constexpr Es1Set kKA =
    MakeSet<kModePairsEs1, kModePairsEs1, kCommonPairsEs1>(kTableC.data(), false, 1);
constexpr Es1Set kHZ =
    MakeSet<kModePairsEs1, kModePairsEs1, kCommonPairsEs1>(kTableC343A.data(), true, 2);
constexpr Es2Set kKA2 =
    MakeSet<kModePairsEs2, kModePairsEs2, kCommonPairsEs2>(kTableA.data(), false, 3);
constexpr Es2Set kKA2_198 =
    MakeSet<kModePairsEs2, kModePairsEs2, kCommonPairsEs2>(kTableB.data(), false, 4);
constexpr Es2SifrSet kHZE =
    MakeSet<kModePairsEs2, kSifrModePairsEs2, kCommonPairsEs2>(kTableA343A.data(), true, 5);
constexpr Es2SifrSet kHZE_198 =
    MakeSet<kModePairsEs2, kSifrModePairsEs2, kCommonPairsEs2>(kTableB343A.data(), true, 6);
constexpr Es2SifrSet kHZF =
    MakeSet<kModePairsEs2, kSifrModePairsEs2, kCommonPairsEs2>(kTableA343A.data(), true, 7);
constexpr Es2SifrSet kHZF_198 =
    MakeSet<kModePairsEs2, kSifrModePairsEs2, kCommonPairsEs2>(kTableB343A.data(), true, 8);

template <typename S>
constexpr sSensorRegCfgSet Entry(const S& set, size_t m, bool useSix) {
  if (m == kCommonEntry) return {set.common.data(), set.common.size() / 2};
  if (m == 6 && useSix) return {set.six.data(), set.six.size() / 2};
  return {set.modes[m].data(), set.modes[m].size() / 2};
}

}  // namespace
}  // namespace imx343

using imx343::Entry;

#define IMX343_SET(name, set, six)                                                    \
  constinit const sSensorRegCfgSet name[imx343::kSetEntries] = {                      \
      Entry(set, 0, six), Entry(set, 1, six), Entry(set, 2, six), Entry(set, 3, six), \
      Entry(set, 4, six), Entry(set, 5, six), Entry(set, 6, six), Entry(set, 7, six), \
      Entry(set, 8, six), Entry(set, 9, six)}
#define IMX343_ES1_SET(name, set, six)                                                \
  const sSensorRegCfgSet name[imx343::kSetEntries] = {                                \
      Entry(set, 0, six), Entry(set, 1, six), Entry(set, 2, six), Entry(set, 3, six), \
      Entry(set, 4, six), Entry(set, 5, six), Entry(set, 6, six), Entry(set, 7, six), \
      Entry(set, 3, six), Entry(set, 9, six)}

IMX343_ES1_SET(_sSensorRegCfgKAPtrs, imx343::kKA, false);
IMX343_ES1_SET(_sSensorRegCfgHZPtrs, imx343::kHZ, true);
IMX343_SET(_sSensorRegCfgKA_ES2_Ptrs, imx343::kKA2, false);
IMX343_SET(_sSensorRegCfgKA_ES2_198_Ptrs, imx343::kKA2_198, false);
IMX343_SET(_sSensorRegCfgHZE_Ptrs, imx343::kHZE, true);
IMX343_SET(_sSensorRegCfgHZE_198_Ptrs, imx343::kHZE_198, true);
IMX343_SET(_sSensorRegCfgHZF_Ptrs, imx343::kHZF, true);
IMX343_SET(_sSensorRegCfgHZF_198_Ptrs, imx343::kHZF_198, true);
