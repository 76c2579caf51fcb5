// The front end's DMA channels against register bank 0 of the model: each field lands in its
// word and bits, and the bits that no field names keep their value. Then the lens-shading grid
// read, worked out by hand from the fixed-point positions.
#include <cstdint>
#include <string>

#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

constexpr uint64_t kOutputChannel = 0x906B4, kInputChannel = 0x900E8;

class FrontEndDma : public drv_test::DriverScenario {
 protected:
  rig::Storage& bank0() { return camera.banks().bank(0); }
  uint32_t Out(unsigned word) { return bank0().Peek32(kOutputChannel + 4 * word); }
  uint32_t In(unsigned word) { return bank0().Peek32(kInputChannel + 4 * word); }
};

TEST_F(FrontEndDma, ADestinationChannelsFieldsKeepTheBitsAroundThem) {
  Boot();
  for (unsigned word = 0; word < 23; ++word) bank0().Poke32(kOutputChannel + 4 * word, ~0u);
  bank0().Poke32(kOutputChannel, 0);
  bank0().Poke32(kOutputChannel + 4 * 13, 0);
  EXPECT_EQ(Step("dmadst"), 0x0FFF'FFFFu) << "the tile offset read back";
  EXPECT_EQ(Out(0), 1u) << "compression enables the channel";
  EXPECT_EQ(Out(13), 1u);
  EXPECT_EQ(Out(8), 0xC438'C780u) << "1920 x 1080";
  EXPECT_EQ(Out(4), 0xFFF6'02FFu) << "RAW12, packed, compander without expander";
  EXPECT_EQ(Out(7), 0xE021'E011u) << "start 17, 33";
  EXPECT_EQ(Out(5), 0x8765'433Fu) << "address taken down to 64 bytes";
  EXPECT_EQ(Out(6), 0xFFFF'007Fu) << "stride 100 as 64";
  EXPECT_EQ(Out(9), 0xFFE3'ABCDu) << "offset 0xABCD, scale 3, no flag";
  EXPECT_EQ(Out(11), 0xE006'E005u);
  EXPECT_EQ(Out(12), 0xC0C8'C064u);
  EXPECT_EQ(Out(15), 0x1000'127Fu) << "header at 0x10001234, to 128 bytes";
  EXPECT_EQ(Out(17), 0x1000'127Fu);
  EXPECT_EQ(Out(16), 0x1001'127Fu) << "payload 64 KiB after the header";
  EXPECT_EQ(Out(21), 0xF000'0000u);
  EXPECT_EQ(Out(14), 0xC000'0103u) << "tile offset 0x103 in bits 2-29";
  EXPECT_NE(log().find(" SIFDMAOut: Width: (1920), Height: (1080), Size: (4147200), Format: "
                       "RAW12 PACKED, Nblks (2047). "),
            std::string::npos)
      << log();
  EXPECT_EQ(Step("dmaregn"), 5u | 6u << 16 | 100ull << 32 | 200ull << 48);
}

TEST_F(FrontEndDma, ASourceChannelsFieldsSitOneWordEarlier) {
  Boot();
  for (unsigned word = 0; word < 9; ++word) bank0().Poke32(kInputChannel + 4 * word, 0);
  Step("dmasrc");
  EXPECT_EQ(In(0), 1u);
  EXPECT_EQ(In(3), 0x0009'0100u) << "RAW10, unpacked; CompandSet(false, true) over mode 1";
  EXPECT_EQ(In(4), 0x2000'0040u);
  EXPECT_EQ(In(5), 0x100u);
  EXPECT_EQ(In(6), 0x0008'0007u);
  EXPECT_EQ(In(7), 0x00F0'0140u) << "320 x 240";
  EXPECT_EQ(In(8), 0x0012'0005u);
  const std::string line =
      " SIFDMAIn: Width: (0320), Height: (0240), Size: (153600), Format: RAW10 UNPACKED, Nblks "
      "(0). ";
  const size_t first = log().find(line);
  ASSERT_NE(first, std::string::npos) << log();
  EXPECT_EQ(log().find(line, first + 1), std::string::npos) << "nothing while disabled";

  struct Case {
    uint32_t format, pack, mode, word3;
  };
  const Case cases[] = {
      {0, 0, 3, 0x0008'0000u},  // mode 3 keeps both compander bits
      {1, 0, 1, 0x000C'0100u},  // RAW10 with the expander
      {4, 0, 0, 0x0008'0400u},  // off keeps the expander bit
      {2, 1, 1, 0x0005'0200u},  // another format without it
      {8, 0, 2, 0x0004'0800u},
  };
  for (const Case& c : cases) {
    Step("dmasfmt", c.format, c.pack, c.mode);
    EXPECT_EQ(In(3), c.word3) << c.format << " " << c.mode;
  }
}

TEST_F(FrontEndDma, TheShadingGridReadCoversTheRegionAndOneCellEachSide) {
  Boot();
  struct Case {
    uint64_t step, placement, end;
    uint16_t countX, countY, firstX, firstY;
  };
  constexpr uint64_t kStep64 = uint64_t{1} << 26;  // interval 63
  constexpr auto Placement = [](uint64_t spacing, uint64_t offset, uint64_t start) {
    return spacing | offset << 16 | start << 32;
  };
  const Case cases[] = {
      // Spacing 0: from cell 0 (even) to cell 1 (odd).
      {kStep64, Placement(0, 0, 0), 64 | 64ull << 32, 4, 4, 0, 0},
      // The region starts in cell 3 and ends in cell 15 (x) or 31 (y, to 2000): the spacing of 2
      // widens the start down to cell 2 and the end up to 15 or 31.
      {kStep64, Placement(2, 1, 200), 1000 | 2000ull << 32, 16, 32, 2, 2},
      // A half-cell spacing below cell 0 wraps, leaving the even cell first.
      {kStep64, Placement(1, 0, 0), 128 | 128ull << 32, 4, 4, 0, 0},
  };
  for (const Case& c : cases) {
    const uint64_t result = Step("lscread", c.step, c.placement, c.end);
    EXPECT_EQ(result & 0xFFFF, c.countX) << c.placement;
    EXPECT_EQ(result >> 16 & 0xFFFF, c.countY) << c.placement;
    EXPECT_EQ(result >> 32 & 0xFFFF, c.firstX) << c.placement;
    EXPECT_EQ(result >> 48, c.firstY) << c.placement;
  }
}

}  // namespace
