// The migration of older host-metadata records and the move to the filter's layout, on records
// made here field by field.
#include "q6isp/filters/IC/replay/host_metadata_migration.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace q6isp::replay;

/// A record of `bytes` with the sections at the offsets given.
struct Record {
  // The bytes start as zeros, so a field that a test does not set reads 0.
  explicit Record(size_t bytes, std::initializer_list<std::pair<uint32_t, uint32_t>> sections,
                  uint16_t version = 20)
      : data(bytes), record(data) {
    std::memcpy(data.data(), &version, 2);
    // The full count comes first: SectionOffset gives 0 for a section beyond it.
    const uint32_t count = kSections;
    std::memcpy(data.data() + 16, &count, 4);
    for (const auto& [k, offset] : sections) record.SectionOffsetSet(k, offset);
  }
  // Must stay declared before `record`, whose span is made from it. A copied Record would still
  // view the first one's bytes.
  std::vector<std::byte> data;
  HostRecord record;
};

TEST(HostMetadataMigration, OldRecordGainsTheCurrentFields) {
  // The offsets leave room between sections: section 2's word at 1700 ends at 2904, before section
  // 7 at 3000.
  Record r(12000, {{0, 300}, {2, 1200}, {7, 3000}, {9, 4000}});
  r.record.SetU16(0, 24, 2112);
  r.record.SetU16(0, 26, 1512);
  r.record.SetU8(0, 45, 10);
  // A depth of 10 bits shifts the black level of 64 by 6 in the last check.
  r.record.SetU32(0, 376, 64);
  r.record.SetU16(2, 4, 111);
  r.record.SetU16(2, 8, 222);
  r.record.SetU16(7, 88, 7);
  HostMetadataUpdate(r.record);
  EXPECT_EQ(r.record.U16(0, 400), 5);
  EXPECT_EQ(r.record.U32(2, 1700), 256U);
  EXPECT_EQ(r.record.U16(7, 134), 7);
  // Section 2's 16-bit values at +4 and +8 arrive in section 7 at +152 and +154.
  EXPECT_EQ(r.record.U16(7, 152), 111);
  EXPECT_EQ(r.record.U16(7, 154), 222);
  EXPECT_EQ(r.record.U16(0, 408), 2112);  // the sensor crop's width
  EXPECT_EQ(r.record.U16(0, 414), 1512);
  EXPECT_EQ(r.record.U16(9, 160), 256);
  // 64 << 6 is 4096, so the divisor is 61,439 and the whole quotient is 237.
  EXPECT_EQ(r.record.U16(7, 216), 0xDEFF00 / (0xFFFF - (64u << 6)));
}

TEST(HostMetadataMigration, PixelDepthOutsideOneToSixteenSkipsTheShift) {
  // Just below the range, just above it and far above it.
  for (uint8_t bits : {0, 17, 40}) {
    Record r(12000, {{0, 300}, {7, 3000}});
    r.record.SetU8(0, 45, bits);
    r.record.SetU32(0, 376, 64);
    // A recognisable value: if it survives, the update did not write this field.
    r.record.SetU16(7, 216, 0x1234);
    HostMetadataUpdate(r.record);
    EXPECT_EQ(r.record.U16(7, 216), 0x1234) << int(bits);
  }
}

TEST(HostMetadataMigration, SectionsOutsideTheRecordAreNotWritten) {
  // Section 7 claims an offset beyond the bytes, section 2 one that ends past them.
  Record r(3000, {{0, 300}, {2, 2990}, {7, 50000}});
  // Taken after the offsets are set, so a later difference comes from the update alone.
  const std::vector<std::byte> before = r.data;
  HostMetadataUpdate(r.record);
  EXPECT_EQ(r.record.U32(2, 1700), 0U);
  // Only the last ten bytes are compared, because section 0 lies inside the record and may change.
  EXPECT_TRUE(std::equal(r.data.begin() + 2990, r.data.end(), before.begin() + 2990));
}

TEST(HostMetadataMigration, CurrentVersionIsLeftAlone) {
  Record r(12000, {{0, 300}, {7, 3000}}, kCurrentVersion);
  const std::vector<std::byte> before = r.data;
  HostMetadataUpdate(r.record);
  EXPECT_EQ(r.data, before);
}

TEST(HostMetadataLayoutMove, SectionsMoveToTheFilterTable) {
  // The record: sections 0 (at 300, 40 bytes) and 3 (at 340); the filter: 0, 1 and 3.
  Record r(2000, {{0, 300}, {3, 340}}, kCurrentVersion);
  // Each byte tells its section and position, so a wrong source or a short copy shows up.
  for (size_t i = 0; i < 40; ++i) r.data[300 + i] = std::byte(i + 1);
  for (size_t i = 0; i < 20; ++i) r.data[340 + i] = std::byte(0x80 + i);
  FilterSections filter;
  filter.present[0] = filter.present[1] = filter.present[3] = true;
  filter.size = {};
  filter.size[0] = 40;
  filter.size[1] = 10;
  filter.size[3] = 20;
  // The ranges overlap: section 3's new place, 320-339, lies in section 0's old bytes, 300-339.
  // Section 0 must be moved before that part is overwritten.
  ASSERT_TRUE(HostMetadataOffsetAdjust(r.record, 400, filter));
  EXPECT_EQ(r.record.SectionCount(), kSections);
  EXPECT_EQ(r.record.SectionOffset(0), 268U);
  // Section 1 gets a place although the record lacks it. It ends at 318, and section 3 starts at
  // 320, the next multiple of 4.
  EXPECT_EQ(r.record.SectionOffset(1), 308U);
  EXPECT_EQ(r.record.SectionOffset(3), 320U);
  EXPECT_EQ(r.data[268], std::byte{1});
  EXPECT_EQ(r.data[307], std::byte{40});
  EXPECT_EQ(r.data[320], std::byte{0x80});
  EXPECT_EQ(r.data[339], std::byte{0x80 + 19});
}

TEST(HostMetadataLayoutMove, ASizeBeyondTheRecordIsRefused) {
  Record r(1000, {{0, 300}}, kCurrentVersion);
  const std::vector<std::byte> before = r.data;
  FilterSections filter;
  // One byte more than the record holds; the refusal must also leave its bytes unchanged.
  EXPECT_FALSE(HostMetadataOffsetAdjust(r.record, 1001, filter));
  EXPECT_EQ(r.data, before);
}

TEST(HostMetadataLayoutMove, CountAboveTheTableIsBounded) {
  Record r(2000, {{0, 300}}, kCurrentVersion);
  const uint32_t count = 1000;
  std::memcpy(r.data.data() + 16, &count, 4);
  EXPECT_EQ(r.record.SectionCount(), kSections);
  FilterSections filter;
  filter.present[0] = true;
  filter.size[0] = 16;
  // The size equals the record's 2,000 bytes, the largest that fits.
  EXPECT_TRUE(HostMetadataOffsetAdjust(r.record, 2000, filter));
  EXPECT_EQ(r.record.SectionOffset(0), 268U);
}

}  // namespace
