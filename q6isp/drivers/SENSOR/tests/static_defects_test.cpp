/*
 * Checks the defect list and what is made from it: packed words, per-pixel records and a bare
 * count. Most cases fill a list, map it through a window and compare the output with values worked
 * out by hand. Pairs are given as row, then column.
 */
#include "q6isp/drivers/SENSOR/static_defects.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using sensor_kit::CDefectPositionList;
using sensor_kit::CPackedDefectBuffer;
using sensor_kit::DefectWindow;

// The list is sorted here because Add takes pairs in any order. A failed ASSERT leaves only this
// helper, not the test that called it.
void Fill(CDefectPositionList& list, std::initializer_list<std::pair<uint16_t, uint16_t>> pairs) {
  ASSERT_TRUE(list.Allocate(16));
  for (auto [row, column] : pairs) list.Add(row, column);
  list.Sort();
}

TEST(DefectPositionList, KeepsPairsUniqueSortedAndWithinCapacity) {
  CDefectPositionList list;
  ASSERT_TRUE(list.Allocate(3));
  EXPECT_TRUE(list.Add(7, 1));
  EXPECT_FALSE(list.Add(7, 1));
  EXPECT_TRUE(list.Add(2, 9));
  EXPECT_TRUE(list.Add(7, 0));
  EXPECT_FALSE(list.Add(1, 1));  // Full.
  list.Sort();
  ASSERT_EQ(list.Count(), 3U);
  EXPECT_EQ(list[0].row, 2);
  EXPECT_EQ(list[1].column, 0);
  EXPECT_EQ(list[2].column, 1);
}

TEST(PackedDefects, BufferIsCountTimesFourPlus64AndAligned) {
  CPackedDefectBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(50));
  EXPECT_EQ(buffer.AllocatedBytes(), 50U * 4 + 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Words()) % 64, 0U);
  // From a start on a multiple of 4, alignment skips at most 60 of the 264 bytes; 204 remain,
  // which is 51 words.
  EXPECT_GE(buffer.CapacityWords(), 51U);
}

TEST(PackedDefects, OneMarkerBeforeTheFirstRowFrom2048) {
  CDefectPositionList list;
  Fill(list, {{2500, 3}, {104, 300}, {2047, 1}, {2048, 0}});
  CPackedDefectBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(list.Count()));
  sCImageSensorStaticDefecTableInfo info{};
  const DefectWindow window{.width = 4000, .height = 3000};
  ASSERT_EQ(sensor_kit::PackStaticDefects(list, window, buffer, &info), 5U);
  const std::vector<uint32_t> words(info.entries, info.entries + info.count);
  // Row 2048, column 0 is stored as 0, so a zero word is a real defect and no end mark. The marker
  // counts among the five words and 20 bytes.
  EXPECT_EQ(words, (std::vector<uint32_t>{104U << 13 | 300, 2047U << 13 | 1, 0xFFFFFF, 0,
                                          (2500U - 2048) << 13 | 3}));
  EXPECT_EQ(info.bytes, 20U);
}

TEST(PackedDefects, NoMarkerWhenEveryRowIsBelow2048) {
  CDefectPositionList list;
  Fill(list, {{300, 104}});
  CPackedDefectBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(1));
  sCImageSensorStaticDefecTableInfo info{};
  ASSERT_EQ(sensor_kit::PackStaticDefects(list, {.width = 4000, .height = 3000}, buffer, &info),
            1U);
  // 300 << 13 is 0x258000, and column 104 adds 0x68.
  EXPECT_EQ(info.entries[0], 0x258068U);
}

TEST(PackedDefects, WindowOriginFoldAndCrop) {
  struct Case {
    int32_t row, column;
    DefectWindow window;
    bool kept;
    uint16_t y, x;
  };
  // Row 5 folds to 2 x 1 + 1 = 3 and row 6 to 2. The limits are exclusive: 1588 - 868 = 720 equals
  // the height and is dropped, as is column 10 - 4 = 6 at width 6.
  const Case cases[] = {
      {5, 10, {.foldY = true, .width = 100, .height = 100}, true, 3, 10},
      {6, 10, {.foldY = true, .width = 100, .height = 100}, true, 2, 10},
      {868, 992, {.originX = 992, .originY = 868, .width = 1280, .height = 720}, true, 0, 0},
      {867, 992, {.originX = 992, .originY = 868, .width = 1280, .height = 720}, false, 0, 0},
      {868 + 720, 992, {.originX = 992, .originY = 868, .width = 1280, .height = 720}, false, 0, 0},
      {10, 10, {.cropX = 4, .cropY = 2, .width = 6, .height = 9}, false, 0, 0},
      {10, 9, {.cropX = 4, .cropY = 2, .width = 6, .height = 9}, true, 8, 5},
  };
  for (const Case& c : cases) {
    uint16_t y = 0;
    uint16_t x = 0;
    EXPECT_EQ(sensor_kit::MapDefect(c.window, c.row, c.column, &y, &x), c.kept)
        << c.row << "," << c.column;
    if (c.kept) {
      EXPECT_EQ(y, c.y);
      EXPECT_EQ(x, c.x);
    }
  }
}

TEST(PackedDefects, RecordsSortedAndFoldedDuplicatesOnce) {
  // Rows 4 and 6 fold to 2 with the same column: one record.
  CDefectPositionList list;
  // Folding can upset a sorted list, since row 1 stays 1 while row 2 becomes 0. These rows keep
  // their order and only test the merging.
  Fill(list, {{6, 3}, {4, 3}, {1, 9}});
  sCIspStaticDPCData records[3]{};
  const DefectWindow window{.foldY = true, .width = 20, .height = 20};
  ASSERT_EQ(sensor_kit::StaticDefectRecords(list, window, records, 3), 2U);
  EXPECT_EQ(records[0].row, 1);
  EXPECT_EQ(records[0].column, 9);
  EXPECT_EQ(records[1].row, 2);
  EXPECT_EQ(records[1].column, 3);
  EXPECT_EQ(records[1].levels[0], 255);
  EXPECT_EQ(records[1].levels[1], 255);
  EXPECT_EQ(sensor_kit::CountStaticDefects(list, window), 2U);
}

}  // namespace
