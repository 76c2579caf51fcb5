// What each of the capture hardware layer's interrupt routines costs the classic test image, in
// its own instructions with what it calls: the routine as the configuration driver calls it, on
// its longest path (a frame start with its latched time, the SIF DMA done that completes a frame
// whose source done came first, the source done that completes one, side-band data with its
// register reads, an AXI error with its status), over the steps' face of
// channel 5 and sensor interface 4, with the classic line's row (budget 150 each) and the core
// line's (budget 200 each: its source done raises its own event, its AXI routine reads the five
// error registers).
#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/isp_window.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/devices/camera/power_domains.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using classic_test::kImageName;

constexpr uint64_t kSif = 4;
constexpr uint64_t kChannel = 5;
/// Routines of the qhisr step.
enum Routine : uint64_t {
  kSensorInterface,
  kSifDma,
  kFepDma,
  kSourceDone,
  kAxi,
  kSideBand0,
  kSideBandIn0,
  kMipi
};

class Bench {
 public:
  explicit Bench(uint64_t line) {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(classic_test::kReady);
    steps_.FindHarness();
    (void)steps_.Run("qhmake", kSif, kChannel, line);
  }
  void Expect(uint64_t bits) { (void)steps_.Run("qhexpect", bits, 0, 0); }
  void Isr(Routine routine, uint64_t status, uint64_t source = 0) {
    (void)steps_.Run("qhisr", routine, status, source);
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  rig::camera::IspWindow& isp_window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::camera::PowerDomainUnit& pmu_ = camera_.power_domains();
  drv_test::HarnessSteps steps_{host_, debug_};
};

struct Case {
  const char* name;
  const char* function;  ///< callgrind's pattern of the routine.
  Routine routine;
  uint64_t status;
  uint64_t source;
  uint64_t expect;                    ///< The frame's expected bits, 0: none set.
  Routine before = kSensorInterface;  ///< Run first when `beforeStatus` is set.
  uint64_t beforeStatus = 0;
  uint64_t line = 0;  ///< qhmake's: 0 classic, 1 core.
};

void Routine_(benchmark::State& state, Case c) {
  Bench bench(c.line);
  if (c.expect != 0) bench.Expect(c.expect);
  if (c.beforeStatus != 0) bench.Isr(c.before, c.beforeStatus);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        c.name, kImageName, c.function, [&] { bench.Isr(c.routine, c.status, c.source); }));
  }
}

BENCHMARK_CAPTURE(Routine_, sif,
                  Case{"Routine_/sif", "*SensorInterfaceISR*", kSensorInterface, 0x4, 0, 0})
    ->Iterations(1);
BENCHMARK_CAPTURE(Routine_, dmadone,
                  Case{"Routine_/dmadone", "*SifDMAISR*", kSifDma, 1u << 9, 0, 0x1, kSourceDone,
                       1u << kSif})
    ->Iterations(1);
BENCHMARK_CAPTURE(Routine_, srcdone,
                  Case{"Routine_/srcdone", "*SrcDoneISR*", kSourceDone, 1u << kSif, 0, 0x1, kSifDma,
                       1u << 9})
    ->Iterations(1);
BENCHMARK_CAPTURE(Routine_, sideband,
                  Case{"Routine_/sideband", "*SideBand0ISR*", kSideBand0, 0x2, 0, 0})
    ->Iterations(1);
BENCHMARK_CAPTURE(Routine_, axi, Case{"Routine_/axi", "*AxiErrorISR*", kAxi, 0x1, 1, 0})
    ->Iterations(1);
// Non-image data that completes the frame: both its events and the frame's.
BENCHMARK_CAPTURE(Routine_, mipi,
                  Case{"Routine_/mipi", "*MIPIInterruptCallback*", kMipi, 0x2000, 0, 0x2})
    ->Iterations(1);

// The core line's routines where its row takes another path.
BENCHMARK_CAPTURE(Routine_, core_sif,
                  Case{"Routine_/core_sif", "*SensorInterfaceISR*", kSensorInterface, 0x4, 0, 0,
                       kSensorInterface, 0, 1})
    ->Iterations(1);
BENCHMARK_CAPTURE(Routine_, core_dmadone,
                  Case{"Routine_/core_dmadone", "*SifDMAISR*", kSifDma, 1u << 9, 0, 0x1,
                       kSourceDone, 1u << kSif, 1})
    ->Iterations(1);
BENCHMARK_CAPTURE(Routine_, core_srcdone,
                  Case{"Routine_/core_srcdone", "*SrcDoneISR*", kSourceDone, 1u << kSif, 0, 0x1,
                       kSifDma, 1u << 9, 1})
    ->Iterations(1);
BENCHMARK_CAPTURE(Routine_, core_sideband,
                  Case{"Routine_/core_sideband", "*SideBand0ISR*", kSideBand0, 0x2, 0, 0,
                       kSensorInterface, 0, 1})
    ->Iterations(1);
BENCHMARK_CAPTURE(Routine_, core_axi,
                  Case{"Routine_/core_axi", "*AxiErrorISR*", kAxi, 0x1, 1, 0, kSensorInterface, 0,
                       1})
    ->Iterations(1);
BENCHMARK_CAPTURE(Routine_, core_mipi,
                  Case{"Routine_/core_mipi", "*MIPIInterruptCallback*", kMipi, 0x2000, 0, 0x2,
                       kSensorInterface, 0, 1})
    ->Iterations(1);

}  // namespace
