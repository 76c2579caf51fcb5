// The host-metadata layout against offsets worked out by hand from the section sizes.
#include "q6isp/common/metadata/host_metadata_layout.h"

#include <array>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace q6isp {
namespace {

using Placement = std::pair<unsigned, uint32_t>;  // Section, offset.

void ExpectPlaced(const HostMetaDataLayout& layout, const std::vector<Placement>& placed) {
  for (unsigned section = 0; section < wire::kHostMetaDataSectionCount; ++section) {
    uint32_t expected = 0;
    for (const auto& [placed_section, offset] : placed) {
      if (placed_section == section) expected = offset;
    }
    EXPECT_EQ(layout.Offset(section), expected) << "section " << section;
  }
}

TEST(HostMetaDataLayout, StartsWithTheCaptureSections) {
  const auto layout = HostMetaDataLayout::Initial({});
  ExpectPlaced(layout, {{0, 268},
                        {1, 1028},
                        {2, 5308},
                        {3, 10568},
                        {4, 14220},
                        {5, 15096},
                        {6, 15120},
                        {7, 15144},
                        {8, 15540},
                        {9, 16312},
                        {10, 16500},
                        {29, 16504}});
  EXPECT_EQ(layout.Size(), 16960u);
}

TEST(HostMetaDataLayout, PowerAndMotionSectionsGoInIndexOrder) {
  auto layout = HostMetaDataLayout::Initial({.powerSupply = true});
  EXPECT_EQ(layout.Offset(33), 16960u);
  EXPECT_EQ(layout.Size(), 17004u);

  ASSERT_TRUE(layout.Enable(21, true));
  EXPECT_EQ(layout.Offset(10), 16500u);
  EXPECT_EQ(layout.Offset(21), 16504u);
  EXPECT_EQ(layout.Offset(29), 27512u);
  EXPECT_EQ(layout.Offset(33), 27968u);
  EXPECT_EQ(layout.Size(), 28012u);
  EXPECT_EQ(layout.BufferSize(), 28032u);

  ASSERT_TRUE(layout.Enable(21, false));
  EXPECT_EQ(layout.Offset(21), 0u);
  EXPECT_EQ(layout.Offset(33), 16960u);
}

TEST(HostMetaDataLayout, AnOddSizeRoundsTheNextSectionUpToFourBytes) {
  // Section 11 takes the statistics' size: 1,001 bytes move section 29 by 1,004.
  const auto layout = HostMetaDataLayout::Initial({.statisticsSize = 1001});
  EXPECT_EQ(layout.Offset(11), 16504u);
  EXPECT_EQ(layout.Offset(29), 17508u);
  EXPECT_EQ(layout.Size(), 17964u);
  EXPECT_EQ(HostMetaDataLayout::Initial({.statisticsSize = 0}).Offset(11), 0u);
}

TEST(HostMetaDataLayout, RefusesASectionPastTheDirectory) {
  auto layout = HostMetaDataLayout::Initial({});
  EXPECT_FALSE(layout.Enable(62, true));
  EXPECT_EQ(layout.Size(), 16960u);
  EXPECT_EQ(layout.Offset(62), 0u);
}

TEST(HostMetaDataLayout, WritesTheDirectory) {
  auto layout = HostMetaDataLayout::Initial({.projector = true});
  wire::sCIspMetaDataShared header{};
  layout.DirectoryWrite(header, true);
  EXPECT_EQ(header.sectionCount, 62u);
  EXPECT_EQ(header.sectionOffset[28], 16504u);
  EXPECT_EQ(header.sectionOffset[29], 16620u);
  EXPECT_EQ(header.sectionOffset[30], 0u);

  // The directory's words as the host reads them, little-endian at bytes 20 + 4n.
  const auto bytes = base::BytesOf(header);
  EXPECT_EQ(std::to_integer<uint8_t>(bytes[20 + 4 * 29]), 16620 & 0xFF);
  EXPECT_EQ(std::to_integer<uint8_t>(bytes[20 + 4 * 29 + 1]), 16620 >> 8);

  layout.DirectoryWrite(header, false);
  EXPECT_EQ(header.sectionCount, 0u);
}

}  // namespace
}  // namespace q6isp
