// The sensor descriptors and the decoding of hand-packed calibration blocks of each family.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/filters/PDAF/tests/host_log.h"

namespace {

using PDAF::SensorDescr;
using PDAF::SensorUnit;

/// Packs values most significant bit first, as the module memory holds them.
class BitPacker {
 public:
  // Bit 0 is the top bit of byte 0, so a start of 60 means the fifth bit of byte 7. The vector is
  // held by reference and must outlive the packer.
  explicit BitPacker(std::vector<uint8_t>& bytes, size_t startBit = 0)
      : bytes_(bytes), bit_(startBit) {}
  // Only ORs ones in, so the target bits must be zero beforehand, and the vector must already be
  // long enough because nothing here grows it. Bits of `value` above `width` are dropped, which
  // lets a negative number be packed through its unsigned cast.
  void Put(uint32_t value, unsigned width) {
    for (unsigned i = width; i-- > 0;) {
      if ((value >> i) & 1) bytes_[bit_ / 8] |= static_cast<uint8_t>(0x80 >> (bit_ % 8));
      ++bit_;
    }
  }

 private:
  std::vector<uint8_t>& bytes_;
  size_t bit_;
};

/// Every lattice value of a map equals `value`.
template <size_t kRows, size_t kColumns>
bool All(const int16_t (&map)[kRows][kColumns], int16_t value) {
  // The array reference fixes both dimensions at compile time, so one helper serves the gain maps
  // and the smaller crosstalk maps.
  for (const auto& row : map) {
    for (const int16_t v : row) {
      if (v != value) return false;
    }
  }
  return true;
}

// A unit prefilled with 0x5A bytes, so each int16_t starts as 23130. A zero found after decoding
// was therefore written by Decode and is not left over from the start.
struct Unit {
  SensorUnit unit;
  Unit() { std::memset(&unit, 0x5A, sizeof unit); }
};

// Identifiers 0 to 7 are valid, and the neighbours on both sides, -1 and 8, give null.
TEST(PdafSensor, DescriptorsByIdentifierWithTheirTellingValues) {
  EXPECT_EQ(SensorDescr::Get(-1), nullptr);
  EXPECT_EQ(SensorDescr::Get(8), nullptr);
  struct Row {
    int32_t sizeX, sizeY, areas, gridCountX, gridCountY, ppc, kind;
    float f0, f2;
    int16_t calibrationH0, calibrationV0;
    int32_t focusMapWidth;
  };
  // The position in this table is the identifier, so the rows must stay in identifier order.
  const Row rows[8] = {
      {4224, 3024, 4, 524, 374, 2, 1, 0.3F, 3.4F, 227, 227, 0},
      {4224, 3024, 4, 528, 378, 2, 2, 0.55F, 6.3F, 193, 0, 0},
      {1104, 1315, 4, 68, 80, 10, 1, 0.0F, 0.0F, 0, 0, 0},
      {4224, 3176, 4, 524, 788, 2, 3, 0.3F, 4.9F, 435, 435, 4032},
      {4224, 3176, 2, 524, 394, 2, 2, 0.428F, 5.0F, 122, 0, 4032},
      {4224, 3024, 4, 528, 378, 2, 2, 0.55F, 5.5F, 193, 0, 0},
      {4224, 3176, 4, 524, 788, 2, 3, 0.3F, 4.9F, 435, 435, 4032},
      {4032, 3024, 4, 500, 374, 4, 4, 0.55F, 5.0F, 0, 0, 4032},
  };
  for (int32_t id = 0; id < 8; ++id) {
    const SensorDescr* d = SensorDescr::Get(id);
    // ASSERT rather than EXPECT: a null descriptor ends the test before the lines below
    // dereference it.
    ASSERT_NE(d, nullptr);
    const Row& r = rows[id];
    EXPECT_EQ(d->id, id);
    EXPECT_EQ(d->sizeX, r.sizeX) << id;
    EXPECT_EQ(d->sizeY, r.sizeY) << id;
    EXPECT_EQ(d->focusLayout.count, r.areas) << id;
    EXPECT_EQ(d->focusGrid.countX, r.gridCountX) << id;
    EXPECT_EQ(d->focusGrid.countY, r.gridCountY) << id;
    EXPECT_EQ(d->pixelsPerCell, r.ppc) << id;
    EXPECT_EQ(d->patternKind, r.kind) << id;
    // Exact comparison works because the expected values are float literals. A double literal such
    // as 0.3 would not equal its float counterpart.
    EXPECT_EQ(d->conversion[0], r.f0) << id;
    EXPECT_EQ(d->conversion[2], r.f2) << id;
    EXPECT_EQ(d->focusModel[PDAF::H0].calibrationDistance, r.calibrationH0) << id;
    EXPECT_EQ(d->focusModel[PDAF::V0].calibrationDistance, r.calibrationV0) << id;
    EXPECT_EQ(d->focusMapWidth, r.focusMapWidth) << id;
    EXPECT_EQ(d->focusMapMergeMethod, 1) << id;
    EXPECT_EQ(d->focusMapMaxWorkload, -1) << id;
  }
  EXPECT_EQ(SensorDescr::Get(2)->distanceModel[0].count, 0u);
  EXPECT_EQ(SensorDescr::Get(4)->distanceModel[1].count, 0u) << "only model 0";
  EXPECT_EQ(SensorDescr::Get(1)->distanceModel[2].points[0].gain, 312);
  EXPECT_EQ(SensorDescr::Get(4)->focusModel[PDAF::H0].oisX[0], 0);
  EXPECT_EQ(SensorDescr::Get(7)->focusModel[PDAF::H0].defocus[0], 0);
}

/// A family-2 gain block: first values of each pair from `first`, second from `second`, by node.
std::vector<uint8_t> Family2Gain(int32_t (*first)(int node), int32_t (*second)(int node)) {
  // Two halves of 288 bytes: 96 nodes of two 12-bit values are 2,304 bits. The first half feeds H0
  // and H1, the second V0 and V1, and both get the same values by node number.
  std::vector<uint8_t> block(576);
  for (int half = 0; half < 2; ++half) {
    BitPacker packer(block, 8 * 288 * half);
    for (int n = 0; n < 96; ++n) {
      packer.Put(static_cast<uint32_t>(first(n)), 12);
      packer.Put(static_cast<uint32_t>(second(n)), 12);
    }
  }
  return block;
}

// A ramp shows where each lattice value comes from, while flat inputs check that a whole map is
// filled. Crosstalk uses -16 and 15, the two ends of the signed five-bit range.
TEST(PdafSensor, Family2ResamplesTheNodesOntoTheLatticeAndUnpacksFiveBitCrosstalk) {
  // H0 rises by 100 a node column; H1 is flat.
  const std::vector<uint8_t> gain =
      Family2Gain([](int n) { return 100 * (n % 16); }, [](int) { return 2000; });
  std::vector<uint8_t> xtalk(120);
  BitPacker rightH1(xtalk, 0);
  for (int i = 0; i < 12; ++i) rightH1.Put(0b10000, 5);  // H1 RIGHT: -16.
  // Twelve five-bit values fill 60 bits, so LEFT follows RIGHT without padding and starts in the
  // middle of byte 7.
  BitPacker leftH1(xtalk, 8 * 7 + 4);
  for (int i = 0; i < 12; ++i) leftH1.Put(0b01111, 5);  // H1 LEFT: 15, from slot 4 of byte 7.
  Unit u;
  SensorUnit::Decode(SensorDescr::Get(PDAF::KA_IMX343_1x1HVC), gain.data(), gain.size(),
                     xtalk.data(), xtalk.size(), &u.unit);
  // Lattice x 264·c against H0 nodes 66 + 272·i.
  EXPECT_EQ(u.unit.gain[PDAF::H0][5][0], 0) << "before the first node";
  // Column 1 is at x = 264, 198 past node 0 at 66 and 74 short of node 1 at 338. 19800 / 272 is
  // 72.79, and the fraction is dropped.
  EXPECT_EQ(u.unit.gain[PDAF::H0][5][1], 72) << "(198·100 + 74·0) / 272";
  // Column 8 is at x = 2112, between node 7 at 1970 and node 8 at 2242, hence the weights 142 and
  // 130.
  EXPECT_EQ(u.unit.gain[PDAF::H0][5][8], 752) << "(142·800 + 130·700) / 272";
  // Column 16 is at x = 4224 and the last node at 4146. The edge value is held, not extrapolated.
  EXPECT_EQ(u.unit.gain[PDAF::H0][5][16], 1500) << "beyond the last node";
  EXPECT_TRUE(All(u.unit.gain[PDAF::H1], 2000));
  // The V nodes are six a row, so the last one of the first row is node 5, and its ramp value is
  // 100 · 5.
  EXPECT_EQ(u.unit.gain[PDAF::V0][0][16], 500) << "node 5 of six a row on the V nodes";
  EXPECT_TRUE(All(u.unit.gain[PDAF::V1], 2000));
  EXPECT_TRUE(All(u.unit.xtalk[PDAF::H1][PDAF::RIGHT], -16));
  EXPECT_TRUE(All(u.unit.xtalk[PDAF::H1][PDAF::LEFT], 15));
  EXPECT_TRUE(All(u.unit.xtalk[PDAF::H0][PDAF::RIGHT], 0));
  EXPECT_TRUE(All(u.unit.scratch, 0)) << "the decoders' working area is cleared";
}

TEST(PdafSensor, Family1CalibratesOnlyTheHorizontalPhases) {
  std::vector<uint8_t> gain(312), xtalk(384);
  BitPacker packer(gain);
  // 192 values of 13 bits are 2,496 bits, which fill the 312 bytes exactly.
  for (int v = 0; v < 24 * 8; ++v) packer.Put(v % 2 == 0 ? 500 : 300, 13);  // Even H1, odd H0.
  // Crosstalk is a signed byte here: 0xFB reads as -5. The other 336 bytes stay zero, so H0 LEFT
  // must come out as 0.
  std::memset(xtalk.data(), 0xFB, 48);                                      // H0 RIGHT: -5.
  Unit u;
  SensorUnit::Decode(SensorDescr::Get(PDAF::PA_IMX405_2x1HHC), gain.data(), gain.size(),
                     xtalk.data(), xtalk.size(), &u.unit);
  EXPECT_TRUE(All(u.unit.gain[PDAF::H0], 300));
  EXPECT_TRUE(All(u.unit.gain[PDAF::H1], 500));
  EXPECT_TRUE(All(u.unit.gain[PDAF::V0], 0));
  EXPECT_TRUE(All(u.unit.gain[PDAF::V1], 0));
  EXPECT_TRUE(All(u.unit.xtalk[PDAF::H0][PDAF::RIGHT], -5));
  EXPECT_TRUE(All(u.unit.xtalk[PDAF::H0][PDAF::LEFT], 0));
  // The vertical phases have to be written as zeros in all four directions, since the unit started
  // out as 0x5A bytes.
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(All(u.unit.xtalk[PDAF::V0][d], 0));
    EXPECT_TRUE(All(u.unit.xtalk[PDAF::V1][d], 0));
  }
}

TEST(PdafSensor, Family3StoresEachPhaseInReverseNodeOrder) {
  std::vector<uint8_t> gain(624), xtalk(768);
  BitPacker packer(gain);
  // Values rise along the stream: H0's m-th value is m.
  for (int m = 0; m < 96; ++m) {
    // Each pair carries H0 first and a zero second. The 96 pairs take 312 bytes, half of the
    // block, and the rest stays zero.
    packer.Put(static_cast<uint32_t>(m), 13);
    packer.Put(0, 13);
  }
  // The reversal applies to crosstalk as well: byte 47 ends the first 48-byte run, yet its value
  // is expected at [0][0].
  xtalk[47] = 9;  // The last byte of H1 LEFT holds its first grid value.
  Unit u;
  SensorUnit::Decode(SensorDescr::Get(PDAF::GO_IMX714_2x1HVC), gain.data(), gain.size(),
                     xtalk.data(), xtalk.size(), &u.unit);
  EXPECT_EQ(u.unit.gain[PDAF::H0][0][0], 95) << "the first node holds the last value";
  // The opposite corner holds the value that came first in the stream, m = 0.
  EXPECT_EQ(u.unit.gain[PDAF::H0][16][16], 0);
  EXPECT_GT(u.unit.gain[PDAF::H0][8][4], u.unit.gain[PDAF::H0][8][12]) << "falls along x";
  EXPECT_EQ(u.unit.xtalk[PDAF::H1][PDAF::LEFT][0][0], 9);
}

// The gain block is all zeros, so the gains checked here come from the base bytes in the crosstalk
// block alone.
TEST(PdafSensor, Family4SharesItsMapsAndLeavesFourDirectionsEmpty) {
  std::vector<uint8_t> gain(384), xtalk(72);
  for (int p = 0; p < 4; ++p) xtalk[64 + p] = 50;  // Gain base 50: (5000·8192 + 3200) / 6400.
  std::memset(xtalk.data() + 24, 0x11, 8);         // H0 BELOW: sixteen 1s,
  xtalk[69] = 0x02;                                // exponent 2 in the low nibble.
  std::memset(xtalk.data() + 32, 0xFF, 8);         // H0 ABOVE: sixteen -1s, exponent 0.
  Unit u;
  SensorUnit::Decode(SensorDescr::Get(PDAF::CV_VD56G0_1x1HV), gain.data(), gain.size(),
                     xtalk.data(), xtalk.size(), &u.unit);
  // The base works out as 40963200 / 6400 = 6400 after truncation, and the rounded shift by three
  // makes it 800.
  EXPECT_TRUE(All(u.unit.gain[PDAF::V1], (6400 + 4) >> 3));
  // 5 · 8192 + 200 is 41160, and dividing by 400 gives 102. The rounded shift below then leaves
  // (102 + 4) >> 3 = 13.
  const int16_t below = ((1 + 2 * 2) * 8192 + 200) / 400;  // 102.
  EXPECT_TRUE(All(u.unit.xtalk[PDAF::H0][PDAF::BELOW], static_cast<int16_t>((below + 4) >> 3)));
  // Division truncates toward zero but the shift rounds down: -7992 / 400 is -19, and (-19 + 4) >>
  // 3 is -2. Replacing the shift by a division by 8 would give -1.
  EXPECT_TRUE(All(u.unit.xtalk[PDAF::H0][PDAF::ABOVE],
                  static_cast<int16_t>((((-1) * 8192 + 200) / 400 + 4) >> 3)));
  // These three maps must match H0 BELOW byte for byte. That map is 13 throughout, so the match is
  // not one between empty maps.
  for (const auto [phase, direction] :
       {std::pair{PDAF::H1, PDAF::ABOVE}, {PDAF::V0, PDAF::BELOW}, {PDAF::V1, PDAF::ABOVE}}) {
    EXPECT_EQ(std::memcmp(u.unit.xtalk[phase][direction], u.unit.xtalk[PDAF::H0][PDAF::BELOW],
                          sizeof(u.unit.xtalk[0][0])),
              0);
  }
  for (const auto [phase, direction] : {std::pair{PDAF::H0, PDAF::LEFT},
                                        {PDAF::H1, PDAF::RIGHT},
                                        {PDAF::V0, PDAF::LEFT},
                                        {PDAF::V1, PDAF::RIGHT}}) {
    EXPECT_TRUE(All(u.unit.xtalk[phase][direction], 0));
  }
}

// Each length is tried one byte short on its own, then both are zero. A refused block must still
// leave zeros in the unit, not its previous contents.
TEST(PdafSensor, AShortBlockLeavesTheModuleUncalibrated) {
  const std::vector<uint8_t> gain = Family2Gain([](int) { return 900; }, [](int) { return 900; });
  const std::vector<uint8_t> xtalk(120, 0x21);
  const SensorDescr* descr = SensorDescr::Get(PDAF::LI_IMX403_1x1HVD);
  struct Case {
    size_t gainLength, xtalkLength;
    bool decoded;
  };
  for (const Case c :
       {Case{576, 120, true}, Case{575, 120, false}, Case{576, 119, false}, Case{0, 0, false}}) {
    // Cleared for each case, so that the count of one below covers this Decode call alone.
    pdaf_test::ClearLog();
    Unit u;
    // The pointers always lead to full-length buffers and only the stated lengths shrink. A
    // decoder that ignored the lengths would produce 900 and fail the check.
    SensorUnit::Decode(descr, gain.data(), c.gainLength, xtalk.data(), c.xtalkLength, &u.unit);
    EXPECT_EQ(All(u.unit.gain[PDAF::H0], 900), c.decoded) << c.gainLength << " " << c.xtalkLength;
    if (!c.decoded) {
      EXPECT_TRUE(All(u.unit.gain[PDAF::H0], 0));
      EXPECT_TRUE(All(u.unit.xtalk[PDAF::V0][PDAF::BELOW], 0));
      // One message is expected even when both blocks are too short.
      EXPECT_EQ(pdaf_test::LinesWith("focus-pixel calibration too short"), 1);
    }
  }
}

TEST(PdafSensor, NormalisedRectangles) {
  // The window starts at (100, 50) and is 4000 by 3000. With a range of 1000, one unit is 4 pixels
  // across and 3 down.
  const PDAF::Sensor sensor{nullptr, nullptr, 100, 50, 4000, 3000, 1, 1, 1};
  const PDAF::Rect full = sensor.normalizedConfigToAbsoluteSensor({0, 0, 1000, 1000}, 1000);
  EXPECT_EQ(full.x, 100);
  EXPECT_EQ(full.y, 50);
  EXPECT_EQ(full.w, 4000);
  EXPECT_EQ(full.h, 3000);
  const PDAF::Rect middle = sensor.normalizedConfigToAbsoluteSensor({250, 500, 500, 250}, 1000);
  // 100 + 250 · 4 = 1100 and, below, 50 + 500 · 3 = 1550. The window's origin is added to the
  // position but not to the size.
  EXPECT_EQ(middle.x, 1100);
  EXPECT_EQ(middle.y, 1550);
  EXPECT_EQ(middle.w, 2000);
  EXPECT_EQ(middle.h, 750);
  const PDAF::Rect outside = sensor.normalizedConfigToAbsoluteSensor({1200, 0, 100, 100}, 1000);
  // 100 + 1200 · 4 = 4900 lies beyond the right edge at 4100. Being outside in x alone empties the
  // height too.
  EXPECT_EQ(outside.x, 4900);
  EXPECT_EQ(outside.y, 50);
  EXPECT_EQ(outside.w, 0);
  EXPECT_EQ(outside.h, 0);
  // A host's rectangle far outside the normalised range: no 32-bit product overflows, the
  // rectangle is empty at its clipped corner, and a huge width is limited to the window.
  const PDAF::Rect far = sensor.normalizedConfigToAbsoluteSensor({2'000'000, 0, 1000, 1000}, 1000);
  // The product 2,000,000 · 4000 is 8,000,000,000, more than 32 bits hold, although the quotient
  // fits.
  EXPECT_EQ(far.x, 100 + 8'000'000);
  EXPECT_EQ(far.w, 0);
  EXPECT_EQ(far.h, 0);
  const PDAF::Rect wide =
      sensor.normalizedConfigToAbsoluteSensor({0, 0, 2'000'000'000, 1000}, 1000);
  EXPECT_EQ(wide.x, 100);
  EXPECT_EQ(wide.w, 4000);
  EXPECT_EQ(wide.h, 3000);
}

TEST(PdafSensor, DescriptorAndUnitPrints) {
  pdaf_test::ClearLog();
  SensorDescr::Get(PDAF::PA_IMX405_2x1HHC)->log(2);
  const std::string& log = pdaf_test::Log();
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // log begins with these two lines.
  EXPECT_EQ(log.rfind("CH2 SENSORDESCR id: PA_IMX405_2x1HHC\nCH2 SENSORDESCR sizeX:  4224\n", 0),
            0u);
  EXPECT_NE(log.find("CH2 SENSORDESCR 01: [H1] @ (  19,   15),  524 x  394, [ 8,  8]\n"),
            std::string::npos);
  EXPECT_NE(log.find("CH2 SENSORDESCR focusGrid: (  18,   14),  524 x  394, [ 8,  8]\n"),
            std::string::npos);
  EXPECT_EQ(pdaf_test::LinesWith("focusModel.ois"), 8);
  EXPECT_EQ(pdaf_test::LinesWith("SENSORDESCR --:"), 8 * 17);
  EXPECT_NE(log.find("CH2 SENSORDESCR 16:      +0     +0"), std::string::npos);

  pdaf_test::ClearLog();
  SensorUnit unit{};
  // The unit is zero apart from this value and the next, so each can be found by its row and
  // column in the print.
  unit.gain[PDAF::V1][3][16] = 1023;
  unit.xtalk[PDAF::H1][PDAF::BELOW][8][0] = -7;
  unit.log(0);
  // Each of the 4 gain maps prints a title and 17 rows, each of the 16 crosstalk maps a title and
  // 9 rows: 232 lines.
  EXPECT_EQ(pdaf_test::LinesWith("CH0 SENSORUNIT  "), 4 * 18 + 16 * 10);
  EXPECT_NE(pdaf_test::Log().find("CH0 SENSORUNIT  nvm.gain[V1]:\n"), std::string::npos);
  // Gains are printed five characters wide, so 1023 in column 16 follows sixteen padded zeros.
  std::string row = "CH0 SENSORUNIT  03:";
  for (int i = 0; i < 16; ++i) row += "    0";
  EXPECT_NE(pdaf_test::Log().find(row + " 1023\n"), std::string::npos);
  EXPECT_NE(pdaf_test::Log().find("CH0 SENSORUNIT  nvm.xtalk[H1][BELOW]:\n"), std::string::npos);
  EXPECT_NE(pdaf_test::Log().find("CH0 SENSORUNIT  08:   -7   +0"), std::string::npos);
}

}  // namespace
