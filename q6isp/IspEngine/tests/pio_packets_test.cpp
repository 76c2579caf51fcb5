// The packets of the programmed-I/O DMA engine, checked against headers worked out by hand from
// the engine's packet format.
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/IspEngine/CPIODMA.h"

namespace {

// One call of GeneratebackPIO and the whole header word it must give.
struct WriteHeaderCase {
  const char* what;
  uint32_t count;
  uint32_t offset;
  bool increment;
  pioDmaBase_e base;
  uint32_t expected;
};

// The expected words show the layout: window in bits 30-31, word count minus one from bit 18,
// offset in bits 2-17, increment in bit 0. For 4096 words at 0x200 with increment, 4095 << 18 =
// 0x3FFC'0000, plus 0x200 and 1, is 0x3FFC'0201.
TEST(PioPackets, WriteHeadersPlaceOffsetsInTheirWindow) {
  const std::array<WriteHeaderCase, 5> cases = {{
      {"bank 1 by offset", 1, 0x10'0010, false, kPioBank, 0x4000'0010},
      {"a full packet in bank 0", 4096, 0x200, true, kPioBank, 0x3FFC'0201},
      {"third window as given", 2, 0x1234, false, kPioThirdWindow, 0x8004'1234},
      {"beyond both banks has no place", 1, 0x20'0040, false, kPioBank, 0x0000'0000},
      {"the header keeps offset bits 2-17 only", 1, 0x9'7FFC, true, kPioBank, 0x0001'7FFD},
  }};
  for (const WriteHeaderCase& c : cases) {
    PIODMA_PacketHeader_u header{};
    CPIODMA::GeneratebackPIO(c.count, c.offset, c.increment, false, header, c.base);
    EXPECT_EQ(header.word, c.expected) << c.what;
  }
}

// Starts from a third-window header (top bits 2) and checks that count and offset survive each
// change. Bank 7 must give the same window as bank 1.
TEST(PioPackets, BankUpdateRewritesOnlyTheWindow) {
  PIODMA_PacketHeader_u header{0x8004'1234};
  CPIODMA::PacketPIOUpdateBank(1, header);
  EXPECT_EQ(header.word, 0x4004'1234u);
  CPIODMA::PacketPIOUpdateBank(0, header);
  EXPECT_EQ(header.word, 0x0004'1234u);
  CPIODMA::PacketPIOUpdateBank(7, header);
  EXPECT_EQ(header.word, 0x4004'1234u);
}

TEST(PioPackets, OneWriteSplitsAtFourThousandWordsAndContinues) {
  std::vector<uint32_t> data(5000);
  // Every word differs, so a skipped or repeated word at the packet boundary would show.
  for (uint32_t i = 0; i < data.size(); ++i) data[i] = i * 3 + 1;
  std::vector<uint32_t> out(5002, 0xDEAD'BEEF);
  // 5000 words need packets of 4096 and 904, hence two headers and 5002 words written. Address
  // 0x2B80'1000 is offset 0x1000 of bank 0.
  EXPECT_EQ(CPIODMA::GenPIOOneWrite(out.data(), 5002, data.data(), 5000, 0x2B80'1000), 5002u);
  EXPECT_EQ(out[0], 0x3FFC'1001u);
  EXPECT_EQ(out[1], 1u);
  EXPECT_EQ(out[4096], data[4095]);
  // 0x1000 + 4096 words = 0x5000, 904 words.
  EXPECT_EQ(out[4097], 0x0E1C'5001u);
  EXPECT_EQ(out[4098], data[4096]);
  EXPECT_EQ(out[5001], data[4999]);

  uint32_t one = 0;
  std::array<uint32_t, 2> bank1{};
  EXPECT_EQ(CPIODMA::GenPIOOneWrite(bank1.data(), 2, &one, 1, 0x2B90'0040), 2u);
  // Even a single word gets the increment bit, unlike the bare header case above.
  EXPECT_EQ(bank1[0], 0x4000'0041u);
  EXPECT_EQ(CPIODMA::GenPIOOneWrite(bank1.data(), 2, &one, 0, 0x2B80'0000), 0u);
}

// With offset bits 2-17 the last reachable word is 0x3'FFFC. Three words from 0x3'FFF4 end exactly
// there; from 0x3'FFF8 the third would fall on 0x4'0000, and the whole run is refused with 0 words
// written.
TEST(PioPackets, OneWriteRefusesRegistersThatNoHeaderReaches) {
  std::array<uint32_t, 4> out{};
  const uint32_t data[3] = {1, 2, 3};
  struct Case {
    const char* what;
    uint64_t address;
    uint32_t words;
    uint32_t written;
  };
  const std::array<Case, 5> cases = {{
      {"the last reachable word of bank 0", 0x2B83'FFFC, 1, 2},
      {"a run that ends at the reach", 0x2B83'FFF4, 3, 4},
      {"a run that crosses it", 0x2B83'FFF8, 3, 0},
      {"a DMA block of bank 1", 0x2B99'40FC, 1, 0},
      {"the third window", 0x2BA0'0000, 1, 0},
  }};
  for (const Case& c : cases) {
    EXPECT_EQ(CPIODMA::GenPIOOneWrite(out.data(), 4, data, c.words, c.address), c.written)
        << c.what;
  }
  // Without increment all 5000 words go to the one register, so only the start offset counts.
  EXPECT_TRUE(CPIODMA::WritePacketReaches(0x3'FFFC, 5000, false));
  EXPECT_FALSE(CPIODMA::WritePacketReaches(0x4'0000, 1, false));
}

TEST(PioPackets, GenericPacketCarriesSpacesAndSplitAddresses) {
  PIODMA_Generic_PacketHeader_u packet{};
  CPIODMA::GeneratebackGenericPIO(&packet, true, true, false, true, 0x8123'4560, 0x10'0040, 64,
                                  kPioBank);
  // Kind 7, first, increment, register destination, memory source, destination in window 1;
  // the source shifted by 24 over words 0 and 1; the destination's low nibble in word 1.
  EXPECT_EQ(packet.words[0], 0x6032'C007u);
  EXPECT_EQ(packet.words[1], 0x0081'2345u);
  EXPECT_EQ(packet.words[2], 0x4u);
  // The generic packet stores its count as given, not minus one as the write header does.
  EXPECT_EQ(packet.words[3], 64u);

  // The same packet is reused uncleared, so this also checks that bits of the first call, such as
  // the 0x60 at the top of word 0, are overwritten.
  CPIODMA::GeneratebackGenericPIO(&packet, true, false, true, false, 0x2000, 0x9000'000C, 4,
                                  kPioBank);
  // Register source in bank 0 (0x2000 << 24 puts 0x20 in word 1), memory destination with low
  // nibble 0xC.
  EXPECT_EQ(packet.words[0], 0x0081'4007u);
  EXPECT_EQ(packet.words[1], 0xC000'0020u);
  EXPECT_EQ(packet.words[2], 0x0900'0000u);
}

TEST(PioPackets, TableWriteRoomCountsHeadersAndControlWords) {
  // Table 114: three components of 4913 entries, two data packets each.
  EXPECT_EQ(CPIODMA::GenPIOTableWriteMaximumSize(114), 3u * (4913 + 2 + 2) * 4);
}

}  // namespace
