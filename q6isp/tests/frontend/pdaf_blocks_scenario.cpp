// The focus code's block settings for the IMX343 (full window, unbinned, a flat module) reach the
// AFE processing unit's registers as the register map places them: the unit's input and crop, the
// phase-detect pixel block (not bypassed, its first area, lattice step), the gain-offset-clip
// block, and the AFE block's crosstalk lattice, extraction windows and extraction switches.
// Expected words are worked out by hand from the descriptor and the register map.
#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/frontend/frontend_ops.h"

namespace {

using frontend_test::PdafBlocksOp;

constexpr uint32_t kUnit = 0x38000, kPdp = kUnit + 0x4C, kGoc = kUnit + 0x140, kAfe = kUnit + 0x1C8;

class PdafBlocks : public drv_test::DriverScenario {
 protected:
  uint64_t Op(PdafBlocksOp op, uint64_t argument = 0) {
    return Step("pdafblocks", static_cast<uint64_t>(op), argument);
  }
  uint32_t Word(uint32_t offset) { return camera.banks().bank(0).Peek32(offset); }
  uint32_t PdpWord(uint32_t word) { return Word(kPdp + 4 * word); }
  uint32_t AfeWord(uint32_t word) { return Word(kAfe + 4 * word); }
};

TEST_F(PdafBlocks, TheOfflineSetUpReachesTheUnit) {
  Boot();
  // Four areas of 160 x 240 (H) and 320 x 120 (V) sites inside the extraction window, 8 bytes each.
  EXPECT_EQ(Op(PdafBlocksOp::kOffline), 4u * 38400 * 8);
  EXPECT_EQ(Word(kUnit + 4), 4224u | 3024u << 16) << "input size: values A and B";
  EXPECT_EQ(Word(kUnit + 4 * 12), 4224u | 3024u << 16) << "output size";
  EXPECT_EQ(Word(kUnit + 4 * 14), 4224u) << "crop x1: value E";
  EXPECT_EQ(Word(kUnit + 4 * 16), 3024u) << "crop y1: value F";
  EXPECT_EQ(PdpWord(0) & 0xD, 0x4u) << "the PDP block on, unbinned";
  EXPECT_EQ(PdpWord(9), 1u | 16u << 4 | 8u << 16) << "H0: slot 0, steps 16 and 8";
  EXPECT_EQ(PdpWord(25), 18u | 19u << 16);
  EXPECT_EQ(PdpWord(41), 262u | 374u << 16);
  EXPECT_EQ(PdpWord(12), 1u | 3u << 1 | 8u << 4 | 16u << 16) << "V1 in slot 3";
  EXPECT_EQ(PdpWord(57), (1u << 27) / 264) << "lattice step: ceil(4224 / 16) cells";
  EXPECT_EQ(Word(kGoc) & 1, 0u) << "gain, offset and clip on";
  EXPECT_EQ(Word(kGoc + 16), 4224u | 3024u << 16) << "region end: E and F";
  EXPECT_EQ(AfeWord(3), 10u) << "crosstalk lattice control";
  EXPECT_EQ(AfeWord(105), (1u << 26) / 528);
  EXPECT_EQ(AfeWord(106), (1u << 26) / 378);
  // Margins 20 and 18, snapped to the focus grid, centred to 2560 x 1920, x aligned to 8.
  EXPECT_EQ(AfeWord(114), 832u | 546u << 16);
  EXPECT_EQ(AfeWord(115), 3392u | 2466u << 16);
  EXPECT_EQ(AfeWord(0) >> 22 & 3, 3u) << "horizontal and vertical extraction";
}

TEST_F(PdafBlocks, ThePhaseDetectDriverBuildsItsOwnSetting) {
  Boot();
  // The input's bypass flag is 1 for a working block, as the statistics filter passes it.
  Op(PdafBlocksOp::kPhaseDetect, 1);
  EXPECT_EQ(PdpWord(0) & 0xD, 0x4u);
  EXPECT_EQ(PdpWord(1), 0x1FFC0u) << "minus the black level 64";
  EXPECT_EQ(PdpWord(2), 64u);
  EXPECT_EQ(PdpWord(4) & 0xFFFF, 0xFFFFu);
  EXPECT_EQ(PdpWord(26), 26u | 19u << 16) << "H1's origin";
  EXPECT_EQ(PdpWord(13), 0u) << "four areas, the rest empty";
  Op(PdafBlocksOp::kPhaseDetect, 0);
  EXPECT_EQ(PdpWord(0) & 0xD, 0x5u) << "a flag of 0 bypasses the block";
}

}  // namespace
