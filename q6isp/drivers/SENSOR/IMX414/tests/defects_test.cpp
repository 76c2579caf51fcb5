// The NVM defect stream of the IMX414 family, written here entry by entry, decoded into the
// sorted pixel list and mapped into a mode.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/SENSOR/IMX414/imx4x4_defects.h"

namespace {

using imx4x4::DefectList;

/// An NVM image with the IMX414's section counts at 0xE00 and its stream from 0xE0B.
class Stream {
 public:
  // The image starts zeroed, so a section the test never writes has a count of 0.
  explicit Stream(size_t size = 5120) : nvm_(size, 0) {}

  /// Appends a section's entries: (column field, row field, kind).
  void Section(uint8_t section, unsigned width, unsigned columnShift,
               std::initializer_list<std::array<uint32_t, 3>> entries, uint32_t count = 0) {
    // Section 5 has a 16-bit count, high byte first, in 0xE05 and 0xE06; the other sections have
    // one byte. A non-zero `count` replaces the real number of entries, so a test can claim more
    // than it writes.
    if (section == 5) {
      const uint32_t n = count != 0 ? count : static_cast<uint32_t>(entries.size());
      nvm_[0xE05] = static_cast<uint8_t>(n >> 8);
      nvm_[0xE06] = static_cast<uint8_t>(n);
    } else {
      nvm_[0xE00 + section] = static_cast<uint8_t>(count != 0 ? count : entries.size());
    }
    // After one 26-bit entry the cursor is two bits into the fourth byte, so the next section
    // starts on the fifth. The cursor only moves forward, so sections must be added in stream
    // order.
    if (bit_ != 7) {
      bit_ = 7;
      ++byte_;
    }
    for (const auto& e : entries) {
      // Callers pass raw fields with the offsets already added, column + 8 and row + 16. Pixel (0,
      // 0) in a 24-bit entry is therefore 8 << 12 | 16 = 0x008010.
      const uint32_t value = e[0] << columnShift | e[1] | e[2];
      for (unsigned i = width; i-- > 0;) Put((value >> i) & 1);
    }
  }
  std::vector<uint8_t>& nvm() { return nvm_; }

 private:
  // Bits fill each byte from bit 7 down. Past the end of the image the bit is dropped but the
  // cursor still moves, so a short image just cuts the stream off.
  void Put(unsigned bit) {
    if (byte_ < nvm_.size()) nvm_[byte_] |= static_cast<uint8_t>(bit << bit_);
    if (bit_ == 0) {
      bit_ = 7;
      ++byte_;
    } else {
      --bit_;
    }
  }
  std::vector<uint8_t> nvm_;
  size_t byte_ = 0xE0B;
  unsigned bit_ = 7;
};

TEST(DefectStream, AClusterAtTheOriginGivesTheCornerBlock) {
  Stream s;
  s.Section(0, 24, 12, {{{8, 16, 0}}});
  DefectList list;
  list.Load(s.nvm(), imx4x4::kImx414Defects);
  ASSERT_EQ(list.Count(), 8u);
  const auto pixels = list.Pixels();
  // A cluster covers two columns by four rows, and the list is sorted by row, then column: index 5
  // is row 2, column 1.
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(pixels[i].row, i / 2);
    EXPECT_EQ(pixels[i].column, i % 2);
  }
}

TEST(DefectStream, PairsDropNegativesAndDuplicatesAndSectionsStartOnBytes) {
  Stream s;
  // Section 1, kind 3 (the row field's low bits) at (0, 3): its second pixel (-2, 5) is dropped.
  s.Section(1, 26, 14, {{{8, 19, 0}}});
  // Section 4 (single pixels): (0, 3) again, and (10, 20).
  s.Section(4, 24, 12, {{{8, 19, 0}}, {{18, 36, 0}}});
  DefectList list;
  list.Load(s.nvm(), imx4x4::kImx414Defects);
  // The three entries name four pixels; one negative and one repeat go, which leaves two.
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Pixels()[0].row, 3);
  EXPECT_EQ(list.Pixels()[0].column, 0);
  EXPECT_EQ(list.Pixels()[1].row, 20);
  EXPECT_EQ(list.Pixels()[1].column, 10);
}

TEST(DefectStream, ACountBeyondTheImageKeepsWhatWasRead) {
  // Section 5 claims 65,535 entries of 24 bits; the image ends after three.
  Stream s(0xE0B + 9);
  // The nine stream bytes hold exactly three 24-bit entries: columns 100, 101 and 102 of row 100.
  // They are distinct, so each one read adds to the count.
  s.Section(5, 24, 12, {{{108, 116, 0}}, {{109, 116, 0}}, {{110, 116, 0}}}, 65535);
  DefectList list;
  list.Load(s.nvm(), imx4x4::kImx414Defects);
  EXPECT_EQ(list.Count(), 3u);
}

TEST(DefectStream, TheListHoldsFiveHundredPixels) {
  Stream s;
  std::vector<std::array<uint32_t, 3>> entries;
  Stream big;
  std::initializer_list<std::array<uint32_t, 3>> none{};
  (void)none;
  // 100 clusters of 8: 800 distinct pixels.
  for (uint32_t i = 0; i < 100; ++i) entries.push_back({8 + 4 * i, 16, 0});
  // `Section` takes an initializer_list, which cannot be made from a vector, so the count and
  // entries are stored directly. Clusters start 4 columns apart and are 2 wide, so none overlap.
  big.nvm()[0xE00] = 100;
  size_t byte = 0xE0B;
  for (const auto& e : entries) {
    const uint32_t value = e[0] << 12 | e[1];
    // This is the layout `Put` produces for byte-aligned 24-bit entries: high byte first.
    big.nvm()[byte] = static_cast<uint8_t>(value >> 16);
    big.nvm()[byte + 1] = static_cast<uint8_t>(value >> 8);
    big.nvm()[byte + 2] = static_cast<uint8_t>(value);
    byte += 3;
  }
  DefectList list;
  list.Load(big.nvm(), imx4x4::kImx414Defects);
  // Reaching the capacity does not fail the load; the list stays full at 500 and the other 300
  // pixels are left out.
  EXPECT_EQ(list.Count(), DefectList::kCapacity);
}

TEST(DefectTable, BinsRowsAndPlacesTheMarkerBeforeRow2048) {
  Stream s;
  // Sensor rows 0, 1, 4, 5 and 2100 at column 100 (fields + 8 / + 16).
  s.Section(4, 24, 12,
            {{{108, 16, 0}}, {{108, 17, 0}}, {{108, 20, 0}}, {{108, 21, 0}}, {{108, 2116, 0}}});
  DefectList list;
  list.Load(s.nvm(), imx4x4::kImx414Defects);
  ASSERT_EQ(list.Count(), 5u);

  const imx4x4::DefectWindow binned{.xStart = 0,
                                    .yStart = 0,
                                    .cropX = 0,
                                    .cropY = 0,
                                    .width = 4000,
                                    .height = 4000,
                                    .hBinning = false,
                                    .vBinning = true,
                                    .originX = 0,
                                    .originY = 0};
  uint16_t records[5 * 5] = {};
  ASSERT_EQ(list.TableGet(binned, nullptr, reinterpret_cast<sCIspStaticDPCData*>(records)), 5u);
  // Binning keeps the odd or even phase of a row: the expected values fit row / 4 * 2 + row % 2,
  // so 5 gives 3 and 2100 gives 1050. Since 1050 is below 2048, no marker is added and the count
  // stays 5.
  const uint16_t rows[] = {0, 1, 2, 3, 1050};
  for (int i = 0; i < 5; ++i) {
    // A record is five 16-bit words: word 0 is the column, word 1 the row.
    EXPECT_EQ(records[5 * i + 1], rows[i]) << i;
    EXPECT_EQ(records[5 * i], 100);
    EXPECT_EQ(records[5 * i + 3], 255);
  }

  const imx4x4::DefectWindow plain{.xStart = 0,
                                   .yStart = 0,
                                   .cropX = 0,
                                   .cropY = 0,
                                   .width = 4000,
                                   .height = 4000,
                                   .hBinning = false,
                                   .vBinning = false,
                                   .originX = 0,
                                   .originY = 0};
  sCImageSensorStaticDefecTableInfo info{};
  // Unbinned, row 2100 stays above 2047, so the marker makes a sixth entry, and 6 entries of 4
  // bytes are 24 bytes.
  ASSERT_EQ(list.TableGet(plain, &info, nullptr), 6u);
  EXPECT_EQ(info.count, 6u);
  EXPECT_EQ(info.bytes, 24u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(info.entries) % 64, 0u);
  // An entry packs row << 13 | column into 24 bits, which leaves 11 bits for the row. Row 2100
  // wraps to 2100 - 2048 = 52, and only the all-ones marker before it tells it from the real row
  // 52.
  EXPECT_EQ(info.entries[0], 0u << 13 | 100);
  EXPECT_EQ(info.entries[4], 0xFFFFFFu);
  EXPECT_EQ(info.entries[5], (2100u << 13 | 100) & 0xFFFFFF) << "row 52 after the marker";
  EXPECT_EQ(info.entries[5] >> 13, 52u);
}

TEST(DefectTable, NoDefectsGiveNoTable) {
  Stream s;
  DefectList list;
  list.Load(s.nvm(), imx4x4::kImx414Defects);
  // The stale 9s show that an empty list still overwrites the count, so a caller cannot act on an
  // old one.
  sCImageSensorStaticDefecTableInfo info{.entries = nullptr, .bytes = 9, .count = 9};
  const imx4x4::DefectWindow window{.width = 100, .height = 100};
  EXPECT_EQ(list.TableGet(window, &info, nullptr), 0u);
  EXPECT_EQ(info.count, 0u);
}

TEST(DefectStream, TheImx514MirrorsAndDropsTheFarEdge) {
  std::vector<uint8_t> nvm(5120, 0);
  // The IMX514 keeps its counts from 0xF00 and its stream from 0xF0B, 0x100 above the addresses
  // `Stream` uses, so the bytes are laid by hand. This is the count of section 4, the single
  // pixels.
  nvm[0xF04] = 2;
  // (0, 0) mirrors to (4031, 3023): dropped; (1, 1) to (4030, 3022): kept.
  const uint32_t entries[] = {8u << 12 | 16, 9u << 12 | 17};
  for (int i = 0; i < 2; ++i) {
    nvm[0xF0B + 3 * i] = static_cast<uint8_t>(entries[i] >> 16);
    nvm[0xF0B + 3 * i + 1] = static_cast<uint8_t>(entries[i] >> 8);
    nvm[0xF0B + 3 * i + 2] = static_cast<uint8_t>(entries[i]);
  }
  DefectList list;
  list.Load(nvm, imx4x4::kImx514Defects);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Pixels()[0].column, 4030);
  EXPECT_EQ(list.Pixels()[0].row, 3022);
}

}  // namespace
