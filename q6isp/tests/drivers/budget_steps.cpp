// Steps that measure what the drivers cost the image: six stabilised cameras, an AD5844 at each
// end of buses 0, 2 and 3, running frame cycles (position read, stabiliser move, focus move) at a
// frame rate; the heap operations of the steady paths (a frame cycle, a burst of queued writes and
// a read); and the heap bytes that constructing a closed-loop driver takes.
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64303.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64305.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/drivers/ad584x_calibration.h"
#include "q6isp/tests/support/heap_operations.h"
#include "rtxc/rtxc.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"
#include "vrn/os/owned.h"

namespace {

/// The six positions: both straps on each wired bus.
struct Position {
  uint32_t bus;
  uint16_t address;
  bool alternate;
};
constexpr Position kPositions[] = {
    {0, 0x3C, false}, {0, 0x1C, true},  {2, 0x3C, false},
    {2, 0x1C, true},  {3, 0x3C, false}, {3, 0x1C, true},
};
constexpr int kCameras = static_cast<int>(std::size(kPositions));

constinit CAutoFocusAD5844* cameras[kCameras] = {};

/// Where every camera's lens and stabiliser are sent: the focus target alternates between two
/// planes, the stabiliser's between two offsets, so that every cycle moves both (Q8 µm).
constexpr int kFocusTargets[] = {10240, 30720};
constexpr int kStabiliserTargets[][2] = {{12800, -7680}, {-7680, 12800}};
constexpr TICKS kFrameReadTimeout = 100;

/// Builds, calibrates and starts the six drivers: how many started with 0.
uint64_t SixStep(uint64_t, uint64_t, uint64_t) {
  const q6isp::sOisCalData stabiliser = drv_test::StabiliserCalibration();
  const q6isp::sApsCalData focus = drv_test::FocusCalibration();
  uint64_t started = 0;
  for (int index = 0; index < kCameras; ++index) {
    const Position& at = kPositions[index];
    delete cameras[index];
    cameras[index] = new CAutoFocusAD5844("AFDrv", nullptr,
                                          CSystemConfigurator::instance->SMBInstanceGet(at.bus),
                                          at.address, at.alternate);
    cameras[index]->OisCalibrationDataSet(&stabiliser);
    cameras[index]->APSCalibrationDataSet(&focus);
    cameras[index]->TemperatureSet(25.0f);
    if (cameras[index]->Start() == 0) ++started;
  }
  return started;
}

/// One frame of one camera: false when its frame read timed out.
bool FrameCycle(CAutoFocusAD5844& camera, uint64_t frame) {
  (void)camera.OisTriggerPositionRead();
  if (KS_waitt(camera.AsyncSemaphoreGet(), kFrameReadTimeout) != RC_GOOD) return false;
  int x = 0, y = 0;
  (void)camera.OisGetPosition(&x, &y, false);
  const auto& stabiliser = kStabiliserTargets[frame % 2];
  (void)camera.OisMoveToPosition(stabiliser[0], stabiliser[1], &x, &y);
  int out = 0;
  camera.APSMoveToPositionOL(kFocusTargets[frame % 2], &out);
  return true;
}

/// a: frames, b: frames a second. Every camera's cycle each frame, the frames a period apart:
/// the cycles that completed.
uint64_t FramesStep(uint64_t frames, uint64_t rate, uint64_t) {
  const TICKS period = os::Milliseconds(1000) / static_cast<TICKS>(rate);
  uint64_t completed = 0;
  for (uint64_t frame = 0; frame < frames; ++frame) {
    for (CAutoFocusAD5844* camera : cameras) completed += FrameCycle(*camera, frame) ? 1 : 0;
    KS_delay(SELFTASK, period);
  }
  return completed;
}

/// The heap operations of one frame cycle on every camera; bit 32 set when one failed.
uint64_t FrameHeapStep(uint64_t, uint64_t, uint64_t) {
  heap_operations::Start();
  bool failed = false;
  for (CAutoFocusAD5844* camera : cameras) failed |= !FrameCycle(*camera, 1);
  return heap_operations::Stop() | uint64_t{failed} << 32;
}

/// The heap operations of one allocation and its release, as the count sees them.
uint64_t HeapCheckStep(uint64_t, uint64_t, uint64_t) {
  heap_operations::Start();
  _vrnFree(_vrnMalloc(16));
  return heap_operations::Stop();
}

/// a: bus, b: device. The heap operations of a burst of 20 queued writes fired by one Trigger and
/// waited for, then of a synchronous 4-byte read; bit 32 set when one failed.
uint64_t BurstHeapStep(uint64_t bus, uint64_t device, uint64_t) {
  CSMBusController& controller =
      *CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  constexpr unsigned kPairs = 20;
  constexpr uint16_t kFirstRegister = 0x0300;
  const auto chip = static_cast<uint16_t>(device);
  static uint8_t subAddresses[kPairs][2];
  static uint8_t values[kPairs];
  uint8_t read[4] = {};
  const uint8_t readAt[] = {0x03, 0x00};
  const os::OwnedSemaphore done;
  heap_operations::Start();
  bool failed = false;
  for (unsigned index = 0; index < kPairs; ++index) {
    const unsigned reg = kFirstRegister + index;
    subAddresses[index][0] = static_cast<uint8_t>(reg >> 8);
    subAddresses[index][1] = static_cast<uint8_t>(reg);
    values[index] = static_cast<uint8_t>(3 * index);
    failed |= controller.EnqueueWrite(chip, subAddresses[index], 2, &values[index], 1,
                                      CSMBusController::kDefaultTimeout) != 0;
  }
  failed |= controller.Trigger(false, kI2CUpdateNoCheck, long{done}) != 0;
  failed |= !os::Wait(done, os::Milliseconds(20));
  failed |= controller.Read(chip, readAt, sizeof readAt, read, sizeof read,
                            CSMBusController::kDefaultTimeout) != 0;
  return heap_operations::Stop() | uint64_t{failed} << 32;
}

/// a: 0 AD5844, 1 AD5843, 2 AD5842, 3 ROHM64303, 4 ROHM64305, on bus 0. The heap bytes that its
/// construction took (bits 0-31) and those that its destruction did not give back (32-63).
uint64_t ConstructionStep(uint64_t which, uint64_t, uint64_t) {
  CSMBusController* bus = CSystemConfigurator::instance->SMBInstanceGet(0);
  const size_t before = heap_space_allocated();
  CObject* driver = nullptr;
  switch (which) {
    case 0:
      driver = new CAutoFocusAD5844("AFCost", nullptr, bus, 0x1C, true);
      break;
    case 1:
      driver = new CAutoFocusAD5843("AFCost", nullptr, bus, 0x1C, true);
      break;
    case 2:
      driver = new CAutoFocusAD5842("AFCost", nullptr, bus);
      break;
    case 3:
      driver = new CAutoFocusROHM64303("AFCost", nullptr, bus, 0x0C);
      break;
    default:
      driver = new CAutoFocusROHM64305("AFCost", nullptr, bus, 0x0C, 5);
      break;
  }
  const size_t during = heap_space_allocated();
  delete driver;
  return uint64_t{during - before} | uint64_t{heap_space_allocated() - before} << 32;
}

constexpr DrvStep kRows[] = {
    {"six", &SixStep},           {"frames", &FramesStep},       {"hpframe", &FrameHeapStep},
    {"hpburst", &BurstHeapStep}, {"afcost", &ConstructionStep}, {"hpcheck", &HeapCheckStep},
};

}  // namespace

DRV_STEPS(budget, kRows);
