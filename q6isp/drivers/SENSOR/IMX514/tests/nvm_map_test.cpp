// The IMX514's NVM map from a module header written here, against the header layout's offsets.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/SENSOR/IMX514/imx514_nvm_map.h"

namespace {

using imx514::NvmMap;

// Builds a 5120-byte image that is zero except for the module header at 0x300. The four bases
// follow the fixed bytes from 0x306, so a test can move one block of the map without touching the
// others.
std::vector<uint8_t> HeaderImage(uint8_t revision, uint16_t b, uint16_t c, uint16_t d, uint16_t e) {
  std::vector<uint8_t> nvm(5120, 0);
  nvm[0x300] = 0xEC;
  nvm[0x301] = 0x07;
  nvm[0x302] = revision;
  nvm[0x303] = 0x5C;
  nvm[0x304] = 0x34;
  nvm[0x305] = 0x12;
  const uint16_t bases[] = {b, c, d, e};
  for (int i = 0; i < 4; ++i) {
    // Low byte first: a first base of 0x0340 puts 0x40 at 0x306 and 0x03 at 0x307.
    nvm[0x306 + 2 * i] = static_cast<uint8_t>(bases[i]);
    nvm[0x307 + 2 * i] = static_cast<uint8_t>(bases[i] >> 8);
  }
  return nvm;
}

TEST(Imx514NvmMap, ARevisionZeroHeaderPlacesEveryEntry) {
  std::vector<uint8_t> nvm = HeaderImage(0, 0x0340, 0x0480, 0x0A10, 0x0B00);
  NvmMap map;
  const NvmMap::Header h = map.Set(nvm.data());
  EXPECT_EQ(h.ecc, 0xEC);
  EXPECT_EQ(h.type, 0x07);
  EXPECT_EQ(h.crc, 0x5C);
  EXPECT_EQ(h.global, 0x1234);
  // entry: offset, as the layout places it.
  const uint16_t expected[NvmMap::kEntries] = {
      0x302, 0x342, 0x345, 0x344, 0x346, 0x347, 0x359,  0x355,  0x357,  0x353,  0, 0x35B, 0x35D,
      0,     0x348, 0x37C, 0x36C, 0x341, 0x482, 0x0A10, 0x0A12, 0x0B00, 0x0B01, 0, 0};
  for (unsigned i = 0; i < NvmMap::kEntries; ++i) EXPECT_EQ(map[i], expected[i]) << i;
  // The offsets listed above end at index 24; the lookup has to answer 0 for the index after them.
  EXPECT_EQ(map[25], 0);

  nvm[0x0A10] = 0x20;  // low 4 bits 0: the first block
  EXPECT_EQ(map.PositionBlock(nvm.data()), 0x482);
  // Only the low 4 bits change, from 0 to 1, and the answer moves from the second base plus 2 to
  // the third base plus 2.
  nvm[0x0A10] = 0x21;
  EXPECT_EQ(map.PositionBlock(nvm.data()), 0x0A12);
}

TEST(Imx514NvmMap, AnotherRevisionKeepsTheMapItHad) {
  NvmMap map;
  std::vector<uint8_t> later = HeaderImage(2, 0x0340, 0x0480, 0x0A10, 0x0B00);
  // Set still returns the header it parsed when it leaves the map alone, so the caller can see
  // which revision was turned down.
  EXPECT_EQ(map.Set(later.data()).revision, 2);
  EXPECT_EQ(map[NvmMap::kSerial], 0) << "nothing set before";
  std::vector<uint8_t> first = HeaderImage(0, 0x0400, 0x0480, 0x0A10, 0x0B00);
  (void)map.Set(first.data());
  (void)map.Set(later.data());
  // 0x408 is the first image's base 0x0400 plus 8; had the revision 2 header been applied, its
  // base 0x0340 would give 0x348.
  EXPECT_EQ(map[NvmMap::kSerial], 0x408);
}

}  // namespace
