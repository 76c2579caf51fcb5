// The focus hint's host copy: which sections are written when, and that the host sees the state
// at the section's own offsets.
#include "q6isp/filters/Algorithm/AF/af_hint_host_metadata.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/filters/Algorithm/AF/af_focus_state.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_af.h"

namespace {

namespace wire = q6isp::wire;

// Value-initialised, the three sections start as zeros, so a zero read back later shows that
// nothing was written there.
struct Sections {
  wire::sCIspMetaDataSharedAF af{};
  wire::sCIspMetaDataSharedCBAFDebug cbaf{};
  wire::sCIspMetaDataSharedBlurAFDebug blur{};
};

std::unique_ptr<sCAFCameraFocusState> State() {
  auto r = std::make_unique<sCAFCameraFocusState>();
  // Each position is its index plus one, so entry 16 would arrive as 17, and the 0 found there
  // proves that the list was cut. The count of 40 still reaches the host whole.
  for (size_t i = 0; i < 256; ++i) r->hint.plan.searchPositions[i] = static_cast<uint8_t>(i + 1);
  r->hint.plan.searchPosCount = 40;
  r->hint.bands.hintWindowCount = 15;
  r->hint.bands.hintScoreLow[3] = -77;
  r->hint.bands.hintScoreHist[2][6] = 0x1122334455667788u;
  r->hint.watch.gravity[2] = -0.5f;
  r->hint.watch.hintMotionFlag = 1;
  r->hintRetryLimit = 15;
  r->hint.bands.hintMetricBLow[5] = 2.5;
  return r;
}

// Copies the bytes out because a field may lie unaligned: the histogram's 0x645C is not a multiple
// of 8. The offset is in bytes, and the caller keeps offset plus the size of T inside the section.
template <typename T>
T At(const void* section, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const std::byte*>(section) + offset, sizeof(value));
  return value;
}

TEST(FocusHintHostMetaData, TheHostReadsTheHintAtItsOffsets) {
  auto sections = std::make_unique<Sections>();
  const auto r = State();
  af::UpdateFocusHintHostMetaData(&sections->af, &sections->cbaf, &sections->blur, *r, true, 1);
  const void* d = &sections->cbaf;
  EXPECT_EQ(At<uint32_t>(d, 0x24), 15u);
  EXPECT_EQ(At<float>(d, 0x2C + 8), -0.5f);
  EXPECT_EQ(At<int64_t>(d, 0x1B8 + 8 * 3), -77);
  EXPECT_EQ(At<uint32_t>(d, 0x374), 40u);
  EXPECT_EQ(At<uint8_t>(d, 0x39C), 1);
  EXPECT_EQ(At<uint8_t>(d, 0x39C + 15), 16);
  EXPECT_EQ(At<uint8_t>(d, 0x39C + 16), 0) << "only 16 positions reach the host";
  EXPECT_EQ(At<uint32_t>(d, 0x3E8), 15u);
  // A histogram row is seven 64-bit counts, 56 bytes, so entry 6 of row 2 lies 112 + 48 = 160
  // bytes in, at 0x64FC.
  EXPECT_EQ(At<uint64_t>(d, 0x645C + 56 * 2 + 8 * 6), 0x1122334455667788u);
  const void* b = &sections->blur;
  EXPECT_EQ(At<uint32_t>(b, 0x0), 1u);
  EXPECT_EQ(At<uint32_t>(b, 0x4), 1u);
  EXPECT_EQ(At<double>(b, 0x11B0 + 8 * 5), 2.5);
  EXPECT_EQ(At<uint32_t>(b, 0x13EC), 1u);
}

TEST(FocusHintHostMetaData, NothingWithoutTheFocusSectionAndNoBlurCopyWithoutTheBlurMetric) {
  auto sections = std::make_unique<Sections>();
  const auto r = State();
  // This call has to come first: both calls share the same sections, and after the second one a
  // zero would no longer prove that a null focus section stops the other copies.
  af::UpdateFocusHintHostMetaData(nullptr, &sections->cbaf, &sections->blur, *r, true, 1);
  EXPECT_EQ(At<uint32_t>(&sections->cbaf, 0x24), 0u);
  EXPECT_EQ(At<uint32_t>(&sections->blur, 0x0), 0u);
  af::UpdateFocusHintHostMetaData(&sections->af, &sections->cbaf, &sections->blur, *r, false, 0);
  EXPECT_EQ(At<uint32_t>(&sections->cbaf, 0x24), 15u);
  EXPECT_EQ(At<uint32_t>(&sections->blur, 0x0), 0u);
}

}  // namespace
