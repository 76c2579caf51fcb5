// What the VIO and NCC filters and the eigen routine cost the vision test image, in its own
// instructions: an NCC frame at 475 key points, a VIO frame of one operation with its parts (the
// action, of which the engine's DMA programming and its start of the operation, the operation
// update, the header), the VIO done handler with the kernel's signal it makes, the smallest
// eigenpair at order 16; and, on the emulated core, how deep the two filters' tasks have reached
// into their stacks.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "q6isp/tests/q6isp_vision/vs_host_records.h"
#include "q6isp/wire/general_process.h"
#include "q6isp/wire/vision_lists.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/neural_engine_peer.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

namespace wire = q6isp::wire;
constexpr char kImage[] = "q6isp_vision";

/// 1,240 × 680 gives 30 × 16 cells: every one holds a key point, 480 of them, cut to 475.
constexpr uint32_t kNccW = 1'240, kNccH = 680;
constexpr uint32_t kVioW = 480, kVioH = 260, kVioStride = 1'024;

// A booted vision image with the host side that drives it. Step runs a named harness step on the
// image, Command passes a wire record through the staging area, and NccPair and VioChannel prepare
// one filter each before its frames are run.
class VisionRig {
 public:
  // The order matters: the harness can be looked up only once the image has logged that it is
  // ready, and the first step, which yields the staging area's address, needs the harness.
  explicit VisionRig(rig::Board& board) : camera(board, kImage), board_(board) {
    camera.Boot();
    client.AwaitReady();
    host.AwaitLog(vision_test::kReady);
    steps.FindHarness();
    stage = Step("vsstage");
  }
  uint64_t Step(const char* name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps.Run(name, a, b, c);
  }
  std::span<std::byte> Bytes(uint64_t address, uint64_t length) {
    return board_.bus().Bytes(address, length);
  }
  // The staging area holds one record at a time, from its start, so each call overwrites the one
  // before; the step is told the length only.
  uint64_t Command(const std::vector<std::byte>& record) {
    std::memcpy(Bytes(stage, record.size()).data(), record.data(), record.size());
    return Step("vscmd", record.size());
  }

  /// Both images of noise, so that every cell's strongest response passes its threshold.
  void NccPair() {
    (void)Step("vsnccimg", kNccW, kNccH);
    // Two bytes a pixel, rounded up to a multiple of 64: 2 × 1,240 = 2,480 becomes 39 × 64 =
    // 2,496.
    const uint64_t stride = (2 * kNccW + 63) / 64 * 64;
    // A fixed seed gives the same noise on each run; the state carries on from the first image
    // into the second, so the two differ.
    uint32_t state = 12'345;
    for (unsigned k = 1; k <= 2; ++k) {
      const std::span<std::byte> bytes = Bytes(Step("vsnccadr", k), stride * kNccH);
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        state = state * 1'664'525u + 1'013'904'223u;
        // The top 12 bits give 0 to 4,095, so values run from 1,000 to 5,095 and fit 16 bits.
        const uint16_t v = static_cast<uint16_t>(1'000 + (state >> 20));
        std::memcpy(&bytes[i], &v, 2);
      }
    }
    (void)Step("vsncchst", 16'384, 1'024);
  }

  /// Channel 1 with one key-point operation and one action over a 480 × 260 plane.
  void VioChannel() {
    (void)Command(vs_test::WordRecord(wire::CISP_CMD_CH_VIO_SET_BLOB_SIZE, 1, {2'900}));
    (void)Command(vs_test::WordRecord(wire::CISP_CMD_CH_VIO_SET_META_RESERVE, 1, {500, 1'000}));
    (void)Command(vs_test::WordRecord(wire::CISP_CMD_CH_VIO_GET_OUTPUT_SIZE, 1, {0}));
    wire::sCIspVisionOperationEntry entry{};
    // The action below names its operation by this index, so the two sevens must change together.
    entry.index = 7;
    entry.type = 9;
    auto& c = entry.config;
    c.control = 2;
    c.width = kVioW;
    c.height = kVioH;
    c.enable = 1;
    // 9 << 5 is 288 and stays below bit 9, so the two single bits (512 and 1,024) add to it
    // without overlap: 1,824.
    c.modeA = 9u << 5 | 1u << 9 | 1u << 10;
    c.keyThreshold0 = c.keyThreshold1 = 20;
    c.keyLimit0 = 88;
    c.keyLimit1 = 44;
    for (uint16_t& t : c.kernel) t = 100;
    c.resizeStepX = c.resizeStepY = 20;
    c.resizeWidth = c.resizeHeight = 40;
    c.resizePhase0 = 11;
    c.resizePhase1 = 5;
    (void)Command(
        vs_test::ConfigRecord(1, wire::kCIspVioConfigOperationList, vs_test::List(&entry, 1)));
    wire::sCIspVisionRunEntry a{};
    a.operation = 7;
    a.descriptorCount = 7;
    // Must come first: the assignments below replace slots 0, 2 and 6 whole, while 1, 3, 4 and 5
    // keep this value and still count among the seven.
    for (auto& d : a.descriptors) d.buffer = 0x7FFF'FFFF;
    // Stride and height are also what the vspyr step gets below; change them in both places.
    a.descriptors[0] = {.buffer = 0,
                        .offset = 0,
                        .stride = kVioStride,
                        .height = kVioH,
                        .width = kVioW,
                        .pixelFormat = 4};
    a.descriptors[2] = {
        .buffer = 2, .offset = 64, .stride = 1024, .height = 1, .width = 1024, .pixelFormat = 8};
    a.descriptors[6] = {
        .buffer = 6, .offset = 0, .stride = 64, .height = 1, .width = 64, .pixelFormat = 8};
    (void)Command(vs_test::ConfigRecord(1, wire::kCIspVioConfigActionList, vs_test::List(&a, 1)));
    (void)Step("vspool", 1, 4, 7'104);
    (void)Step("vspyr", 2, kVioStride, kVioH);
    (void)Command(vs_test::WordRecord(wire::CISP_CMD_CH_VIO_SET_ENABLE, 1, {1}));
  }
  // Needs VioChannel first, which sets up the channel 1 used here. Sending and taking are one
  // call, so a count around it spans the frame from end to end.
  void VioFrame(uint32_t n) {
    (void)Step("vsframe", 1, n, 2);
    (void)Step("vstake", 1);
  }

  // Members are initialised in the order of declaration, and each of the following takes
  // references to earlier ones, so this order must stay.
  rig::CameraBoard camera;
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::NeuralEnginePeer engine{camera, client};
  rig::DebugClient debug{host};
  drv_test::HarnessSteps steps{host, debug};
  // Address of the staging area in the image's memory; 0 until the constructor has asked for it.
  uint64_t stage = 0;

 private:
  rig::Board& board_;
};

// Counts only the instructions within the filter's buffer routine, on a second pass over the same
// pair of images, after one uncounted pass.
void NccFrame(benchmark::State& state) {
  for (auto _ : state) {
    rig::Board board;
    VisionRig rig(board);
    rig.NccPair();
    (void)rig.Step("vsnccgo", kNccW, kNccH);  // Warm.
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn("NccFrame", kImage, "*CNccProcQ8::BufferProcessor*",
                                 [&] { (void)rig.Step("vsnccgo", kNccW, kNccH); }));
    // Only the low 16 bits of the step's result are taken as the number of points.
    state.counters["points"] = static_cast<double>(rig.Step("vsnccn") & 0xFFFF);
  }
}

// Shared by all the VIO captures below, which differ only in the function counted. Each boots its
// own board and counts on frame 2, after frame 1 has run uncounted, so the figures can be
// compared; parts that run inside one another must not be added up.
void VioOperation(benchmark::State& state, const char* name, const char* function) {
  for (auto _ : state) {
    rig::Board board;
    VisionRig rig(board);
    rig.VioChannel();
    rig.VioFrame(1);
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, kImage, function, [&] { rig.VioFrame(2); }));
  }
}

// The step's argument is the seed of vs_kernels::Run, which runs every kernel; the pattern narrows
// the count to the eigen routine. Seed 1 warms up, seed 2 is counted.
void Eigen16(benchmark::State& state) {
  for (auto _ : state) {
    rig::Board board;
    VisionRig rig(board);
    (void)rig.Step("vskern", 1);
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        "Eigen16", kImage, "*lapacklite_positive_definite_minimum_eigenvalue_vector*",
        [&] { (void)rig.Step("vskern", 2); }));
  }
}

/// The deepest use of the filters' stacks, from the task pool's listing (size and use in hex).
void Stacks(benchmark::State& state) {
  for (auto _ : state) {
    // The other benchmarks take the board's default core; the stack depths are wanted from the
    // emulated one.
    rig::Board board({.core_kind = rig::CoreKind::kEmulated});
    VisionRig rig(board);
    rig.NccPair();
    (void)rig.Step("vsnccgo", kNccW, kNccH);
    rig.VioChannel();
    rig.VioFrame(1);
    // Asked for only after both filters have processed a frame, as the listing shows the use
    // reached so far.
    std::istringstream lines(rig.debug.Info("TaskPool"));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '|');) fields.push_back(cell);
      // Rows with fewer than six cells cannot be task rows, and fields 4 and 5 are read below.
      if (fields.size() < 6) continue;
      // Reading one word drops the padding around the name and anything after it.
      std::istringstream taskName(fields[5]);
      std::string task;
      taskName >> task;
      // "FlowVio" is the graph's name with "Vio" appended, as the maker builds it; renaming either
      // would silently drop the counters.
      if (task != "FlowVio" && task != "NCC") continue;
      // The cell holds base, size and use in that order; the base is read only to get past it.
      std::istringstream stack(fields[4]);
      std::string base, size, used;
      stack >> base >> size >> used;
      // The listing is in hexadecimal: "1000" is reported as 4,096.
      state.counters[task + "_stack"] = static_cast<double>(std::stoul(size, nullptr, 16));
      state.counters[task + "_used"] = static_cast<double>(std::stoul(used, nullptr, 16));
    }
  }
}

}  // namespace

// Every iteration boots a whole board, so the number is fixed at one instead of letting the
// library repeat until its timing settles.
BENCHMARK(NccFrame)->Iterations(1);
BENCHMARK_CAPTURE(VioOperation, Frame, "VioOperation/Frame", "*CVioProcQ8::BufferProcessor*")
    ->Iterations(1);
BENCHMARK_CAPTURE(VioOperation, Action, "VioOperation/Action", "*CVioProcQ8::RunAction*")
    ->Iterations(1);
BENCHMARK_CAPTURE(VioOperation, Dmas, "VioOperation/Dmas", "*CIspOperationResKeyQ8::PrepareDMANew*")
    ->Iterations(1);
// The pattern has to match the routine's name exactly as it is spelt.
BENCHMARK_CAPTURE(VioOperation, Start, "VioOperation/Start",
                  "*CIspEngineClientQ8::StartAnOperatoin*")
    ->Iterations(1);
BENCHMARK_CAPTURE(VioOperation, Update, "VioOperation/Update",
                  "*CVioProcQ8::CheckAndUpdateAnGlobalOp*")
    ->Iterations(1);
BENCHMARK_CAPTURE(VioOperation, Header, "VioOperation/Header", "*CVioProcQ8::WriteOutputHeader*")
    ->Iterations(1);
BENCHMARK_CAPTURE(VioOperation, Handler, "VioOperation/Handler", "*CVioProcQ8::ISRVisProcDone*")
    ->Iterations(1);
BENCHMARK(Eigen16)->Iterations(1);
// Reports elapsed time rather than the calling thread's processor time.
BENCHMARK(Stacks)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
