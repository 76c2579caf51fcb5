// The pixel engine on the focus test image, natively and on arm64: tile defocus of a two-depth
// scene against its depth truth, the 8-lane pass equal to the scalar one on each core, and the
// task pool's life cycle with local requests.
#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"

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
