// The focus loop with phase detection: the AFE processing stand-in programs the AFE unit for each
// frame, the rig's unit model writes the records of the sensor's focus pixels at the frame's end
// from the scene and the lens model (the rig's own encoding of the defocus), the phase-detection
// filter measures them and its result drives the focus filter. Judged against the scene's
// in-focus position and the lens model, and against the unit's registers as the rig reads them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_rig.h"
#include "q6isp/wire/host_metadata.h"
#include "rig/devices/camera/afe_site_encoding.h"
#include "rig/devices/camera/afe_unit.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
namespace camera = rig::camera;
constexpr auto kFrame = 33'333us;
constexpr auto kMidExposure = 5ms;
/// The unit's frame end, inside the stand-in's wait for it.
constexpr auto kAfeFrameEnd = 8ms;

// Descriptor 0's sensor: 4224 x 3024, focus pixels H0, H1 every 16 x 8 and V0, V1 every 8 x 16
// on a grid of 8 x 8 cells from (18, 18), pattern kind 1.
constexpr uint32_t kSensorWidth = 4224, kSensorHeight = 3024;
camera::PhaseLayout Descriptor0Layout() {
  return {.patternKind = 1,
          .gridOriginX = 18,
          .gridOriginY = 18,
          .gridStepX = 8,
          .gridStepY = 8,
          .areas = {{0, 18, 19, 262, 374, 16, 8},
                    {1, 26, 19, 262, 374, 16, 8},
                    {2, 22, 23, 524, 187, 8, 16},
                    {3, 22, 31, 524, 187, 8, 16}}};
}

// The AFE unit's registers, as the rig reads them in bank 0.
constexpr uint64_t kAfeBlock = 0x28000 + 0x1C8, kOutputDma = 0x90CA4;
constexpr uint64_t W(uint32_t word) { return 4 * uint64_t{word}; }

constexpr uint64_t kPrepared = 0xFFFF;
uint64_t Posted(uint64_t counts) { return counts >> 16 & 0xFFFF; }
uint64_t Relayed(uint64_t counts) { return counts >> 32 & 0xFFFF; }
uint64_t Status(uint64_t last) { return last & 0xFF; }

class PhaseDetectionLoop : public rig::Scenario {
 protected:
  void Start(uint32_t descriptor) {
    rig.Boot();
    ASSERT_NE(rig.Step("afattach"), 0u);
    ASSERT_NE(rig.Step("mkfocus", 1) & focus_test::made::kAF, 0u);
    // The first frame wires channel 0 of the focus filter.
    ASSERT_NE(Frame() & focus_test::posted::kResult, 0u);
    ASSERT_EQ(rig.Step("pdafloop", descriptor, 1), 1u)
        << "the channel's sensor has phase detection";
  }
  /// One frame, 30 a second: the unit writes its records at the frame's end with the lens as it
  /// is at mid-exposure.
  uint64_t Frame() {
    const rig::Time start = board.now();
    const double lens = rig.LensIn(kMidExposure);
    const uint32_t number = frame++;
    board.After(kAfeFrameEnd, [this, lens, number] {
      if (blankRecords) {
        BlankRecords();
        return;
      }
      written = units.FrameEnd(0, 0, layout, [this, lens, number](const camera::PhaseSite& site) {
        return encoder.Encode(site, rig.focus, lens, number);
      });
    });
    const uint64_t posted = rig.Frame(number, kMidExposure);
    const rig::Duration rest = start + kFrame - board.now();
    if (rest > rig::Duration::zero()) board.RunFor(rest);
    return posted;
  }
  const q6isp::wire::sCIspMetaDataSharedAF& Section() {
    return *reinterpret_cast<const q6isp::wire::sCIspMetaDataSharedAF*>(rig.exchange().afSection);
  }
  /// Frames until the lens model is at `position`, after a manual move there.
  void MoveLensTo(uint32_t position) {
    ASSERT_EQ(rig.Step("afpropw", 0, 0x72B, 0), 0u);
    ASSERT_EQ(rig.Step("manpos", 0, position, 0), 0u);
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_NEAR(rig.LensIn(0us), position, 0.5) << "the lens model";
  }
  double Target() { return static_cast<double>(static_cast<int64_t>(rig.Step("pdaftgt"))) / 1000; }
  /// What the unit writes, as the scene's encoding gives it, for a sensor whose only phases
  /// compare along stripes: no phase and no magnitude at any site. The unit model lays out pattern
  /// kinds 1 and 3; this writes the programmed output whole.
  void BlankRecords() {
    if ((Register(kOutputDma) & 1) == 0) return;
    const uint64_t address = uint64_t{Register(kOutputDma + W(4)) >> 6} << 6;
    const uint64_t bytes = 4 * uint64_t{Register(kOutputDma + W(5)) & 0x3FFFFFF};
    std::ranges::fill(board.bus().Bytes(address, bytes), std::byte{0});
    ++blanked;
  }
  uint32_t Register(uint64_t offset) { return rig.camera.banks().bank(0).Peek32(offset); }
  const q6isp::sMetaDataPDAFFrame& Facts() { return rig.exchange().meta.pdafFrame; }

  rig::Board board;
  focus_test::FocusRig rig{board};
  camera::AfeUnits units{board, rig.camera.banks()};
  camera::PhaseLayout layout = Descriptor0Layout();
  camera::PhaseSiteEncoder encoder{{.conversion = {0.3, 2.5, 3.4, 1.0},
                                    .frameWidth = kSensorWidth,
                                    .frameHeight = kSensorHeight}};
  uint32_t frame = 0;
  size_t written = 0;
  bool blankRecords = false;
  uint32_t blanked = 0;
};

/// The focus pixels of `layout` inside [x0, x1) x [y0, y1) on whole cells of its grid.
size_t SitesIn(const camera::PhaseLayout& layout, uint32_t x0, uint32_t y0, uint32_t x1,
               uint32_t y1) {
  const uint32_t columns = (x1 - x0) / layout.gridStepX, rows = (y1 - y0) / layout.gridStepY;
  size_t count = 0;
  for (const camera::PhaseArea& area : layout.areas) {
    for (uint32_t j = 0; j < area.countY; ++j) {
      for (uint32_t i = 0; i < area.countX; ++i) {
        const uint32_t x = area.originX + i * area.stepX, y = area.originY + j * area.stepY;
        if (x < x0 || y < y0) continue;
        if ((x - x0) / layout.gridStepX < columns && (y - y0) / layout.gridStepY < rows) ++count;
      }
    }
  }
  return count;
}

TEST_F(PhaseDetectionLoop, TheStandInProgramsTheUnitAndThePhaseFilterGetsItsRecords) {
  rig.focus.Add({.area = {0, 0, 1, 1}, .inFocus = 180, .contrast = 64});
  Start(0);
  for (int i = 0; i < 3; ++i) Frame();

  // The window the stand-in wrote into the frame's facts covers the cells the unit was
  // programmed with: the same cells of 8 x 8, the facts' corner on the sensor's focus grid.
  const q6isp::wire::sBTRect& window = Facts().afeWindow[0];
  ASSERT_GT(window.width, 0u);
  ASSERT_GT(window.height, 0u);
  EXPECT_EQ((window.x - layout.gridOriginX) % layout.gridStepX, 0u);
  EXPECT_EQ((window.y - layout.gridOriginY) % layout.gridStepY, 0u);
  const uint32_t start = Register(kAfeBlock + W(114)), end = Register(kAfeBlock + W(115));
  const uint32_t x0 = start & 0x1FFF, y0 = start >> 16 & 0x1FFF;
  const uint32_t x1 = end & 0x1FFF, y1 = end >> 16 & 0x1FFF;
  EXPECT_LE(x0, window.x);
  EXPECT_LT(window.x - x0, layout.gridStepX);
  EXPECT_LE(y0, window.y);
  EXPECT_LT(window.y - y0, layout.gridStepY);
  EXPECT_EQ((x1 - x0) / layout.gridStepX, window.width / layout.gridStepX);
  EXPECT_EQ((y1 - y0) / layout.gridStepY, window.height / layout.gridStepY);
  EXPECT_NE(Register(kAfeBlock) & (3u << 22), 0u) << "extraction on";
  EXPECT_EQ(Register(kOutputDma) & 1, 1u) << "output DMA on";
  const uint64_t bytes = 4 * uint64_t{Register(kOutputDma + W(5)) & 0x3FFFFFF};
  EXPECT_GT(bytes, 0u);

  // Every focus pixel of the window got its record, within the programmed size.
  EXPECT_EQ(written, SitesIn(layout, x0, y0, x1, y1));
  EXPECT_LE(written * sizeof(camera::PackedSiteRecord), bytes);
  EXPECT_GT(written, 0u);

  // Each frame was prepared, handed to the phase-detection filter and its result passed on.
  const uint64_t counts = rig.Step("pdafcnt");
  EXPECT_EQ(counts & kPrepared, 3u);
  EXPECT_EQ(Posted(counts), 3u);
  EXPECT_GE(Relayed(counts), 3u);
  EXPECT_EQ(units.frames(0), 4u) << "the frame before the line was wired too, unprogrammed";
  EXPECT_EQ(rig.log().find("the AFE unit did not end its frame"), std::string::npos)
      << "the stand-in saw both of the unit's interrupts each frame";
  EXPECT_EQ(Status(rig.Step("pdaflast")), 2u) << "TRACKING\n" << rig.log();
}

/// What the scenarios read of the phase-detection filter's newest result.
struct PhaseResult {
  uint32_t status;
  uint16_t focusPos, goal, validPercent;
  bool stable;
  double target;
};

// Region 0's first tiles and the scene's confidence in the result's debug record.
constexpr uint64_t kDebugTiles = 12 + 956 + 16, kDebugTotalConf = 12 + 188 + 752;
constexpr uint64_t kTileValid = 1u << 5;

/// Scenario 4: continuous focus with phase detection drives the lens from 60 to the plane at
/// L* = 180 in two steps (the result's step limit is 64), without a contrast search, and holds it.
TEST_F(PhaseDetectionLoop, PhaseDetectionConvergesOnThePlaneAndHoldsIt) {
  rig.focus.Add({.area = {0, 0, 1, 1}, .inFocus = 180, .contrast = 64});
  Start(0);
  MoveLensTo(60);
  ASSERT_EQ(rig.Step("pdafen", 1), 0u);
  ASSERT_EQ(rig.Step("pdafdbg", 0, 1, 1), 0u);
  ASSERT_EQ(rig.Step("pdafcaf", 1, 0), 0u);

  std::vector<uint16_t> best;
  std::vector<PhaseResult> results;
  std::vector<int> offsets;
  std::vector<double> lens;
  for (int i = 0; i < 40; ++i) {
    Frame();
    const uint64_t last = rig.Step("pdaflast");
    results.push_back({static_cast<uint32_t>(Status(last)), static_cast<uint16_t>(last >> 8),
                       static_cast<uint16_t>(last >> 24), static_cast<uint16_t>(last >> 40),
                       (last >> 56 & 1) != 0, Target()});
    best.push_back(Section().bestScanPos);
    offsets.push_back(Section().pdafTargetOffset);
    lens.push_back(rig.LensIn(0us));
    EXPECT_EQ(Section().pdafStatus, 2u) << "frame " << i;
    EXPECT_NE(Section().focusStatus, 1u) << "no contrast search, frame " << i;
    if (i == 0) {
      // The first measurement: every tile measured is valid, and the scene is confident.
      for (uint64_t k = 0; k < 7; ++k) {
        EXPECT_NE(rig.Step("pdafdbat", kDebugTiles + 8 * k) >> 32 & kTileValid, 0u) << k;
      }
      EXPECT_GT(static_cast<uint32_t>(rig.Step("pdafdbat", kDebugTotalConf)), 20'000u);
    }
  }

  // The first result tracks, its estimate the plane read from its bin (at most 4 (1 - 0.7) low).
  EXPECT_EQ(results[0].status, 2u) << "TRACKING";
  EXPECT_GE(results[0].target, 178.8);
  EXPECT_LE(results[0].target, 180.0);
  EXPECT_GE(offsets[0], 475);
  EXPECT_LE(offsets[0], 480);
  EXPECT_EQ(offsets[0], std::lround(4 * (results[0].target - 60)));

  // 60, 124 (the step limit), then the plane; the lens model there.
  EXPECT_EQ(best[0], 124);
  const auto onTarget = std::ranges::find_if(best, [](uint16_t b) { return b != 124; });
  ASSERT_NE(onTarget, best.end());
  EXPECT_TRUE(*onTarget == 179 || *onTarget == 180) << *onTarget;
  const size_t arrived = static_cast<size_t>(onTarget - best.begin());
  ASSERT_LE(arrived + 1 + 30, best.size());
  for (size_t i = arrived; i < arrived + 31; ++i) {
    EXPECT_NEAR(best[i], 180, 2) << "frame " << i;
    EXPECT_NEAR(lens[i], 180, 2) << "the lens model, frame " << i;
  }
  // On target from the frame after the move: |0xAB8| <= 8; stable from the third still frame.
  const size_t still = arrived + 1;
  for (size_t i = still; i < results.size(); ++i) {
    EXPECT_LE(std::abs(offsets[i]), 8) << "frame " << i;
    EXPECT_EQ(results[i].focusPos, best[arrived]) << "frame " << i;
    EXPECT_EQ(results[i].stable, i >= still + 2) << "frame " << i;
  }
}

/// One frame of a focus-now lock, as the scenarios judge it.
struct LockFrame {
  double ms;  ///< The frame's start, after the command.
  uint32_t status;
  uint16_t focusPos;
  uint16_t best;
  uint32_t sequence;  ///< The AF section's focus-now sequence word.
  bool afDone;
};

class FocusNowLock : public PhaseDetectionLoop {
 protected:
  static constexpr uint32_t kTag = 7, kTimeLimitMs = 500;
  static constexpr uint64_t kLockWhenDone = 1, kContrastOneShot = 1 << 8;

  /// Scenario 4's set-up, then the host's focus-now {usePDAF 1, lockWhenDone 1, timeLimit 500,
  /// focusMethod 1, intentSelect 0, commandTag 7} to both filters; `frames` frames.
  std::vector<LockFrame> Lock(bool hold, int frames) {
    rig.focus.Add({.area = {0, 0, 1, 1}, .inFocus = 180, .contrast = 64});
    Start(0);
    MoveLensTo(60);
    EXPECT_EQ(rig.Step("pdafen", 1), 0u);
    EXPECT_EQ(rig.Step("pdafcaf", 1, 0), 0u);
    rig.actuator.Hold(hold);
    const rig::Time command = board.now();
    EXPECT_EQ(rig.Step("pdafnow", kTimeLimitMs, kTag, kLockWhenDone | kContrastOneShot), 0u);
    std::vector<LockFrame> out;
    for (int i = 0; i < frames; ++i) {
      const double ms = std::chrono::duration<double, std::milli>(board.now() - command).count();
      Frame();
      const uint64_t last = rig.Step("pdaflast");
      out.push_back({ms, static_cast<uint32_t>(Status(last)), static_cast<uint16_t>(last >> 8),
                     Section().bestScanPos, Section().focusNowSequence,
                     rig.exchange().result.afDone != 0});
    }
    return out;
  }
  static size_t FirstWith(const std::vector<LockFrame>& frames, uint32_t status) {
    const auto at =
        std::ranges::find_if(frames, [status](const LockFrame& f) { return f.status == status; });
    return static_cast<size_t>(at - frames.begin());
  }
  /// The lock completes on its LOCKED frame and not before; LOCKED holds from then on.
  static void ExpectCompletionAt(const std::vector<LockFrame>& frames, size_t locked) {
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].status == 4, i >= locked) << "frame " << i;
      EXPECT_EQ(frames[i].sequence == kTag, i >= locked) << "0xAD8, frame " << i;
    }
    EXPECT_TRUE(frames[locked].afDone);
    if (locked > 0) EXPECT_FALSE(frames[locked - 1].afDone);
  }
};

/// Scenario 7: the lock waits for 128 measured tiles while the lens already moves, tracks, and
/// locks once the lens has been on target for 66 ms; the AF completes on that frame.
TEST_F(FocusNowLock, LocksAfterTheGoalOfTilesAndTheTimeOnTarget) {
  const std::vector<LockFrame> frames = Lock(false, 20);
  // PENDING until 128 tiles are measured: 24 tiles a frame (3 of the region's 11 columns of 8),
  // so the sixth frame, which brings the count to 144, tracks.
  const size_t tracking = FirstWith(frames, 2);
  ASSERT_LT(tracking, frames.size());
  EXPECT_EQ(tracking, 5u);
  for (size_t i = 0; i < tracking; ++i) EXPECT_EQ(frames[i].status, 3u) << "PENDING, frame " << i;
  EXPECT_EQ(frames[0].best, 124) << "the lens moves while pending";
  EXPECT_EQ(frames[tracking - 1].best, 180);
  EXPECT_NEAR(rig.LensIn(0us), 180, 1) << "the lens model";

  // On target since the first tracking frame; locked on the first frame more than 66 ms later.
  const size_t locked = FirstWith(frames, 4);
  ASSERT_LT(locked, frames.size());
  EXPECT_GT(frames[locked].ms - frames[tracking].ms, 66.0);
  EXPECT_LE(frames[locked - 1].ms - frames[tracking].ms, 66.0);
  for (size_t i = tracking; i < locked; ++i) EXPECT_EQ(frames[i].status, 2u) << "frame " << i;
  ExpectCompletionAt(frames, locked);
}

/// Scenario 7 with the actuator on hold: the lens stays at 60 while the filters believe it moved,
/// so each measurement asks for another 120; at the end of the range (a target beyond 255 is on
/// target at 255) the lock completes once it has been there 66 ms, inside the time limit, and in
/// any case before 500 ms + 500 ms.
TEST_F(FocusNowLock, WithTheActuatorOnHoldLocksAtTheEndOfTheRangeInTime) {
  const std::vector<LockFrame> frames = Lock(true, 40);
  EXPECT_NEAR(rig.LensIn(0us), 60, 1) << "the lens model: held";
  const size_t locked = FirstWith(frames, 4);
  ASSERT_LT(locked, frames.size());
  EXPECT_LE(frames[locked].ms, kTimeLimitMs + 500.0);
  const auto atEnd =
      std::ranges::find_if(frames, [](const LockFrame& f) { return f.focusPos == 255; });
  ASSERT_NE(atEnd, frames.end());
  const size_t end = static_cast<size_t>(atEnd - frames.begin());
  EXPECT_GT(frames[locked].ms - frames[end].ms, 66.0);
  EXPECT_LE(frames[locked - 1].ms - frames[end].ms, 66.0);
  ExpectCompletionAt(frames, locked);
}

/// The "OUT" lines of channel 0 in `log` (logging bit 4).
std::vector<std::string> ResultLines(const std::string& log) {
  std::vector<std::string> lines;
  for (size_t at = log.find("PDAF:CH0 OUT "); at != std::string::npos;
       at = log.find("PDAF:CH0 OUT ", at + 1)) {
    lines.push_back(log.substr(at, log.find('\n', at) - at));
  }
  return lines;
}

/// Scenario 5: descriptor 1 has horizontal phases only and the plane has horizontal stripes, so
/// phase detection sees nothing: every result is NO_DATA, unavailable, without valid tiles, and
/// moves no lens. A focus hint then starts a contrast scan, which ends at the sharpest default
/// position for L* = 100.
TEST_F(PhaseDetectionLoop, BlindPhaseDetectionLeavesTheLensToAContrastScan) {
  rig.focus.Add({.area = {0, 0, 1, 1},
                 .inFocus = 100,
                 .contrast = 64,
                 .texture = camera::scene::Texture::kHorizontalStripes});
  blankRecords = true;
  Start(1);
  ASSERT_EQ(rig.Step("pdafen", 1), 0u);
  ASSERT_EQ(rig.Step("pdafprop", 0x783, 0x10, 0), 0u) << "the OUT lines";
  ASSERT_EQ(rig.Step("pdafcaf", 1, 0), 0u);
  const double start = rig.LensIn(0us);
  auto expectBlind = [this](int i) {
    const uint64_t last = rig.Step("pdaflast");
    EXPECT_EQ(Status(last), 1u) << "NO_DATA, frame " << i;
    EXPECT_EQ(last >> 40 & 0xFFFF, 0u) << "valid tiles, frame " << i;
    EXPECT_EQ(Section().pdafStatus, 1u) << "frame " << i;
  };
  for (int i = 0; i < 5; ++i) {
    Frame();
    expectBlind(i);
    EXPECT_NE(Section().focusStatus, 1u) << "no scan before the hint, frame " << i;
  }
  EXPECT_NEAR(rig.LensIn(0us), start, 0.5) << "no phase-detection move";

  ASSERT_EQ(rig.Step("afhint"), 0u);
  Frame();
  EXPECT_EQ(Section().focusStatus, 1u) << "the next frame starts the single focus";
  EXPECT_EQ(rig.Step("afpropr", 0, 0x737), uint64_t{1} << 32);
  int frames = 0;
  while (Section().focusStatus == 1 && frames++ < 40) {
    Frame();
    expectBlind(5 + frames);
  }
  EXPECT_EQ(Section().focusStatus, 0u) << "the scan ended";
  EXPECT_EQ(Section().bestScanPos, 96);
  EXPECT_NEAR(rig.LensIn(0us), 96, 1) << "the lens model";
  EXPECT_EQ(blanked, frame - 1) << "every frame after the line was wired had AFE output";

  const std::vector<std::string> lines = ResultLines(rig.log());
  ASSERT_GE(lines.size(), frame - 1);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find(" NO_DATA "), std::string::npos) << line;
    const size_t percent = line.find("% ");
    ASSERT_NE(percent, std::string::npos) << line;
    EXPECT_EQ(line.substr(percent - 2, 2), " 0") << line;
    EXPECT_EQ(line[percent + 4], 'X') << "not available: " << line;
  }
}

}  // namespace
