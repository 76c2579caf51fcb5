// The stabilisation sections of the host metadata are written only where the whole section lies
// inside the buffer's first plane, whatever the directory says.
#include "q6isp/drivers/VIS/vis_sections.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_vis.h"

namespace {

namespace wire = q6isp::wire;
constexpr size_t kWarpWord = wire::SectionOffsetWord(wire::kSectionStabiliserWarp);
constexpr size_t kDebugWord = wire::SectionOffsetWord(wire::kSectionStabiliserDebug);

uint32_t WordAt(const std::vector<std::byte>& plane, size_t at) {
  uint32_t value;
  std::memcpy(&value, plane.data() + at, 4);
  return value;
}

TEST(VisSections, ASectionReachingPastThePlaneIsNotWritten) {
  constexpr size_t kWarpSize = sizeof(wire::sCIspMetaDataSharedVisWarp);
  for (const uint32_t slack : {0u, 1u}) {
    SCOPED_TRACE(slack);
    std::vector<std::byte> plane(0x400 + kWarpSize - 1 + slack, std::byte{0xEE});
    std::memset(plane.data(), 0, sizeof(wire::sCIspMetaDataShared));
    const uint32_t warpAt = 0x400;
    std::memcpy(plane.data() + kWarpWord, &warpAt, 4);
    // The debug section's offset points at the last word: far too little room.
    const uint32_t debugAt = static_cast<uint32_t>(plane.size() - 4);
    std::memcpy(plane.data() + kDebugWord, &debugAt, 4);
    vis::Sections sections(plane);
    sections.Stamp(true, false);
    EXPECT_EQ(WordAt(plane, debugAt), 0xEEEEEEEEu);
    EXPECT_EQ(WordAt(plane, warpAt), slack != 0 ? 4u : 0xEEEEEEEEu);
  }
  // Without host metadata nothing is written and nothing read.
  vis::Sections none({});
  none.Stamp(true, true);
  EXPECT_FALSE(none.StabiliserMode().has_value());
}

}  // namespace
