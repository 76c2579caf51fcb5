// The four families of calibration block layouts. Families 1 to 3 keep 96 gain values a phase on
// a 16 × 6 (horizontal phases) or 6 × 16 (vertical) node grid and crosstalk blocks on small source
// grids; family 4, the infrared module's, keeps 8 × 8 gain nodes and 4 × 4 crosstalk nodes with
// bases and exponents. Every decoder zeroes the unit first; what a module does not calibrate
// stays 0. The caller has checked that both blocks are at least the family's size.
#include "q6isp/filters/PDAF/engine/unit_decoders.h"

#include <cstring>

#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/nvm_nodes.h"

namespace PDAF::unit_decoders {

namespace {

using nvm::NodeAxis;

constexpr int kGainValues = 96;
constexpr int kLongSide = 16, kShortSide = 6;

/// Where the gain nodes of one phase lie.
struct PhaseNodes {
  NodeAxis x;
  NodeAxis y;
};

constexpr PhaseNodes Horizontal(int32_t x0, int32_t stepX, int32_t y0, int32_t stepY) {
  return {NodeAxis::Regular(x0, stepX, kLongSide), NodeAxis::Regular(y0, stepY, kShortSide)};
}
constexpr PhaseNodes Vertical(int32_t x0, int32_t stepX, int32_t y0, int32_t stepY) {
  return {NodeAxis::Regular(x0, stepX, kShortSide), NodeAxis::Regular(y0, stepY, kLongSide)};
}

/// The gain layout of one descriptor of families 1 to 3: node grids by phase, lattice steps.
struct GainLayout {
  PhaseNodes phase[kPhaseCount];
  int32_t latticeStepX;
  int32_t latticeStepY;
};

/// One crosstalk block: its phase and direction, where it starts and (packed 5-bit format) in
/// which slot.
struct XtalkBlock {
  int phase;
  int direction;
  uint16_t offset;
  uint8_t slot;
};

/// Resamples the 96 node values of `phase` onto the unit's calibration lattice.
void StoreGain(const GainLayout& layout, int phase, const int32_t* nodes, SensorUnit& unit) {
  int32_t lattice[kLatticePoints];
  nvm::ResampleNodes(nodes, layout.phase[phase].x, layout.phase[phase].y, layout.latticeStepX,
                     layout.latticeStepY, kLatticeSide, kLatticeSide, lattice);
  for (int i = 0; i < kLatticePoints; ++i) {
    unit.gain[phase][i / kLatticeSide][i % kLatticeSide] = static_cast<int16_t>(lattice[i]);
  }
}

Grid XtalkLattice(const SensorDescr& descr) {
  return {0, 0, kXtalkSide, kXtalkSide, (descr.sizeX + 7) >> 3, (descr.sizeY + 7) >> 3};
}

int16_t* XtalkOut(SensorUnit& unit, const XtalkBlock& block) {
  return &unit.xtalk[block.phase][block.direction][0][0];
}

// Family 1: horizontal phases only. 24 groups of eight 13-bit values: even values H1, odd H0.

void GainFamily1(const GainLayout& layout, const uint8_t* block, SensorUnit& unit) {
  int32_t h0[kGainValues], h1[kGainValues];
  for (int n = 0; n < kGainValues; ++n) {
    const uint8_t* group = block + 13 * (n / 4);
    h1[n] = static_cast<int32_t>(nvm::Value13(group, 2 * (n % 4)));
    h0[n] = static_cast<int32_t>(nvm::Value13(group, 2 * (n % 4) + 1));
  }
  StoreGain(layout, H0, h0, unit);
  StoreGain(layout, H1, h1, unit);
}

constexpr XtalkBlock kXtalkFamily1[] = {
    {H0, RIGHT, 0, 0},  {H0, LEFT, 48, 0},   {H0, ABOVE, 96, 0},  {H0, BELOW, 144, 0},
    {H1, LEFT, 192, 0}, {H1, RIGHT, 240, 0}, {H1, ABOVE, 288, 0}, {H1, BELOW, 336, 0},
};
constexpr Grid kXtalkSourceFamily1{264, 252, 8, 6, 528, 504};

void XtalkFamily1(const SensorDescr& descr, const uint8_t* block, SensorUnit& unit) {
  for (const XtalkBlock& b : kXtalkFamily1) {
    SensorUnit::DecodeXtalk0(kXtalkSourceFamily1, XtalkLattice(descr), block + b.offset,
                             &unit.scratch[0][0], XtalkOut(unit, b));
  }
}

// Family 2: 12-bit pairs, first H0 (V0), second H1 (V1); the V half starts at byte 288.

void GainFamily2(const GainLayout& layout, const uint8_t* block, SensorUnit& unit) {
  for (int half = 0; half < 2; ++half) {
    const uint8_t* pairs = block + 288 * half;
    int32_t first[kGainValues], second[kGainValues];
    for (int n = 0; n < kGainValues; ++n) {
      first[n] = static_cast<int32_t>(nvm::First12(pairs + 3 * n));
      second[n] = static_cast<int32_t>(nvm::Second12(pairs + 3 * n));
    }
    StoreGain(layout, half == 0 ? H0 : V0, first, unit);
    StoreGain(layout, half == 0 ? H1 : V1, second, unit);
  }
}

constexpr XtalkBlock kXtalkFamily2[] = {
    {H1, RIGHT, 0, 0},  {H1, LEFT, 7, 4},   {H1, ABOVE, 15, 0},  {H1, BELOW, 22, 4},
    {H0, RIGHT, 30, 0}, {H0, LEFT, 37, 4},  {H0, ABOVE, 45, 0},  {H0, BELOW, 52, 4},
    {V1, LEFT, 60, 0},  {V1, RIGHT, 67, 4}, {V1, ABOVE, 75, 0},  {V1, BELOW, 82, 4},
    {V0, LEFT, 90, 0},  {V0, RIGHT, 97, 4}, {V0, ABOVE, 105, 0}, {V0, BELOW, 112, 4},
};
constexpr Grid kXtalkSourceFamily2H{278, 267, 4, 3, 1048, 996};
constexpr Grid kXtalkSourceFamily2V{367, 203, 3, 4, 1396, 748};

void XtalkFamily2(const SensorDescr& descr, const uint8_t* block, SensorUnit& unit) {
  for (const XtalkBlock& b : kXtalkFamily2) {
    const Grid& source = b.phase <= H1 ? kXtalkSourceFamily2H : kXtalkSourceFamily2V;
    SensorUnit::DecodeXtalk1(source, XtalkLattice(descr), b.slot, block + b.offset,
                             &unit.scratch[0][0], XtalkOut(unit, b));
  }
}

// Family 3: groups of 13-bit values, even H0 (V0), odd H1 (V1), each phase in reverse node order.

void GainFamily3(const GainLayout& layout, const uint8_t* block, SensorUnit& unit) {
  for (int half = 0; half < 2; ++half) {
    const uint8_t* groups = block + 312 * half;
    int32_t even[kGainValues], odd[kGainValues];
    for (int m = 0; m < kGainValues; ++m) {
      const uint8_t* group = groups + 13 * (m / 4);
      even[kGainValues - 1 - m] = static_cast<int32_t>(nvm::Value13(group, 2 * (m % 4)));
      odd[kGainValues - 1 - m] = static_cast<int32_t>(nvm::Value13(group, 2 * (m % 4) + 1));
    }
    StoreGain(layout, half == 0 ? H0 : V0, even, unit);
    StoreGain(layout, half == 0 ? H1 : V1, odd, unit);
  }
}

constexpr XtalkBlock kXtalkFamily3[] = {
    {H1, LEFT, 0, 0},    {H1, RIGHT, 48, 0},  {H1, BELOW, 96, 0},  {H1, ABOVE, 144, 0},
    {H0, RIGHT, 192, 0}, {H0, LEFT, 240, 0},  {H0, BELOW, 288, 0}, {H0, ABOVE, 336, 0},
    {V1, LEFT, 384, 0},  {V1, RIGHT, 432, 0}, {V1, BELOW, 480, 0}, {V1, ABOVE, 528, 0},
    {V0, RIGHT, 576, 0}, {V0, LEFT, 624, 0},  {V0, BELOW, 672, 0}, {V0, ABOVE, 720, 0},
};
constexpr Grid kXtalkSourceFamily3H{252, 252, 8, 6, 504, 504};
constexpr Grid kXtalkSourceFamily3V{336, 189, 6, 8, 672, 378};

void XtalkFamily3(const SensorDescr& descr, const uint8_t* block, SensorUnit& unit) {
  for (const XtalkBlock& b : kXtalkFamily3) {
    const Grid& source = b.phase <= H1 ? kXtalkSourceFamily3H : kXtalkSourceFamily3V;
    SensorUnit::DecodeXtalk3(source, XtalkLattice(descr), block + b.offset, &unit.scratch[0][0],
                             XtalkOut(unit, b));
  }
}

// The gain layouts of the descriptors of families 1 to 3.

constexpr PhaseNodes kFamily1H = Horizontal(130, 264, 251, 504);
constexpr GainLayout kLayoutIMX405{{kFamily1H, kFamily1H, {}, {}}, 264, 199};
constexpr GainLayout kLayoutIMX353{{kFamily1H, kFamily1H, {}, {}}, 264, 189};

constexpr GainLayout kLayoutIMX343{{Horizontal(66, 272, 271, 496), Horizontal(74, 272, 271, 496),
                                    Vertical(374, 696, 79, 192), Vertical(374, 696, 87, 192)},
                                   264,
                                   189};
constexpr GainLayout kLayoutIMX503{{Horizontal(66, 272, 279, 524), Horizontal(74, 272, 279, 524),
                                    Vertical(354, 704, 89, 200), Vertical(354, 704, 85, 200)},
                                   264,
                                   199};

constexpr GainLayout kLayoutIMX714{{Horizontal(126, 252, 252, 504), Horizontal(126, 252, 252, 504),
                                    Vertical(336, 672, 94, 189), Vertical(336, 672, 94, 189)},
                                   252,
                                   189};

void Family1(const GainLayout& layout, const SensorDescr* descr, const uint8_t* gain,
             const uint8_t* xtalk, SensorUnit* unit) {
  std::memset(unit, 0, sizeof(*unit));
  GainFamily1(layout, gain, *unit);
  XtalkFamily1(*descr, xtalk, *unit);
}

void Family2(const GainLayout& layout, const SensorDescr* descr, const uint8_t* gain,
             const uint8_t* xtalk, SensorUnit* unit) {
  std::memset(unit, 0, sizeof(*unit));
  GainFamily2(layout, gain, *unit);
  XtalkFamily2(*descr, xtalk, *unit);
}

void Family3(const GainLayout& layout, const SensorDescr* descr, const uint8_t* gain,
             const uint8_t* xtalk, SensorUnit* unit) {
  std::memset(unit, 0, sizeof(*unit));
  GainFamily3(layout, gain, *unit);
  XtalkFamily3(*descr, xtalk, *unit);
}

// Family 4.

/// Where a crosstalk sub-block goes, and the byte and nibble of its exponent.
struct Family4Xtalk {
  uint8_t offset;
  uint8_t exponentByte;
  bool exponentHigh;
  int phase;
  int direction;
};
constexpr Family4Xtalk kXtalkFamily4[] = {
    {32, 70, true, H0, ABOVE}, {48, 71, true, H0, RIGHT},  {24, 69, false, H0, BELOW},
    {56, 71, false, H1, LEFT}, {40, 70, false, H1, BELOW}, {0, 68, true, V0, ABOVE},
    {8, 68, false, V1, BELOW},
};

/// Resampled values are kept in eighths: (r + 4) >> 3.
int16_t Eighths(int32_t r) { return static_cast<int16_t>((r + 4) >> 3); }

void Family4(const SensorDescr*, const uint8_t* gain, const uint8_t* xtalk, SensorUnit* unit) {
  std::memset(unit, 0, sizeof(*unit));
  for (int p = 0; p < kPhaseCount; ++p) {
    int32_t nodes[family4::kGainNodes * family4::kGainNodes];
    family4::GainNodes(gain, xtalk, p, nodes);
    int32_t lattice[kLatticePoints];
    nvm::ResampleNodes(nodes, family4::GainNodesX(), family4::GainNodesY(), 69, 82, kLatticeSide,
                       kLatticeSide, lattice);
    for (int i = 0; i < kLatticePoints; ++i) {
      unit->gain[p][i / kLatticeSide][i % kLatticeSide] = Eighths(lattice[i]);
    }
  }
  for (const Family4Xtalk& block : kXtalkFamily4) {
    int32_t nodes[family4::kXtalkNodes * family4::kXtalkNodes];
    family4::XtalkNodes(xtalk, block.offset,
                        family4::Nibble(xtalk, block.exponentByte, block.exponentHigh), nodes);
    int32_t lattice[kXtalkPoints];
    nvm::ResampleNodes(nodes, family4::XtalkNodesX(), family4::XtalkNodesY(), 138, 164, kXtalkSide,
                       kXtalkSide, lattice);
    int16_t* out = &unit->xtalk[block.phase][block.direction][0][0];
    for (int i = 0; i < kXtalkPoints; ++i) out[i] = Eighths(lattice[i]);
    if (block.phase == H0 && block.direction == BELOW) {
      std::memcpy(unit->xtalk[H1][ABOVE], out, sizeof(unit->xtalk[H1][ABOVE]));
    }
    if (block.phase == V0 && block.direction == ABOVE) {
      std::memcpy(unit->xtalk[V0][RIGHT], unit->xtalk[H0][RIGHT], sizeof(unit->xtalk[V0][RIGHT]));
      std::memcpy(unit->xtalk[V0][BELOW], unit->xtalk[H0][BELOW], sizeof(unit->xtalk[V0][BELOW]));
      std::memcpy(unit->xtalk[V1][ABOVE], unit->xtalk[H0][BELOW], sizeof(unit->xtalk[V1][ABOVE]));
      std::memcpy(unit->xtalk[V1][LEFT], unit->xtalk[H1][LEFT], sizeof(unit->xtalk[V1][LEFT]));
    }
  }
}

constexpr NodeAxis kFamily4GainX{{64, 192, 336, 480, 624, 768, 912, 1040}, 8};
constexpr NodeAxis kFamily4GainY = NodeAxis::Regular(96, 160, 8);
constexpr NodeAxis kFamily4XtalkX = NodeAxis::Regular(144, 272, 4);
constexpr NodeAxis kFamily4XtalkY = NodeAxis::Regular(176, 320, 4);

}  // namespace

namespace family4 {

const nvm::NodeAxis& GainNodesX() { return kFamily4GainX; }
const nvm::NodeAxis& GainNodesY() { return kFamily4GainY; }
const nvm::NodeAxis& XtalkNodesX() { return kFamily4XtalkX; }
const nvm::NodeAxis& XtalkNodesY() { return kFamily4XtalkY; }

uint32_t Nibble(const uint8_t* xtalkBlock, size_t index, bool high) {
  return high ? uint32_t{xtalkBlock[index]} >> 4 : xtalkBlock[index] & 15u;
}

void GainNodes(const uint8_t* gainBlock, const uint8_t* xtalkBlock, int phase, int32_t* nodes) {
  const uint8_t* pairs = gainBlock + 96 * phase;
  const int32_t base = xtalkBlock[64 + phase];
  for (int n = 0; n < kGainNodes * kGainNodes; ++n) {
    // Two sign-extended 12-bit values a 3-byte pair.
    const uint8_t* pair = pairs + 3 * (n / 2);
    const uint32_t raw = n % 2 == 0 ? nvm::First12(pair) : nvm::Second12(pair);
    const int32_t v = static_cast<int32_t>(raw ^ 0x800u) - 0x800;
    nodes[n] = ((v + 100 * base) * 8192 + 3200) / 6400;
  }
}

void XtalkNodes(const uint8_t* xtalkBlock, size_t offset, uint32_t exponent, int32_t* nodes) {
  const auto e = static_cast<int32_t>(exponent);
  for (int n = 0; n < kXtalkNodes * kXtalkNodes; ++n) {
    const int32_t v = nvm::SignedBitsAt(xtalkBlock + offset, 4 * static_cast<size_t>(n), 4);
    nodes[n] = ((v + 2 * e) * 8192 + 200) / 400;
  }
}

}  // namespace family4

int FamilyOf(int32_t id) {
  static constexpr int kFamilies[kSensorIDCount] = {2, 1, 4, 2, 1, 1, 2, 3};
  return id >= 0 && id < kSensorIDCount ? kFamilies[id] : 0;
}

UnitDecoder DecoderOf(int32_t id) {
  static constexpr UnitDecoder kDecoders[kSensorIDCount] = {
      DecodeUnit_KA_IMX343_1x1HVC, DecodeUnit_RE_IMX353_2x1HHC, DecodeUnit_CV_VD56G0_1x1HV,
      DecodeUnit_LI_IMX403_1x1HVD, DecodeUnit_PA_IMX405_2x1HHC, DecodeUnit_RE_IMX353_2x1HHC_Q6,
      DecodeUnit_BU_IMX503_1x1HVD, DecodeUnit_GO_IMX714_2x1HVC,
  };
  return id >= 0 && id < kSensorIDCount ? kDecoders[id] : nullptr;
}

}  // namespace PDAF::unit_decoders

namespace PDAF {

using unit_decoders::Family1;
using unit_decoders::Family2;
using unit_decoders::Family3;

void DecodeUnit_KA_IMX343_1x1HVC(const SensorDescr* descr, const uint8_t* gain, size_t,
                                 const uint8_t* xtalk, size_t, SensorUnit* unit) {
  Family2(unit_decoders::kLayoutIMX343, descr, gain, xtalk, unit);
}
void DecodeUnit_LI_IMX403_1x1HVD(const SensorDescr* descr, const uint8_t* gain, size_t,
                                 const uint8_t* xtalk, size_t, SensorUnit* unit) {
  Family2(unit_decoders::kLayoutIMX503, descr, gain, xtalk, unit);
}
void DecodeUnit_BU_IMX503_1x1HVD(const SensorDescr* descr, const uint8_t* gain, size_t,
                                 const uint8_t* xtalk, size_t, SensorUnit* unit) {
  Family2(unit_decoders::kLayoutIMX503, descr, gain, xtalk, unit);
}
void DecodeUnit_RE_IMX353_2x1HHC(const SensorDescr* descr, const uint8_t* gain, size_t,
                                 const uint8_t* xtalk, size_t, SensorUnit* unit) {
  Family1(unit_decoders::kLayoutIMX353, descr, gain, xtalk, unit);
}
void DecodeUnit_RE_IMX353_2x1HHC_Q6(const SensorDescr* descr, const uint8_t* gain, size_t,
                                    const uint8_t* xtalk, size_t, SensorUnit* unit) {
  Family1(unit_decoders::kLayoutIMX353, descr, gain, xtalk, unit);
}
void DecodeUnit_PA_IMX405_2x1HHC(const SensorDescr* descr, const uint8_t* gain, size_t,
                                 const uint8_t* xtalk, size_t, SensorUnit* unit) {
  Family1(unit_decoders::kLayoutIMX405, descr, gain, xtalk, unit);
}
void DecodeUnit_GO_IMX714_2x1HVC(const SensorDescr* descr, const uint8_t* gain, size_t,
                                 const uint8_t* xtalk, size_t, SensorUnit* unit) {
  Family3(unit_decoders::kLayoutIMX714, descr, gain, xtalk, unit);
}
void DecodeUnit_CV_VD56G0_1x1HV(const SensorDescr* descr, const uint8_t* gain, size_t,
                                const uint8_t* xtalk, size_t, SensorUnit* unit) {
  unit_decoders::Family4(descr, gain, xtalk, unit);
}

}  // namespace PDAF
