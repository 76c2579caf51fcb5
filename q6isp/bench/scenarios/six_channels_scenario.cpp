// What the real image takes on board 172 with its six channels set up by START and phase A's
// channels streaming (a 30 fps preview each, as the six-channel scenarios stream them): how long a
// second of that stream takes the rig, models and pixels included, and then its kernel pools,
// heap, shared memory and (on the emulated core) stacks and RAM; then the same after a second of
// phase B, the time-of-flight camera in the super-wide camera's place, with what the time of flight
// takes: the heap its stream's start adds and its sequencer's static object. The tests run only
// when asked for by name, as `q6isp_bench` does.
#include <chrono>

#include "q6isp/bench/scenarios/recorded_footprint.h"
#include "q6isp/tests/board172/six_fixture.h"

namespace {

using namespace std::chrono_literals;

/// Time for every channel's first frames, before the measured second.
constexpr auto kSettling = 200ms;
/// The core line's time-of-flight sequencer, one static object.
constexpr char kTofSequencer[] = "_ZN17CImageCaptureCore12tofSequencerE";

class SixPhases : public six_test::SixChannels {
 protected:
  void StartPhaseA() {
    Boot();
    StartSystem();
    for (const uint32_t channel : rig::board172::kPhaseA) StreamChannel(channel);
    board.RunFor(kSettling);
  }
  /// How long a second of the board takes the rig, recorded as "wall_us".
  void TimeASecond() {
    const auto start = std::chrono::steady_clock::now();
    board.RunFor(1s);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    q6isp_bench::RecordFigure("wall_us", took.count());
  }
  double HeapInUse() {
    return static_cast<double>(
        q6isp_bench::ImageFootprint(camera, debug).HeapStatistics().allocated);
  }
  double SharedInUse() {
    double shared = 0;
    for (const auto& [tag, size] : q6isp_bench::ImageFootprint(camera, debug).SharedBlocks()) {
      shared += size;
    }
    return shared;
  }
  void RecordFootprint() {
    q6isp_bench::ImageFootprint footprint(camera, debug);
    q6isp_bench::RecordFootprint(footprint, emulated());
  }
};

using SixPhaseA = SixPhases;
using SixPhaseB = SixPhases;

TEST_F(SixPhaseA, DISABLED_ASecondOfPhaseA) {
  StartPhaseA();
  TimeASecond();
  q6isp_bench::RecordFigure("channels", double(rig::board172::kPhaseA.size()));
  RecordFootprint();
}

// Phase B after phase A's second: the infrared and super-wide cameras stopped and the
// time-of-flight camera streaming its built-in sequence beside the others, so that every channel of
// the six has run when the footprint is read.
TEST_F(SixPhaseB, DISABLED_ASecondOfPhaseB) {
  StartPhaseA();
  board.RunFor(1s);
  for (const uint32_t channel : rig::board172::kStoppedForPhaseB) {
    ASSERT_TRUE(streams().Stop(channel)) << log();
  }
  board.RunFor(kSettling);
  const double heap_before = HeapInUse(), shared_before = SharedInUse();
  ASSERT_EQ(streams().StreamTimeOfFlight(), "") << log();
  board.RunFor(kSettling);
  q6isp_bench::RecordFigure("tof_heap", HeapInUse() - heap_before);
  q6isp_bench::RecordFigure("tof_shared", SharedInUse() - shared_before);
  q6isp_bench::RecordFigure("tof_static",
                            static_cast<double>(camera.core().Symbol(kTofSequencer).size));
  TimeASecond();
  q6isp_bench::RecordFigure("channels", double(rig::board172::kPhaseB.size()));
  RecordFootprint();
}

}  // namespace
