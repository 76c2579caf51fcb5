// The reprocessed frame's sections: read where their directory words say, and absent when they
// would reach past the metadata the host gave.
#include "q6isp/controller/target/Q8/reprocess_metadata.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr size_t kCaptureWord = 20, kHistogramWord = 24, kNoiseWord = 48;

struct Metadata {
  std::vector<std::byte> bytes;
  explicit Metadata(size_t size) : bytes(size) {}
  void Word(size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
  void Byte(size_t at, uint8_t value) { bytes[at] = std::byte{value}; }
  reprocess::Metadata View() const { return reprocess::Metadata(bytes); }
};

TEST(ReprocessMetadata, SectionsWhereTheDirectorySays) {
  Metadata m(10'000);
  m.Word(kCaptureWord, 300);
  m.Byte(300 + 0x294, 1);
  m.Word(kNoiseWord, 4000);
  std::memcpy(m.bytes.data() + 4000, "\x1A\x07", 2);  // version 0x71A
  m.Word(4000 + 4 + 16, 1);                           // use case 1: mode 1
  m.Byte(4000 + 4 + 16 + 4, 1);
  m.Byte(4000 + 4 + 16 + 5, 9);
  m.Byte(4000 + 66, 77);
  m.Word(kHistogramWord, 5000);
  m.Byte(5000 + 4188, 0);
  const reprocess::Metadata view = m.View();
  EXPECT_EQ(view.SideBySide(), 1);
  const auto nr = view.NoiseReductionGet();
  ASSERT_TRUE(nr.has_value());
  EXPECT_EQ(nr->version, 0x71A);
  EXPECT_EQ(nr->cases[0].mode, 0u);
  EXPECT_EQ(nr->cases[1].mode, 1u);
  EXPECT_EQ(nr->cases[1].flag, 1);
  EXPECT_EQ(nr->cases[1].bands[0][0], 9);
  EXPECT_EQ(nr->rnfStrength, 77);
  EXPECT_EQ(view.RawNoiseFlag(), 0);
}

TEST(ReprocessMetadata, ASectionPastTheMetadataIsAbsent) {
  // 10,000 bytes: the histogram section's byte 4188 lies past the end from offset 6,000 on, the
  // noise section's byte 66 from 9,934, the capture section's byte 0x294 from 9,340.
  Metadata m(10'000);
  m.Word(kHistogramWord, 6000);
  m.Word(kNoiseWord, 9934);
  m.Word(kCaptureWord, 9340);
  const reprocess::Metadata view = m.View();
  EXPECT_FALSE(view.RawNoiseFlag().has_value());
  EXPECT_FALSE(view.NoiseReductionGet().has_value());
  EXPECT_FALSE(view.SideBySide().has_value());
  // One byte less and each fits.
  m.Word(kHistogramWord, 5811);
  m.Word(kNoiseWord, 9933);
  m.Word(kCaptureWord, 9339);
  EXPECT_TRUE(m.View().RawNoiseFlag().has_value());
  EXPECT_TRUE(m.View().NoiseReductionGet().has_value());
  EXPECT_TRUE(m.View().SideBySide().has_value());
  // An offset of 0 is an absent section; a record too short for the directory has none.
  Metadata empty(10'000);
  EXPECT_FALSE(empty.View().SideBySide().has_value());
  Metadata shortRecord(30);
  EXPECT_FALSE(shortRecord.View().NoiseReductionGet().has_value());
}

}  // namespace
