// The focus package's position-system steps: channel 0 of the lens controller on an AD5844
// whose module gives the board's focus calibration record (controller 4), started as the channel
// controller starts it, with the host's position-system commands sent through the lens
// controller and motion records posted on its motion pipe as the motion filter would.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"
#include "vrn/os/os.h"

namespace {

constexpr unsigned long kChannel = 0;
constexpr uint8_t kChipAddress = 0x3C;
constexpr int kMotionPeriodMs = 5;

/// The module's sensor as lens control sees it: the board's focus and stabiliser records.
class CApsModuleSensor final : public CImageSensorSimulated {
 public:
  explicit CApsModuleSensor(CObject* parent)
      : CImageSensorSimulated("FcApsSensor0", parent, false, ModeTable(672, 512)) {}
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  uint32_t ApsCalDataGet(q6isp::sApsCalData* record) override {
    static_assert(sizeof *record == sizeof q6isp::board174::module_calibration::kApsCalDataV4);
    std::memcpy(record, q6isp::board174::module_calibration::kApsCalDataV4, sizeof *record);
    return 0;
  }
  uint32_t OisCalDataGet(q6isp::sOisCalData* record) override {
    static_assert(sizeof *record == sizeof q6isp::board174::module_calibration::kOisCalData);
    std::memcpy(record, q6isp::board174::module_calibration::kOisCalData, sizeof *record);
    return 0;
  }
};

CAutoFocusAD5844* device = nullptr;
CApsModuleSensor* sensor = nullptr;
CBufferPool* motionPool = nullptr;
CPipe* motionPipe = nullptr;
size_t motionSequence = 0;
uint64_t motionTime = 0;  ///< Milliseconds of motion records posted.

CLensControllerQ8& Lens() {
  return *static_cast<CLensControllerQ8*>(
      lens_motion::LensMotionGraph::Filter("FlowQ8LensController"));
}

/// Channel 0 on the AD5844 of bus 0, started, its position system fed motion; 0 when set up.
uint64_t SetupStep(uint64_t, uint64_t, uint64_t) {
  lens_motion::LensMotionGraph* graph = lens_motion::Graph();
  CSMBusController* bus = CSystemConfigurator::instance->SMBInstanceGet(0);
  device = new CAutoFocusAD5844("FcApsAD5844", nullptr, bus, kChipAddress, false);
  device->TemperatureSet(25.0F);
  sensor = new CApsModuleSensor(graph);
  motionPool = graph->Pool("FcApsMotion", 8, sizeof(sMotionDataMeta));
  motionPipe = graph->Pipe("Motion2LensController0", 3);
  uint64_t failed = 0;
  failed |= Lens().SetupLensDeviceByChannel(kChannel, device, device, sensor, nullptr) != 0;
  failed |= uint64_t{Lens().ChannelStart(kChannel) != 0} << 1;
  failed |= uint64_t{Lens().ApsMotionProcessStart(kChannel, true) != 0} << 2;
  return failed;
}

/// The run mode in use (code 25) | the one asked for (code 24) << 8.
uint64_t ModeGetStep(uint64_t, uint64_t, uint64_t) {
  sLCCmdApsRunModeInUseGet inUse{};
  inUse.mode = 0xFF;
  (void)Lens().ApsRunModeInUseGet(kChannel, &inUse);
  sLCCmdApsRunModeGet asked{};
  asked.mode = 0xFF;
  (void)Lens().ApsRunModeGet(kChannel, &asked);
  return uint64_t{inUse.mode & 0xFF} | uint64_t{asked.mode & 0xFF} << 8;
}

/// a: run mode. Code 23 on channel 0; then as the step above.
uint64_t ModeStep(uint64_t mode, uint64_t b, uint64_t c) {
  (void)Lens().ApsRunModeSet(kChannel, static_cast<eLCAbsolutePositionSystemMode>(mode));
  return ModeGetStep(mode, b, c);
}

/// a: milliseconds, b: gravity magnitude in thousandths of a g, c: its swing in thousandths of a
/// g at 8 Hz. Waits while a motion record (gravity along z) goes to the lens controller every
/// 5 ms; the records posted.
uint64_t MotionStep(uint64_t ms, uint64_t milliG, uint64_t swingMilliG) {
  uint64_t posted = 0;
  for (uint64_t t = 0; t < ms; t += kMotionPeriodMs) {
    os::Sleep(kMotionPeriodMs);
    motionTime += kMotionPeriodMs;
    CBuffer* buffer = motionPool->Get(os::kNoWait);
    if (buffer == nullptr) continue;
    auto* record = reinterpret_cast<sMotionDataMeta*>(buffer->DataGet().data());
    *record = {};
    record->packType = kMotionPackDecoded;
    const double phase = 2 * M_PI * 8.0 * static_cast<double>(motionTime) / 1000.0;
    record->gravity[2] = static_cast<float>(
        (static_cast<double>(milliG) + static_cast<double>(swingMilliG) * std::sin(phase)) /
        1000.0);
    buffer->PayloadSet(sizeof *record);
    CBuffer* const references[] = {buffer};
    // The pipe holds its own reference while the lens controller has the record.
    if (motionPipe->Post(vrnMsg::Buffers(++motionSequence, references), os::kNoWait) == 0) {
      ++posted;
    }
    buffer->Release();
  }
  return posted;
}

/// a: milliseconds. Waits with no motion record.
uint64_t WaitStep(uint64_t ms, uint64_t, uint64_t) {
  os::Sleep(static_cast<uint32_t>(ms));
  return ms;
}

/// Code 45: `endStopDone` | `apsStatus` << 8 | the run mode << 40; with a = 1 + k the actuator's
/// offset estimate k (0-2) as the bits of its float.
uint64_t StartupStatsStep(uint64_t what, uint64_t, uint64_t) {
  sLCApsStartupCalStats stats{};
  stats.apsStatus = 0xFFFFFFFF;
  (void)Lens().ApsStartupCalibrationGet(kChannel, &stats);
  if (what != 0) return std::bit_cast<uint32_t>(stats.offsetEstimate[(what - 1) % 3]);
  return uint64_t{stats.endStopDone & 0xFF} | uint64_t{stats.apsStatus} << 8 |
         uint64_t{stats.runMode & 0xFF} << 40;
}

/// a: target (µm × 256). Code 26.
uint64_t PositionSetStep(uint64_t target, uint64_t, uint64_t) {
  return static_cast<uint64_t>(
      Lens().ApsPositionSet(kChannel, static_cast<int32_t>(static_cast<int64_t>(target))));
}

/// a: word. Code 27's reply word (signed, widened).
uint64_t PositionGetStep(uint64_t word, uint64_t, uint64_t) {
  sLCApsPosition out{};
  (void)Lens().ApsPositionGet(kChannel, &out);
  return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(out.word[word % 9])));
}

/// The channel stops, is suspended (its position system initialised again) and starts.
uint64_t RestartStep(uint64_t, uint64_t, uint64_t) {
  uint64_t failed = 0;
  failed |= Lens().ChannelStop(kChannel, os::kForever) != 0;
  failed |= uint64_t{Lens().Suspend(kChannel) != 0} << 1;
  failed |= uint64_t{Lens().ChannelStart(kChannel) != 0} << 2;
  return failed;
}

constexpr DrvStep kRows[] = {

    {"fcapsset", &SetupStep},       {"fcapsmd", &ModeStep},         {"fcapsmdg", &ModeGetStep},
    {"fcapsmot", &MotionStep},      {"fcapswt", &WaitStep},         {"fcapsst", &StartupStatsStep},
    {"fcapspos", &PositionSetStep}, {"fcapsget", &PositionGetStep}, {"fcapsrst", &RestartStep},
};

}  // namespace

DRV_STEPS(fc_aps, kRows);
