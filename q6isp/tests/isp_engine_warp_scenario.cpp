// The back-end scaler and warp driver as the board's models see it: its register writes on a
// shadow and its buffers (checked in the image against words worked out by hand), and the warp
// and sensor co-processors it loads, starts and stops.
#include <regex>
#include <string>
#include <vector>

#include "q6isp/IspEngine/wire/bes_proc.h"
#include "q6isp/tests/isp_engine_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"
#include "rig/testing/scenario.h"

namespace {

using namespace engine_test;
using testing::HasSubstr;
using testing::Not;

class IspEngineWarp : public rig::Scenario {
 protected:
  void Run(Job job) {
    Boot(job);
    Over(job);
  }
  void Boot(Job job) {
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
  }
  void Over(Job job) { host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n"); }
  const std::string& log() { return host.log().text(); }
  /// The two bus addresses that a log line of `prefix` gives.
  std::pair<uint64_t, uint64_t> Planes(const std::string& prefix) {
    std::smatch match;
    const std::regex line(prefix + " 0x([0-9a-f]+) 0x([0-9a-f]+)\n");
    if (!std::regex_search(log(), match, line)) ADD_FAILURE() << "no line " << prefix;
    return {std::stoull(match[1], nullptr, 16), std::stoull(match[2], nullptr, 16)};
  }
  /// The bytes of its stack that an agent's task used, as its job printed them.
  size_t StackUsed(const std::string& agent) {
    std::smatch match;
    const std::regex line(agent + " stack used (\\d+) of");
    if (!std::regex_search(log(), match, line)) ADD_FAILURE() << "no stack line of " << agent;
    const size_t used = std::stoull(match[1]);
    RecordProperty(agent + " stack used", static_cast<int>(used));
    return used;
  }
  /// The bus address of the vision job's array buffer `b`.
  uint64_t BufferAt(unsigned b) {
    std::smatch match;
    const std::regex line("vision buffer " + std::to_string(b) + " at 0x([0-9a-f]+)\n");
    if (!std::regex_search(log(), match, line)) ADD_FAILURE() << "no buffer " << b;
    return std::stoull(match[1], nullptr, 16);
  }
  /// An NV12 picture of `width` x `height` whose lines lie `stride` apart in two planes.
  std::vector<uint8_t> Nv12(std::pair<uint64_t, uint64_t> planes, uint32_t width, uint32_t height,
                            uint32_t stride) {
    std::vector<uint8_t> picture;
    for (uint32_t y = 0; y < height * 3 / 2; ++y) {
      const uint64_t row = y < height ? planes.first + uint64_t{y} * stride
                                      : planes.second + uint64_t{y - height} * stride;
      const std::span<std::byte> bytes = board.bus().Bytes(row, width);
      for (std::byte b : bytes) picture.push_back(std::to_integer<uint8_t>(b));
    }
    return picture;
  }

  rig::CameraBoard camera{board, "isp_engine"};
  rig::VrnHost& host = camera.host();
};

TEST_F(IspEngineWarp, TheDriverProgramsTheBlockAndRunsTheCoprocessorsWhileItLives) {
  Run(Job::kBesDriver);
  EXPECT_THAT(log(), HasSubstr(": ok\n"));
  EXPECT_THAT(log(), Not(HasSubstr("FAIL")));
  // Unsupported scaler numbers and one-plane warps are reported.
  for (const char* text : {"EnableScaler(): Scaler 2 is not supported in Q8's BES.",
                           "SetScalerVertNumTap(): Scaler 2 is not supported in Q8's BES.",
                           "SetupWarpConfig(): Scaler 5 is not supported in Q8's BES.",
                           "Does not support 1 plane for Faskel WARP", "Invalid passId: 2",
                           "Invalid numPass: 3, not initialized"}) {
    EXPECT_THAT(log(), HasSubstr(text));
  }
  // The first driver loaded both images and started both processors once; the second driver
  // loaded nothing; power-off and resume restarted the warp processor; the last driver stopped
  // both.
  const rig::camera::BackEndScaler& back_end = camera.back_end();
  EXPECT_EQ(back_end.warp().starts(), 2u);
  EXPECT_EQ(back_end.sensor().starts(), 1u);
  EXPECT_FALSE(back_end.warp().running());
  EXPECT_FALSE(back_end.sensor().running());
  // The images are opaque: most of their words are not 0, and what lies beyond them was cleared.
  auto nonzero = [](rig::Storage& memory, uint32_t first, uint32_t end) {
    unsigned count = 0;
    for (uint32_t offset = first; offset < end; offset += 4) count += memory.Peek32(offset) != 0;
    return count;
  };
  EXPECT_GT(nonzero(camera.back_end().warp_memory(), 0, 2'940), 700u);
  EXPECT_GT(nonzero(camera.back_end().sensor_memory(), 0, 1'784), 400u);
  EXPECT_EQ(nonzero(camera.back_end().warp_memory(), 2'940, 4'092), 0u);
  // The distortion tables ran on a task of 16 KiB, and a quarter of it stayed unused.
  EXPECT_LE(StackUsed("distortion tables"), 16 * 1024 * 3 / 4);
}

constexpr uint32_t kWidth = 1024, kHeight = 256;

// The coefficient buffers are worked out by hand: command 1, 32-pixel columns and rows, then per
// strip boundary the corners in 12.4 and w - 1 in 16.16. The warped pictures are judged against
// the input and against ffmpeg's crop of it.
TEST_F(IspEngineWarp, AWarpTilePassCopiesAnIdentityAndCropsAShift) {
  // The pictures are judged while the job still holds them.
  Boot(Job::kWarpTiles);
  host.AwaitLog("warp pass 1: ");
  const std::vector<rig::camera::BackEndScaler::Job>& jobs = camera.back_end().jobs();
  ASSERT_EQ(jobs.size(), 2u);
  const std::vector<uint32_t> identity = {0x0820'0001, 0x0000'0420, 0,    0,     0,     16384, 0,
                                          0,           0,           2048, 0,     16384, 2048,  0,
                                          0,           4096,        0,    16384, 4096,  0};
  const std::vector<uint32_t> shifted = {0x0410'0001, 0x0000'0410, 256,  128, 0,    8448, 128,
                                         0,           256,         2176, 0,   8448, 2176, 0};
  EXPECT_EQ(jobs[0].coefficients, identity);
  EXPECT_EQ(jobs[1].coefficients, shifted);
  for (const auto& job : jobs) {
    EXPECT_EQ(job.source, q6isp::wire::bes_proc::kOneScalerSource);
    EXPECT_EQ(camera.banks().bank(job.bank).Peek32(0x8F4), 28u) << "the scaler's pipe select";
  }
  const auto input = Nv12(Planes("warp input"), kWidth, kHeight, kWidth);
  EXPECT_EQ(Nv12(Planes("warp output 0"), kWidth, kHeight, kWidth), input);
  EXPECT_EQ(Nv12(Planes("warp output 1"), 512, 128, kWidth),
            rig::ffmpeg::CropNv12(input, kWidth, kHeight, 512, 128, 16, 8));
  Over(Job::kWarpTiles);
  EXPECT_THAT(log(), HasSubstr("warp pass 0: handed 8 first input sizes 0 0\n"));
  EXPECT_THAT(log(), HasSubstr("warp pass 1: handed 8 first input sizes 0 0\n"));
}

// Tables whose tiles, offsets or matrices do not fit are refused: nothing starts, and the buffers
// are still handed on. An agent without a request shadow refuses every run the same way.
TEST_F(IspEngineWarp, TilesThatDoNotFitAreRefusedAndTheSetStillHandedOn) {
  Run(Job::kWarpTiles);
  EXPECT_EQ(camera.back_end().jobs().size(), 2u) << "only the two good passes ran";
  for (unsigned pass = 2; pass <= 6; ++pass) {
    EXPECT_THAT(log(), HasSubstr("warp pass " + std::to_string(pass) +
                                 ": handed 8 first input sizes 0 0\n"));
  }
  for (const char* text : {"BesUserAgent: 33 tiles, at most 32",
                           "BesUserAgent: tile table at 4000 lies outside the configuration",
                           "BesUserAgent: tile refused: more than 70 matrices",
                           "BesUserAgent: tile refused: matrices outside the configuration",
                           "BesUserAgent: tile refused: a rectangle outside its picture",
                           "BesStarvedAgent: no request shadow is free, warps are refused",
                           "BesStarvedAgent: no request shadow, the warp is refused"}) {
    EXPECT_THAT(log(), HasSubstr(text));
  }
  // The pool's 23 shadows less the two that the user agent's workers hold.
  EXPECT_THAT(log(), HasSubstr("starved agent: 21 shadows taken, driver none\n"));
  EXPECT_THAT(log(), HasSubstr("starved pass 0: handed 8 first input sizes 0 0\n"));
  // A quarter of the agent's stack stays unused.
  EXPECT_LE(StackUsed("BesUserAgent"), 16 * 1024 * 3 / 4);
}

// The vision list: two runs of the global operation on source 18, banks 0 then 1, the second
// after the first is done; the key points against closed forms of the inputs, sample (x, y) =
// 16 x + 32 y + b of the run's first buffer b; the hand-on and the skipped entries.
TEST_F(IspEngineWarp, AVisionListRunsItsGoodEntriesInTurnOnBothBanks) {
  Boot(Job::kVisionList);
  host.AwaitLog("vision operation: ");
  const auto& runs = camera.offline_blocks().runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].source, 18u);
  EXPECT_EQ(runs[1].source, 18u);
  EXPECT_EQ(runs[0].bank, 0u);
  EXPECT_EQ(runs[1].bank, 1u);
  EXPECT_GE(runs[1].start, runs[0].done) << "one operation at a time";
  // A ramp's response |4 I - the four neighbours| is (I - left) - (right - I) + (I - up) -
  // (down - I), the edges clamped: 0 inside, 16 at the left and right, 32 at the top and bottom,
  // 48 at (0, 0) and (63, 31), 16 at the other two corners. Of the 8 x 4 cells of 8 x 8 only
  // those two pass the thresholds of 40; they lie in tiles (0, 0) and (4, 4) of 13 x 7.
  const uint32_t corners[] = {0, 63 | 31u << 11};
  const unsigned cornerTiles[] = {0, 24};
  for (unsigned r = 0; r < 2; ++r) {
    const uint32_t b = 7 * r;
    const uint64_t result = BufferAt(b + 6);
    EXPECT_EQ(board.bus().Read32(result), 2u) << r;
    EXPECT_EQ(board.bus().Read32(result + 4), 2u * 48) << r;
    // The run's record names a block of 64 bytes: the count, the sum and the first 14 tiles; the
    // tiles after them stay as the buffer held them (zero).
    constexpr unsigned kTilesInBlock = (64 - 8) / 4;
    for (unsigned tile = 0; tile < 25; ++tile) {
      const bool corner = std::ranges::find(cornerTiles, tile) != std::end(cornerTiles);
      const uint32_t want = corner && tile < kTilesInBlock ? 1u : 0u;
      EXPECT_EQ(board.bus().Read32(result + 8 + 4 * tile), want) << r << " " << tile;
    }
    const uint64_t words = BufferAt(b + 2);
    for (unsigned k = 0; k < 2; ++k) EXPECT_EQ(board.bus().Read32(words + 4 * k), corners[k]) << k;
    EXPECT_EQ(board.bus().Read32(words + 8), 0u) << "two words";
  }
  Over(Job::kVisionList);
  EXPECT_THAT(log(), HasSubstr("vision hand-on 0: 3 buffers, first array 14\n"));
  EXPECT_THAT(log(), HasSubstr("vision hand-on 1: 5 buffers, first array 0\n"));
  EXPECT_THAT(log(), HasSubstr("vision hand-on 2: 5 buffers, first array 5\n"));
  EXPECT_THAT(log(), HasSubstr("vision hand-on 3: 4 buffers, first array 10\n"));
  EXPECT_THAT(log(), HasSubstr("vision operation: type 9, banks 1 1, stored bank field 0\n"));
  EXPECT_LE(StackUsed("VisionUserAgent"), 16 * 1024 * 3 / 4);
  // A later list's operation at the same list position keeps packets of its own.
  EXPECT_THAT(log(), HasSubstr("vision second set: 3 buffers handed\n"));
  EXPECT_THAT(log(), HasSubstr("vision packets of operations 3 and 4: apart\n"));
  for (const char* text : {"GPVis: operation 300 at entry 2 is out of range",
                           "GPVis: run entry 2 names no operation, skipped",
                           "GPVis: run entry 3 has more than seven buffers, skipped",
                           "GPVis: run entry 4 names a buffer out of range, skipped",
                           "GPVis: local operation 300 is out of range",
                           "GPVis: run entry 5 names no operation, skipped",
                           "GPVis: list entry 3 lies outside the list",
                           "GPVis: run entry 6 lies outside the run list"}) {
    EXPECT_THAT(log(), HasSubstr(text));
  }
}

}  // namespace
