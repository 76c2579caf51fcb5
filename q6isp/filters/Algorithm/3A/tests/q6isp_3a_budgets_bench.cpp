// What the 3A filters and engines cost the image per frame and channel, in its own instructions,
// through the 3A test image in lock step with the scene: a whole frame of each filter, and the
// parts of it that have budgets of their own (metering with and without outlier clipping, the
// exposure step and its split, flicker detection on banded light, the white-balance engine's
// frame, one command from the setter to its handler). A part's figure includes what it calls;
// functions that the release build inlines are counted with their caller. Then how often the
// image allocates over frames of every channel, and how much faster than real time the image and
// its models run a frame of every channel, and, on the emulated core, how deep each 3A task's
// stack has been. Face-weighted metering and slow sync have no path through this image (no
// region-of-interest node is ever recorded, no setter row selects the metering mode, and the
// tuning double denies slow sync); the engines' own benchmarks time them.
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/filters/Algorithm/3A/CAMFBase.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/filters/Algorithm/3A/awb_commands.h"
#include "q6isp/filters/Algorithm/3A/tests/lock_step_scene.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using test3a::Filter;
using test3a::LockStepScene;
namespace board = test3a::board;
namespace scene = rig::camera::scene;

constexpr char kImage[] = "q6isp_3a_test_image";
constexpr uint32_t kExposureOnly = 1;
constexpr uint32_t kWhiteBalanceOnly = 2;
/// Tiles left out of the weighted sum when clipping: the ranking then runs every frame.
constexpr uint32_t kClipCount = 16;
constexpr double kFrameSeconds = 1.0 / 30;

/// The state a measured frame starts from.
enum class Setup {
  kSteady,         ///< Channel 0 converged on grey, no clipping: the frame keeps the exposure.
  kSteadyClipped,  ///< The same with outlier clipping.
  kStepping,       ///< Converged, then the scene darkens: the frame steps and splits.
  kBanded,         ///< 50 Hz mains: the detector counts crossings on the measured frame.
  kWhiteBalance,   ///< The automatic scheme settled under warm light.
  kInfrared,       ///< Channel 3 of "AEIR" on its target.
};

class Budgets {
 public:
  explicit Budgets(Setup setup) : setup_(setup) {
    rig_.Boot();
    switch (setup) {
      case Setup::kSteady:
      case Setup::kSteadyClipped:
      case Setup::kStepping:
        if (setup == Setup::kSteadyClipped) {
          (void)rig_.Setter(Filter::kAE, kAEOutlierClipCountSet, 0, {kClipCount});
        }
        Frames(10, kExposureOnly);
        if (setup == Setup::kStepping) rig_.scene_.DivisorSet(50'000.0);
        break;
      case Setup::kBanded:
        rig_.scene_.FlickerSet({.frequencyHz = 100.0, .depth = 0.2});
        Frames(6, kExposureOnly);  // restarts, priming, then two banded frames
        break;
      case Setup::kWhiteBalance:
        rig_.scene_.DivisorSet(double(board::kSensorS.startIntegration) / 100);
        rig_.scene_.LightSet({board::kWarmLight.red, board::kWarmLight.blue});
        (void)rig_.Setter(Filter::kAWBBRGB, kAWBSchemeSet, 0, {1});
        (void)rig_.Setter(Filter::kAWBBRGB, kAMFReset, 0, {});
        Frames(20, kWhiteBalanceOnly);
        break;
      case Setup::kInfrared:
        Frames(10, kExposureOnly);
        break;
    }
    // The first command from the controller's task logs that a second task sends commands.
    Command();
  }

  /// The measured frame of channel 0, through the filters of the set-up.
  void Frame() { (void)rig_.Step(Channel(), Filters()); }
  void Frames(int count, uint32_t filters) {
    for (int i = 0; i < count; ++i) (void)rig_.Step(Channel(), filters);
  }
  /// A getter through the exposure filter's command path.
  void Command() { (void)rig_.Setter(Filter::kAE, kAEExposureBiasGet, 0, {}); }
  /// One frame of every channel: the colour channels through both filters, the infrared one.
  void EveryChannel() {
    for (uint32_t channel : board::kRearChannels) (void)rig_.Step(channel);
    (void)rig_.Step(board::kInfraredChannel, kExposureOnly);
  }

 private:
  uint32_t Channel() const { return setup_ == Setup::kInfrared ? board::kInfraredChannel : 0; }
  uint32_t Filters() const {
    return setup_ == Setup::kWhiteBalance ? kWhiteBalanceOnly : kExposureOnly;
  }

  Setup setup_;
  rig::Board board_;
  LockStepScene rig_{board_};
};

/// The whole exchange of one frame: the image's controller, stand-ins and the filter.
void Frame(benchmark::State& state, const char* name, Setup setup) {
  Budgets budgets(setup);
  for (auto _ : state) {
    state.counters["instructions"] =
        static_cast<double>(rig::CountInstructions(name, kImage, [&] { budgets.Frame(); }));
  }
}

/// The instructions spent inside `function` during one frame.
void Within(benchmark::State& state, const char* name, Setup setup, const char* function) {
  Budgets budgets(setup);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, kImage, function, [&] { budgets.Frame(); }));
  }
}

/// One getter: the whole exchange, or inside `function` only.
void Command(benchmark::State& state, const char* name, const char* function) {
  Budgets budgets(Setup::kSteady);
  for (auto _ : state) {
    const auto work = [&] { budgets.Command(); };
    state.counters["instructions"] = static_cast<double>(
        *function == '\0' ? rig::CountInstructions(name, kImage, work)
                          : rig::CountInstructionsIn(name, kImage, function, work));
  }
}

/// The image's calls to `callee` over ten frames of every channel, once the channels run.
void Allocations(benchmark::State& state, const char* name, const char* callee) {
  Budgets budgets(Setup::kSteady);
  budgets.EveryChannel();
  for (auto _ : state) {
    state.counters["calls"] = static_cast<double>(rig::MeasureImage(name, kImage, callee, [&] {
                                                    for (int frame = 0; frame < 10; ++frame)
                                                      budgets.EveryChannel();
                                                  }).calls);
  }
}

/// A frame of every channel, models included, against the sensors' 30 frames a second.
void EveryChannelRealTime(benchmark::State& state) {
  Budgets budgets(Setup::kSteady);
  for (auto _ : state) budgets.EveryChannel();
  state.counters["realtime"] =
      benchmark::Counter(kFrameSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

/// Fills in the stack size and the deepest use of each 3A task from the task pool's listing. The
/// pool gives a task six times the stack that it asks for: `_stack` is what it gave.
void CountStacks(benchmark::State& state, const std::string& listing) {
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '|');) fields.push_back(cell);
    if (fields.size() < 6) continue;
    std::istringstream name(fields[5]);
    std::string task;
    name >> task;
    for (const char* filter : test3a::kFilterNames) {
      if (task != filter) continue;
      std::istringstream stack(fields[4]);
      std::string base, size, used;
      stack >> base >> size >> used;
      state.counters[task + "_stack"] = static_cast<double>(std::stoul(size, nullptr, 16));
      state.counters[task + "_used"] = static_cast<double>(std::stoul(used, nullptr, 16));
    }
  }
}

/// On the emulated core, whose stacks are real: frames of every channel that meter with
/// clipping, count flicker bands, step the exposure to a darker scene and run the automatic white
/// balance, then the deepest that each filter's task has used of its stack.
void Stacks(benchmark::State& state) {
  for (auto _ : state) {
    rig::Board board({.core_kind = rig::CoreKind::kEmulated});
    LockStepScene rig(board);
    rig.Boot();
    for (uint32_t channel : board::kRearChannels) {
      (void)rig.Setter(Filter::kAE, kAEOutlierClipCountSet, channel, {kClipCount});
    }
    (void)rig.Setter(Filter::kAWBBRGB, kAWBSchemeSet, 0, {1});
    rig.scene_.FlickerSet({.frequencyHz = 100.0, .depth = 0.2});
    for (int frame = 0; frame < 20; ++frame) {
      if (frame == 12) rig.scene_.DivisorSet(50'000.0);
      for (uint32_t channel : board::kRearChannels) (void)rig.Step(channel);
      (void)rig.Step(board::kInfraredChannel, kExposureOnly);
    }
    rig::DebugClient debug{rig.host};
    CountStacks(state, debug.Info("TaskPool"));
  }
}

#define BUDGET_FRAME(label, setup) \
  BENCHMARK_CAPTURE(Frame, label, "Frame/" #label, setup)->Iterations(1)
#define BUDGET_WITHIN(label, setup, function) \
  BENCHMARK_CAPTURE(Within, label, "Within/" #label, setup, function)->Iterations(1)

BUDGET_FRAME(ExposureSteady, Setup::kSteady);
BUDGET_FRAME(ExposureClipped, Setup::kSteadyClipped);
BUDGET_FRAME(ExposureStepping, Setup::kStepping);
BUDGET_FRAME(ExposureBanded, Setup::kBanded);
BUDGET_FRAME(WhiteBalance, Setup::kWhiteBalance);
BUDGET_FRAME(Infrared, Setup::kInfrared);

// Metering: tile loop, percentile sort, weighted sum (and the ranking when clipping).
BUDGET_WITHIN(Metering, Setup::kSteady, "CAEAFE::EstimateCurrentBrightness()");
BUDGET_WITHIN(MeteringClipped, Setup::kSteadyClipped, "CAEAFE::EstimateCurrentBrightness()");
BUDGET_WITHIN(PercentileSort, Setup::kSteady, "CAEAFE::CalculateAverageBrightness*");
BUDGET_WITHIN(WeightedSum, Setup::kSteady, "CAEAFE::ComputedWeightedSum*");
BUDGET_WITHIN(WeightedSumClipped, Setup::kSteadyClipped, "CAEAFE::ComputedWeightedSum*");
// The exposure step and its split into integration and gains.
BUDGET_WITHIN(FilterFrameSteady, Setup::kSteady, "ae_frame::Process*");
BUDGET_WITHIN(FilterFrameStepping, Setup::kStepping, "ae_frame::Process*");
BUDGET_WITHIN(StepEITs, Setup::kStepping, "CAEAFE::ComputeStepEITs*");
BUDGET_WITHIN(Split, Setup::kStepping, "CAEAFE::SetParamsToMeetTargetEIT*");
BUDGET_WITHIN(ResultSteady, Setup::kSteady, "CAEAFE::GetMetaData*");
BUDGET_WITHIN(ResultStepping, Setup::kStepping, "CAEAFE::GetMetaData*");
// Flicker detection on a banded frame.
BUDGET_WITHIN(Flicker, Setup::kBanded, "CFlickerDetection::Process*");
// White balance: the engine's frame and its result.
BUDGET_WITHIN(WhiteBalanceFilterFrame, Setup::kWhiteBalance, "awb_frame::Process*");
BUDGET_WITHIN(WhiteBalanceEngine, Setup::kWhiteBalance, "q6isp::CAWBAFEQ8::Process*");
BUDGET_WITHIN(WhiteBalanceResult, Setup::kWhiteBalance, "q6isp::CAWBAFEQ8::GetMetaData*");
// Its parts: the tile histogram, the trim, prior blend, centroid and search, and the tile
// weights from the tuning curves.
BUDGET_WITHIN(WhiteBalanceTileHistogram, Setup::kWhiteBalance,
              "q6isp::CAWBAFEQ8::ComputeChromaHistfromTile*");
BUDGET_WITHIN(WhiteBalanceSearch, Setup::kWhiteBalance, "q6isp::CAWBAFEQ8::ComputeAWBGainsCore*");
BUDGET_WITHIN(WhiteBalanceCurveWeights, Setup::kWhiteBalance,
              "q6isp::CAWBAFE::calculateWeightFromTuningTable*");
BUDGET_WITHIN(InfraredFilterFrame, Setup::kInfrared, "CAEVelmoIR::BufferProcessor*");

BENCHMARK_CAPTURE(Command, Whole, "Command/Whole", "")->Iterations(1);
BENCHMARK_CAPTURE(Command, Dispatch, "Command/Dispatch", "CAEVelmo::CmdProcessor*")->Iterations(1);
BENCHMARK_CAPTURE(Command, Post, "Command/Post", "CAEBase::ExposureBiasGet*")->Iterations(1);

BENCHMARK_CAPTURE(Allocations, New, "Allocations/New", "operator new")->Iterations(1);
BENCHMARK_CAPTURE(Allocations, Heap, "Allocations/Heap", "Heap::Allocate")->Iterations(1);

BENCHMARK(EveryChannelRealTime)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(Stacks)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
