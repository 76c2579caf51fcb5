// The sensor interfaces with their front-end processors against the board's register banks, and
// the configuration driver's sensor-interface words: which blocks each interface reaches in which
// bank, the fields it writes (worked out here by hand from the register map) and the input
// that a sensor interface gives the statistics destinations.
#include <fstream>
#include <regex>
#include <string>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/frontend/frontend_ops.h"
#include "vrn/bsp/wire/memory_map.h"

namespace {

using frontend_test::SifOp;

// Offset of interface n's registers within a bank, the blocks being 0x88 bytes apart: Sif(2) is
// 0xC110.
constexpr uint32_t Sif(unsigned n) { return 0xC000 + 0x88 * n; }
constexpr uint32_t Fep(unsigned f) { return 0x10000 + 0x4000 * f; }

// Finds the number, counted from 1, of the first driver source line that contains the text, or 0
// when the file can't be read or has no such line. The log check takes its line number from here,
// so edits that move the message don't break the test.
unsigned SourceLineOf(const std::string& text) {
  std::ifstream source(DRV_SOURCE_ROOT "/q6isp/drivers/FE/Q8/CSensorInterfaceQ8.cpp");
  std::string line;
  for (unsigned number = 1; std::getline(source, line); ++number) {
    if (line.find(text) != std::string::npos) return number;
  }
  return 0;
}

// Op runs one "sifop" step on interface n, which a "sifmake" step must have created first. Word
// and Poke then reach the simulated registers of a chosen bank directly, without the driver.
class SensorInterface : public drv_test::DriverScenario {
 protected:
  uint64_t Op(SifOp op, uint64_t n, uint64_t arg = 0) {
    return Step("sifop", static_cast<uint64_t>(op), n, arg);
  }
  uint32_t Word(unsigned bank, uint32_t offset) { return camera.banks().bank(bank).Peek32(offset); }
  void Poke(unsigned bank, uint32_t offset, uint32_t value) {
    camera.banks().bank(bank).Poke32(offset, value);
  }
  uint32_t HostWord(uint64_t address) {
    // Callers pass the absolute address, while Peek32 here takes an offset from the start of the
    // host interface.
    return camera.processor().host_interface().Peek32(address - bsp::wire::kHostInterfaceBase);
  }
};

TEST_F(SensorInterface, AnInterfaceWorksOnItsBlocksInTheOrderOfItsBases) {
  Boot();
  EXPECT_EQ(Step("sifmake", 2, 0), 2u);
  EXPECT_EQ(Op(SifOp::kInputDmaEnable, 2), 1u);
  // Bit 0 of the input DMA's word shows that it is enabled. The words are 0x48 bytes apart, so
  // interface 2 has its word at 0x90178.
  EXPECT_EQ(Word(0, 0x900E8 + 2 * 0x48) & 1, 1u);
  // With bank 1 first, the same interface and its channel work on bank 1.
  EXPECT_EQ(Step("sifmake", 3, 1), 3u);
  Op(SifOp::kInputDmaEnable, 3);
  EXPECT_EQ(Word(1, 0x900E8 + 3 * 0x48) & 1, 1u);
  EXPECT_EQ(Word(0, 0x900E8 + 3 * 0x48) & 1, 0u);
  EXPECT_EQ(Op(SifOp::kAttach, 3, 3), 1u);
  Op(SifOp::kCrop, 3);
  EXPECT_EQ(Word(1, Fep(3) + 8), 10u | 20u << 16);
  // Bank 0 stays untouched because dual-bank writing has not been turned on for this interface.
  EXPECT_EQ(Word(0, Fep(3) + 8), 0u);

  // A base that is no interface's: printed, and no channels.
  EXPECT_EQ(Step("sifmake", 5, 0), 0xFFFF'FFFFu);
  EXPECT_NE(log().find("invalid sensor interface baseAddr\n"), std::string::npos);
  // The step answers 0 because this interface has no input DMA object to enable.
  EXPECT_EQ(Op(SifOp::kInputDmaEnable, 5), 0u);
}

TEST_F(SensorInterface, TheFrontEndProcessorGetsItsFieldsInOneOrBothBanks) {
  Boot();
  Step("sifmake", 1, 0);
  EXPECT_EQ(Op(SifOp::kAttach, 1, 1), 1u);
  Op(SifOp::kCrop, 1);
  EXPECT_EQ(Word(0, Fep(1) + 8), 10u | 20u << 16);
  EXPECT_EQ(Word(0, Fep(1) + 12), 300u | 200u << 16);
  EXPECT_EQ(Word(1, Fep(1) + 12), 0u) << "dual-bank writing is off";
  Op(SifOp::kDualBank, 1, 1);
  Op(SifOp::kCrop, 1);
  EXPECT_EQ(Word(1, Fep(1) + 12), 300u | 200u << 16);
  Op(SifOp::kEnable, 1);
  // Mask 0x11 looks at bits 0 and 4: Enable(true, false) has to set the first and leave the second
  // clear.
  EXPECT_EQ(Word(0, Sif(1)) & 0x11, 0x01u);
  EXPECT_EQ(Word(0, Fep(1)) >> 6 & 1, 1u);
  EXPECT_EQ(Word(1, Fep(1)) >> 6 & 1, 1u);
  Op(SifOp::kBin, 1);
  EXPECT_EQ(Word(0, Fep(1)) & 0x1D, 0x0Cu) << "binning bits set, bits 0 and 4 clear";
  EXPECT_EQ(Word(0, Fep(1) + 4 * 54), 960u | 540u << 16);

  // The thumbnail clears bit 0 in both banks whatever the dual-bank flag.
  Op(SifOp::kDualBank, 1, 0);
  // Bit 0 is set by hand in both banks first, since a bit that was already clear would prove
  // nothing about the thumbnail set-up.
  Poke(0, Fep(1), Word(0, Fep(1)) | 1);
  Poke(1, Fep(1), Word(1, Fep(1)) | 1);
  // 0x900 sets bits 8 and 11 beforehand, so the check below sees them being cleared as well as
  // bits 9 and 10 being set.
  Poke(0, Fep(1) + 4 * 62, 0x900);
  Op(SifOp::kThumb, 1);
  EXPECT_EQ(Word(0, Fep(1)) & 1, 0u);
  EXPECT_EQ(Word(1, Fep(1)) & 1, 0u);
  EXPECT_EQ(Word(0, Fep(1) + 4 * 62) & 0xF03, 0x603u) << "bits 9 and 10 set, 8 and 11 clear";
  EXPECT_EQ(Word(0, Fep(1) + 4 * 63), 640u | 480u << 16);
  EXPECT_EQ(Word(0, Fep(1) + 4 * 64), 320u | 240u << 16);
  EXPECT_EQ(Word(0, Fep(1) + 4 * 65), 3u | 0x81u << 16);
  // Twice 3 is 6. Twice 0x81 is 0x102, of which 0x02 is left in the upper half.
  EXPECT_EQ(Word(0, Fep(1) + 4 * 67), 6u | 0x02u << 16) << "twice the scale, bits 0 and 16 clear";
  Op(SifOp::kThumbDmaEnable, 1);
  EXPECT_EQ(Word(0, 0x90680 + 0xE0) & 1, 1u);

  Op(SifOp::kPdm, 1);
  // With all ones as input, the words read back show which bits the driver lets through: here all
  // but bit 3 and bits 29 to 31, then 13 bits in each half of word 35 and 11 bits in each half of
  // word 51.
  EXPECT_EQ(Word(0, Fep(1) + 4 * 4), 0x1FFF'FFF7u);
  EXPECT_EQ(Word(0, Fep(1) + 4 * 35), 0x1FFF'1FFFu);
  EXPECT_EQ(Word(0, Fep(1) + 4 * 51), 0x07FF'07FFu);
  Op(SifOp::kPreClip, 1);
  // Words 71 and 75 hold the fourth low and the fourth high. The parameter 0x3FFFF is cut to its
  // low 14 bits, 0x3FFF.
  EXPECT_EQ(Word(0, Fep(1) + 4 * 71), 4u);
  EXPECT_EQ(Word(0, Fep(1) + 4 * 75), 0xFFF4u);
  EXPECT_EQ(Word(0, Fep(1) + 4 * 76), 0x3FFFu);

  // The step returns whether a thumbnail channel exists, so 0 means that detaching removed it.
  EXPECT_EQ(Op(SifOp::kDetach, 1), 0u);
}

TEST_F(SensorInterface, AChannelWithoutAFrontEndProcessorIsLogged) {
  Boot();
  Step("sifmake", 4, 0);
  // The fixed assignment has processors for interfaces 0 to 3 only, so interface 4 gets none and
  // the driver logs the id as -1.
  EXPECT_EQ(Op(SifOp::kAttach, 4, 4), 1u) << "the thumbnail channel exists, without registers";
  const unsigned line = SourceLineOf("Invalid fepId");
  ASSERT_NE(line, 0u);
  EXPECT_NE(log().find("ERR: q6isp/drivers/FE/Q8/CSensorInterfaceQ8, " + std::to_string(line) +
                       ": Invalid fepId -1 "),
            std::string::npos)
      << log();
  Op(SifOp::kCrop, 4);  // writes nothing, and reaches no register
}

TEST_F(SensorInterface, InterfaceWordsInputBandwidthAndTimeCode) {
  Boot();
  Step("sifmake", 0, 0);
  // Sets channel 2's link kind to 1. InputSet(0, 2) must then select input 2, and the same call
  // after the kind goes back to 0 must select input 0.
  Step("sifconn", 2, 1);
  Op(SifOp::kInput0, 0, 2);
  EXPECT_EQ(Word(0, Sif(0) + 8) & 3, 2u) << "link kind 1 takes input 2";
  Step("sifconn", 2, 0);
  Op(SifOp::kInput0, 0, 2);
  EXPECT_EQ(Word(0, Sif(0) + 8) & 3, 0u);
  Op(SifOp::kInput5, 0, 2);
  EXPECT_EQ(Word(0, Sif(0) + 8) & 3, 1u);
  Op(SifOp::kBandwidth, 0);
  EXPECT_EQ(Word(0, Sif(0) + 4 * 12), 2u | 3u << 8);
  // The upper half of the result is the size word, with width in the low 16 bits and height above
  // it. The lower half carries the pixel format 5 from bit 8 up.
  EXPECT_EQ(Op(SifOp::kConfig, 0), uint64_t{1920u | 1080u << 16} << 32 | 5u << 8);
  // The time code is latched in the simulated configuration block, low word at 0xFC and high word
  // at 0x100. The check against 0 makes sure the comparison with the driver's value is not just
  // zero against zero.
  camera.configuration().LatchSifTimeCode(0);
  const uint64_t latched =
      uint64_t{camera.configuration().Peek32(0x100)} << 32 | camera.configuration().Peek32(0xFC);
  EXPECT_NE(latched, 0u);
  EXPECT_EQ(Op(SifOp::kTimeCode, 0), latched);
}

TEST_F(SensorInterface, TheConfigurationDriversInterfaceWords) {
  Boot();
  Step("cfgsif", 0, 2, 0x1122'3344'5566'7788);
  // The 64-bit value is split over two words, the low half at the lower address.
  EXPECT_EQ(Word(0, Sif(2) + 0x0C), 0x5566'7788u);
  EXPECT_EQ(Word(0, Sif(2) + 0x10), 0x1122'3344u);
  Step("cfgsif", 1, 1, 3);
  // 0x100000 / 3 is 0x55555, and the field keeps 0x5555. A factor of 0, tried next, has to give a
  // word of 0.
  EXPECT_EQ(Word(0, Sif(1) + 0x18), 0x5555u) << "0x100000 / 3, low 16 bits";
  Step("cfgsif", 1, 1, 0);
  EXPECT_EQ(Word(0, Sif(1) + 0x18), 0u);
  Step("cfgsif", 2);
  // 200 is 0xC8, but the word holds 72, or 0x48: bit 7 does not reach it. Bit 15 follows the first
  // flag and bit 31 the second, which is false here and true in the next call.
  EXPECT_EQ(HostWord(0x2'2BAE'5400), 72u | 1u << 15 | 5u << 16);
  Step("cfgsif", 3);
  EXPECT_EQ(HostWord(0x2'2BAE'5500), 1u | 127u << 16 | 1u << 31);
}

TEST_F(SensorInterface, ASensorInterfaceFeedsTheStatisticsFromItsFrontEndProcessor) {
  Boot();
  Step("cfgdconf", 2, 546, 0);
  EXPECT_EQ(camera.configuration().Peek32(0x4E4), 2u + 9) << "front-end processor 2";
  Step("cfgdconf", 1, 547, 0);
  EXPECT_EQ(camera.configuration().Peek32(0x4EC), 1u + 9);
  Step("cfgdconf", 4, 546, 0);
  // Interface 4 has no processor, so the index is all ones. Adding 9 wraps round to 8, which fits
  // the 6-bit field.
  EXPECT_EQ(camera.configuration().Peek32(0x4E4), (0xFFFF'FFFFu + 9) & 63) << "none assigned";
}

}  // namespace
