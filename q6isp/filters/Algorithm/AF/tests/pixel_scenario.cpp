// The pixel engine on the focus test image, natively and on arm64: tile defocus of a two-depth
// scene against its depth truth, the 8-lane pass equal to the scalar one on each core, and the
// task pool's life cycle with local requests.
#include <algorithm>
#include <cstring>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"
#include "q6isp/wire/pdaf_debug.h"
#include "rig/hosts/camera/pdaf_trace_reader.h"

namespace {

class PixelEngineRig : public focus_test::FocusScenario {};

/// The signed 16-bit field at `shift`, from 1/16 lens units.
double Defocus(uint64_t answer, unsigned shift) {
  return static_cast<int16_t>(answer >> shift & 0xFFFF) / 16.0;
}

TEST_F(PixelEngineRig, TileDefocusFollowsTheSceneDepthInBothForms) {
  Boot();
  struct Case {
    uint64_t left, right, lens;
  };
  for (const Case c : {Case{90, 200, 120}, Case{60, 180, 60}, Case{140, 30, 100}}) {
    SCOPED_TRACE(testing::Message() << c.left << " / " << c.right << ", lens " << c.lens);
    const uint64_t answer = Step("pxdepth", c.left, c.right, c.lens);
    EXPECT_EQ(answer >> 63, 0u) << "the 8-lane pass differs from the scalar one";
    EXPECT_NEAR(Defocus(answer, 0), double(c.left) - double(c.lens), 1.5);
    EXPECT_NEAR(Defocus(answer, 16), double(c.right) - double(c.lens), 1.5);
    EXPECT_EQ(answer >> 32 & 0x20, 0x20u) << "valid";
    EXPECT_EQ(answer >> 40 & 0x20, 0x20u) << "valid";
    EXPECT_EQ(answer >> 48 & 0x21, 0x01u) << "the flat tile fails the texture test";
  }
}

TEST_F(PixelEngineRig, TaskPoolLifeCycle) {
  Boot();
  EXPECT_EQ(Step("pxpool"), 0x0Fu);
}

// Also on the emulated core, where the debug agent's stack is the kernel's 9 KB: a step that held
// the pool and a mini map there ran into the shared memory service's object below it.
TEST_F(PixelEngineRig, TaskPoolDeinitReturnsEverything) {
  Boot();
  EXPECT_EQ(Step("pxpool", 1), 0x1Fu);
}

/// The back channel with the host's consent to pixel-engine requests (bits 14 to 17).
constexpr uint64_t kEnablePixelEngine = 1 | 0x3C000;
constexpr size_t kContextBytes = 520076;

TEST_F(PixelEngineRig, RemoteUpdatesAnswerWithTheLocalOutput) {
  Boot();
  (void)Step("bmrpc", kEnablePixelEngine);
  const uint64_t context = Step("pxlocal");
  ASSERT_NE(context, 0u);
  camera.back_channel().remote().RecordLocalUpdate(camera.memory().Bytes(context, kContextBytes));
  for (const uint64_t protocol : {1u, 2u}) {
    for (const uint64_t vector : {0u, 1u}) {
      // Blocking: done on return; non-blocking: done once its signal is handled.
      EXPECT_EQ(Step("pxremote", protocol, vector), 0x13u) << protocol << ", " << vector;
    }
  }
  const auto& served = camera.back_channel().remote().served();
  ASSERT_EQ(served.size(), 4u);
  for (const auto& s : served) EXPECT_EQ(s.sub_command, 14u);
}

TEST_F(PixelEngineRig, AFailedRemoteUpdateIsAbortedAndATearDownStopsThePool) {
  Boot();
  (void)Step("bmrpc", kEnablePixelEngine);
  camera.back_channel().remote().RecordLocalUpdate(
      camera.memory().Bytes(Step("pxlocal"), kContextBytes));
  camera.back_channel().remote().Answer(14, 1);
  EXPECT_EQ(Step("pxremote", 2), 0x04u) << "aborted, no result, the pool still hands out tasks";
  camera.back_channel().remote().Answer(14, 6);
  EXPECT_EQ(Step("pxremote", 2), 0x0Cu) << "aborted, and no task is handed out any more";
}

}  // namespace

namespace {

/// Channel 0 of the phase-detection filter fed the two-depth scene by the AFE input (port 1): the
/// region it places in the AFE window and the tiles of the ":pdaf:" channel traces.
class PixelEngineChannel : public focus_test::FocusScenario {
 protected:
  static constexpr uint64_t kLens = 120;
  /// The scene's truth: left of x = 1490 in focus at 90, right of x = 1682 at 200, flat between.
  static constexpr int32_t kLeftEnd = 818 + 7 * 96, kRightStart = 818 + 9 * 96;

  /// After the boot: the filter made, channel 0 bound and configured with descriptor 0, its cell
  /// results traced.
  void Start() {
    ASSERT_NE(Step("mkfocus", 1) & focus_test::made::kPDAF, 0u);
    ASSERT_EQ(Step("pdafbind", 0), 0u);
    ASSERT_EQ(Step("pdafcfg", 0, 0, 1), 1u);
    ASSERT_EQ(Step("pdafprop", 0x789, 1), 0u);  // Channel traces of the cell results.
  }
  /// `count` frames (enough for the scene to measure every tile of its region, say); the last
  /// frame's channel trace, all zero when it has none.
  PDAF::Trace::Channel Frames(uint64_t count) {
    for (uint64_t k = 0; k < count; ++k) EXPECT_EQ(Step("pxframe", kLens, ++frame_), 0u);
    const auto traces = rig::camera::ReadPdafTraces(log());
    PDAF::Trace::Channel trace{};
    for (const auto& t : traces) {
      if (t.type != "channel" || t.index != static_cast<int64_t>(frame_)) continue;
      std::memcpy(&trace, t.data.data(), std::min(t.data.size(), sizeof(trace)));
    }
    return trace;
  }

 private:
  uint64_t frame_ = 0;
};

/// Bits 0-11 of a trace tile's word: the defocus × 8, signed.
double DefocusOf(const PDAF::Debug::Tile& tile) {
  return static_cast<int32_t>(tile.word.get() << 20) / (1 << 20) / 8.0;
}

TEST_F(PixelEngineChannel, TracedTileDefocusFollowsTheSceneDepthInBothForms) {
  Boot();
  Start();
  std::vector<PDAF::Debug::Tile> byEngine[2];
  for (const uint64_t engine : {0u, 1u}) {
    SCOPED_TRACE(engine != 0 ? "NEON64" : "SCALAR");
    ASSERT_EQ(Step("pdafprop", 0x782, engine), 0u);
    const PDAF::Trace::Channel trace = Frames(12);
    ASSERT_EQ(trace.slot, 0) << "cell results";
    const PDAF::Trace::RegionHeader& region = trace.regions[0];
    const uint32_t tiles = region.tiles.get();
    const int32_t columns = tiles & 63, width = tiles >> 6 & 1023, rows = tiles >> 16 & 63;
    ASSERT_GT(columns * rows, 0) << "the region in the AFE window";
    int left = 0, right = 0, flat = 0;
    for (int32_t j = 0; j < rows; ++j) {
      for (int32_t i = 0; i < columns; ++i) {
        const PDAF::Debug::Tile& tile = trace.tiles[j * columns + i];
        byEngine[engine].push_back(tile);
        const int32_t x0 = region.tileRect.x.get() + i * width, x1 = x0 + width;
        const uint16_t flags = tile.flags.get();
        SCOPED_TRACE(testing::Message() << "tile " << i << ", " << j);
        if (x1 <= kLeftEnd) {
          EXPECT_NEAR(DefocusOf(tile), 90.0 - kLens, 1.5);
          EXPECT_NE(flags & 0x20, 0) << "valid";
          ++left;
        } else if (x0 >= kRightStart) {
          EXPECT_NEAR(DefocusOf(tile), 200.0 - kLens, 1.5);
          EXPECT_NE(flags & 0x20, 0) << "valid";
          ++right;
        } else if (x0 >= kLeftEnd && x1 <= kRightStart) {
          EXPECT_EQ(flags & 0x21, 0x01) << "the flat band fails the texture test";
          ++flat;
        }
      }
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_GT(flat, 0);
  }
  ASSERT_EQ(byEngine[0].size(), byEngine[1].size());
  EXPECT_EQ(std::memcmp(byEngine[0].data(), byEngine[1].data(),
                        byEngine[0].size() * sizeof(PDAF::Debug::Tile)),
            0)
      << "SCALAR and NEON64 give the same tiles";
}

TEST_F(PixelEngineChannel, RemoteAnswersAbortTheUpdateOrStopThePool) {
  Boot();
  (void)Step("bmrpc", kEnablePixelEngine);
  Start();
  ASSERT_EQ(Step("pdafprop", 0x780, 2), 0u);  // REMOTE_NON_BLOCKING
  auto& remote = camera.back_channel().remote();
  // Answer 1: every frame's update goes to the host and is aborted without a result (no trace),
  // and the pool goes on handing out tasks.
  remote.Answer(14, 1);
  EXPECT_EQ(Frames(3).version.get(), 0u) << "no channel trace of an aborted update";
  ASSERT_EQ(remote.served().size(), 3u);
  for (const auto& served : remote.served()) EXPECT_EQ(served.status, 1u);
  // Answer 6, the tear-down: that update is aborted and no task is handed out any more.
  remote.Answer(14, 6);
  (void)Frames(3);
  ASSERT_EQ(remote.served().size(), 4u);
  EXPECT_EQ(remote.served().back().status, 6u);
}

}  // namespace
