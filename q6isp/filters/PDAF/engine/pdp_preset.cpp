// The ready-made PDP record of the infrared modules: their module memory holds gain and crosstalk
// nodes in the family-4 layout, which are resampled straight into the four gain tables, and the
// area list is a constant of the readout mode.
#include <cstring>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/filters/PDAF/engine/nvm_nodes.h"
#include "q6isp/filters/PDAF/engine/unit_decoders.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/filters/PDAF/engine/pdp_preset";
}  // namespace

namespace PDAF {

namespace {

namespace family4 = unit_decoders::family4;

constexpr uint32_t kUnbinned = 1u << 2;
constexpr uint32_t kMask = 0xFFFF, kAreaListEnd = 0xFFFE;
// Reciprocals, rounded down, of the lattice steps 69 and 82 that OrInto resamples with; a change
// to either step must be made in both places.
constexpr uint32_t kStepX = 1'945'184, kStepY = 1'636'801;  // 2^27 / 69 and 2^27 / 82.
constexpr base::Field kHalf{.shift = 0, .width = 10};
constexpr unsigned kLow = 0, kHigh = 10;
// Added to the node values before the division by 32 in OrInto: a crosstalk node of 0 becomes 8192
// / 32 = 256, while gain nodes are taken as they are.
constexpr int32_t kGainOffset = 0, kXtalkOffset = 8192;

/// {originY, originX, countY, countX, stepY, stepX, slot}.
struct PresetArea {
  uint16_t originY, originX, countY, countX, stepY, stepX, slot;
};
// The area with origin row 8 has 163 rows, not 164: its last row is then 8 + 162 * 8 = 1304, and
// one more would fall on 1312, beyond where every other area ends.
constexpr PresetArea kMode0Areas[] = {
    {4, 10, 164, 137, 8, 8, 0}, {7, 9, 164, 137, 8, 8, 1},  {2, 6, 82, 69, 16, 16, 2},
    {9, 5, 82, 69, 16, 16, 3},  {3, 10, 164, 137, 8, 8, 3}, {1, 6, 82, 69, 16, 16, 3},
    {8, 9, 163, 137, 8, 8, 3},  {10, 5, 82, 69, 16, 16, 3}, {4, 11, 164, 137, 8, 8, 1},
    {7, 8, 164, 137, 8, 8, 0},  {5, 10, 164, 137, 8, 8, 2}, {6, 9, 164, 137, 8, 8, 2},
    {3, 6, 82, 69, 16, 16, 2},  {8, 5, 82, 69, 16, 16, 2},
};
constexpr PresetArea kMode1Areas[] = {
    {4, 9, 164, 137, 8, 8, 0}, {7, 8, 164, 137, 8, 8, 1},  {2, 5, 82, 69, 16, 16, 2},
    {9, 4, 82, 69, 16, 16, 3}, {3, 9, 164, 137, 8, 8, 3},  {1, 5, 82, 69, 16, 16, 3},
    {8, 8, 163, 137, 8, 8, 0}, {10, 4, 82, 69, 16, 16, 0}, {4, 10, 164, 137, 8, 8, 1},
    {7, 7, 164, 137, 8, 8, 1}, {5, 9, 164, 137, 8, 8, 2},  {6, 8, 164, 137, 8, 8, 2},
    {3, 5, 82, 69, 16, 16, 2}, {8, 4, 82, 69, 16, 16, 2},  {2, 6, 82, 69, 16, 16, 1},
    {9, 3, 82, 69, 16, 16, 1},
};

/// A crosstalk sub-block and the byte and nibble of its exponent.
struct XtalkSource {
  uint8_t offset;
  uint8_t exponentByte;
  bool exponentHigh;
};
// The four exponents share two bytes, one nibble each.
constexpr XtalkSource kSub0{0, 68, true}, kSub8{8, 68, false}, kSub16{16, 69, true},
    kSub24{24, 69, false};

/// Resamples node values held in `scratch` onto the 17 × 17 lattice and ORs them into one half of
/// a table's words.
void OrInto(const int16_t* scratch, const nvm::NodeAxis& x, const nvm::NodeAxis& y, int32_t offset,
            unsigned shift, uint32_t* table) {
  // Sized for the gain grid, the larger of the two, so that it also holds the crosstalk nodes.
  int32_t nodes[family4::kGainNodes * family4::kGainNodes];
  for (int i = 0; i < x.count * y.count; ++i) nodes[i] = scratch[i];
  int32_t lattice[kLatticePoints];
  nvm::ResampleNodes(nodes, x, y, 69, 82, kLatticeSide, kLatticeSide, lattice);
  for (int i = 0; i < kLatticePoints; ++i) {
    // Adding 16 before the shift by 5 rounds to the nearest unit: a crosstalk value of 320 gives
    // (8192 + 16 + 320) >> 5 = 266. Because the result is ORed in, the target half must still be
    // zero, so each half can be filled only once.
    table[i] |= static_cast<uint32_t>(kHalf.of((offset + 16 + lattice[i]) >> 5)) << shift;
  }
}

/// Expands a node block into `scratch`, saturating each node to 16 bits.
void Keep(const int32_t* nodes, int count, int16_t* scratch) {
  // A node of 40000 is kept as 32767.
  for (int i = 0; i < count; ++i) scratch[i] = base::SaturateCast<int16_t>(nodes[i]);
}

// Unpacks one crosstalk sub-block with its exponent and adds it to the half of `table` that
// `shift` selects. `scratch` is overwritten by each call and carries nothing from one to the next.
void Xtalk(const uint8_t* block, const XtalkSource& source, int16_t* scratch, uint32_t* table,
           unsigned shift) {
  int32_t nodes[family4::kXtalkNodes * family4::kXtalkNodes];
  family4::XtalkNodes(block, source.offset,
                      family4::Nibble(block, source.exponentByte, source.exponentHigh), nodes);
  Keep(nodes, 16, scratch);
  OrInto(scratch, family4::XtalkNodesX(), family4::XtalkNodesY(), kXtalkOffset, shift, table);
}

// As Xtalk, for the gain nodes of one phase. GainNodes reads the crosstalk block as well, so both
// blocks must be present. The 64 nodes set the least size of `scratch`.
void Gain(const uint8_t* gainBlock, const uint8_t* xtalkBlock, int phase, int16_t* scratch,
          uint32_t* table, unsigned shift) {
  int32_t nodes[family4::kGainNodes * family4::kGainNodes];
  family4::GainNodes(gainBlock, xtalkBlock, phase, nodes);
  Keep(nodes, 64, scratch);
  OrInto(scratch, family4::GainNodesX(), family4::GainNodesY(), kGainOffset, shift, table);
}

template <size_t kCount>
void WriteAreas(ISP::PDP& pdp, const PresetArea (&areas)[kCount]) {
  for (size_t k = 0; k < kCount; ++k) {
    const PresetArea& a = areas[k];
    // Bit 0 is set for each listed area, while entries after the list stay zero from the caller's
    // memset. Slot 2 with both steps 16 packs to 0x100105.
    pdp.a[k] = 1u | uint32_t{a.slot} << 1 | uint32_t{a.stepX} << 4 | uint32_t{a.stepY} << 16;
    pdp.b[k] = uint32_t{a.originX} | uint32_t{a.originY} << 16;
    pdp.c[k] = uint32_t{a.countX} | uint32_t{a.countY} << 16;
  }
}

// The four tables lie end to end in one array.
uint32_t* Table(ISP::PDP& pdp, int k) { return pdp.table + k * ISP::PDP::kTableWords; }

}  // namespace

// The fixed words are written first, so a record without tables still has them. An unknown mode, a
// null `scratch` or short module memory leaves both the gain tables and the area list zero.
// Otherwise each table word gets a crosstalk half and a gain half, whose places depend on the
// mode.
void GetPDPPreset_CV_VD56G0_1x1HV(const uint8_t* gainBlock, size_t gainLength,
                                  const uint8_t* xtalkBlock, size_t xtalkLength, uint32_t mode,
                                  int16_t* scratch, ISP::PDP* pdp) {
  if (pdp == nullptr) return;
  // Clearing first is essential: the tables are built by OR, and the unused area entries must read
  // as zero.
  std::memset(pdp, 0, sizeof(*pdp));
  pdp->w0 = kUnbinned;
  pdp->w4 = kMask;
  pdp->w5 = kAreaListEnd;
  pdp->w9 = 0;
  pdp->w7 = kStepX;
  pdp->w8 = kStepY;
  if (mode > 1 || scratch == nullptr) return;
  if (gainBlock == nullptr || xtalkBlock == nullptr || gainLength < family4::kGainBlockBytes ||
      xtalkLength < family4::kXtalkBlockBytes) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "PDP preset: module memory too short (gain %zu of %zu, crosstalk %zu of %zu "
                   "bytes): no gain tables",
                   gainBlock == nullptr ? 0 : gainLength, family4::kGainBlockBytes,
                   xtalkBlock == nullptr ? 0 : xtalkLength, family4::kXtalkBlockBytes);
    return;
  }
  if (mode == 0) {
    // In this mode crosstalk goes to the upper half and gain to the lower. Tables 0 and 1 share
    // one sub-block.
    Xtalk(xtalkBlock, kSub16, scratch, Table(*pdp, 1), kHigh);
    Xtalk(xtalkBlock, kSub16, scratch, Table(*pdp, 0), kHigh);
    Xtalk(xtalkBlock, kSub24, scratch, Table(*pdp, 2), kHigh);
    // Table 3 uses its lower half as temporary room for a second sub-block, so the averaging below
    // must come before the gains are ORed into that half.
    Xtalk(xtalkBlock, kSub0, scratch, Table(*pdp, 3), kLow);
    Xtalk(xtalkBlock, kSub8, scratch, Table(*pdp, 3), kHigh);
    // Table 3 holds the average of its two halves in the upper half.
    for (int i = 0; i < ISP::PDP::kTableWords; ++i) {
      uint32_t& word = Table(*pdp, 3)[i];
      // Shifting the sum by 9 instead of 10 halves it, and the mask drops the odd bit and clears
      // the lower half: 256 and 259 add to 515 and leave 257 in the upper half.
      word = (((word & 0x3FF) + ((word >> 10) & 0x3FF)) << 9) & 0xFFC00;
    }
    for (int p = 0; p < kPhaseCount; ++p) {
      Gain(gainBlock, xtalkBlock, p, scratch, Table(*pdp, p), kLow);
    }
    WriteAreas(*pdp, kMode0Areas);
  } else {
    // Here the halves are the other way round, crosstalk below and gain above, and each table has
    // its own sub-block, so nothing is averaged.
    Xtalk(xtalkBlock, kSub8, scratch, Table(*pdp, 0), kLow);
    Xtalk(xtalkBlock, kSub16, scratch, Table(*pdp, 1), kLow);
    Xtalk(xtalkBlock, kSub24, scratch, Table(*pdp, 2), kLow);
    Xtalk(xtalkBlock, kSub0, scratch, Table(*pdp, 3), kLow);
    // Phases 0 and 1 trade tables in this mode; 2 and 3 keep theirs.
    constexpr int kTables[kPhaseCount] = {1, 0, 2, 3};
    for (int p = 0; p < kPhaseCount; ++p) {
      Gain(gainBlock, xtalkBlock, p, scratch, Table(*pdp, kTables[p]), kHigh);
    }
    WriteAreas(*pdp, kMode1Areas);
  }
}

}  // namespace PDAF
