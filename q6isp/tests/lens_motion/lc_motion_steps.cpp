// The lens-control package's stabiliser steps: a channel's lens control driver on a stabiliser
// that holds still (no position sensor, the widest end stops, no image sensor, so the focal length
// is the default module's), fed motion samples as the lens controller's motion port would, and
// its frame statistics reported into a host record.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "q6isp/bases/COisDevice.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"
#include "vrn/os/os.h"

namespace {

constexpr int kTravel = 25600;  ///< 100 um, 1/256 um.

/// A stabiliser that answers every operation without moving.
class StillStabiliser final : public COisDevice {
 public:
  explicit StillStabiliser(CObject* parent) : COisDevice("LcStabiliser", parent, nullptr, 0) {}
  int MoveToPosition(unsigned short) override { return 0; }
  int OisMoveToPosition(int x, int y, int* driveX, int* driveY) override {
    *driveX = x;
    *driveY = y;
    return 0;
  }
  int OisTriggerPositionRead() override { return 0; }
  int OisGetPosition(int* x, int* y, bool) override {
    *x = *y = 0;
    return 0;
  }
  void OisGetLastDriveValue(int* x, int* y) override { *x = *y = 0; }
  void OisGetRawActuatorValue(short* x, short* y) override { *x = *y = 0; }
  bool OisGetActuatorIsSaturated() override { return false; }
  int OisGetMeanTilvarCurrent() override { return 0; }
  int OisStandby() override { return 0; }
  int OisSetRawActuatorValue(short, short) override { return 0; }
  int OisGetRawSensorMeasurement(short* x, short* y, bool, short*, short*) override {
    *x = *y = 0;
    return 0;
  }
  int OisTemperatureGet(unsigned short* temperature) override {
    *temperature = 0;
    return 0;
  }
  void OisCalibrationDataGet(sOisCalData*) override {}
  int OisCalibrationDataSet(const sOisCalData*) override { return 0; }
  int OisPositionConstrained(int&, int&) override { return 0; }
  void OisTravelLimitsGet(int* plusX, int* minusX, int* plusY, int* minusY, bool, bool) override {
    *plusX = *plusY = kTravel;
    *minusX = *minusY = -kTravel;
  }
};

/// The driver, with what the steps set and read of it.
class MotionProbe final : public CLensCtrlDrv {
 public:
  using CLensCtrlDrv::CLensCtrlDrv;
  /// The last motion sample taken `ticks` ago.
  void LastSampleAgo(uint64_t ticks) { lastMotionTime = IspTimeCodeGet() - ticks; }
  /// A frame of `n` motion samples whose gravity summed to `n` times (x, y, z).
  void MeanGravity(float x, float y, float z, uint32_t n) {
    motionAccum.count = n;
    const float mean[3] = {x, y, z};
    for (size_t k = 0; k < 3; ++k) motionAccum.gravitySum[k] = mean[k] * static_cast<float>(n);
  }
  /// `n` loop samples in the stabiliser log, the k-th at time code 1000 k.
  void LoopSamples(uint16_t n) {
    oisLog->count = n;
    for (uint16_t i = 0; i < n; ++i) oisLog->samples[i].timeCode = 1000u * (i + 1u);
  }
  /// The stabiliser log's loop and motion samples still held, 16 bits each.
  [[nodiscard]] uint64_t LogHeld() const {
    return uint64_t{oisLog->count} | uint64_t{oisLog->motionCount} << 16;
  }
  [[nodiscard]] uint64_t Target() const {
    return uint64_t{static_cast<uint32_t>(target[0])} | uint64_t{static_cast<uint32_t>(target[1])}
                                                            << 32;
  }
  /// A frame whose stabiliser samples all had radius `r`, summed in single precision as the
  /// loop sums them.
  void SteadyRadius(float r, uint32_t n) {
    oisAccum.count = n;
    for (uint32_t i = 0; i < n; ++i) {
      oisAccum.sumR += r;
      oisAccum.sumR2 += r * r;
    }
  }
};

StillStabiliser* stabiliser = nullptr;
MotionProbe* probe = nullptr;
uint64_t aopTime = 0;
/// Motion samples fed since the driver was made; the k-th carries time code 1000 k.
uint64_t fed = 0;

/// a: the stabiliser mode. A new driver (channel 3) on a still stabiliser; answers its mode.
uint64_t MakeStep(uint64_t mode, uint64_t, uint64_t) {
  delete probe;
  delete stabiliser;
  stabiliser = new StillStabiliser(lens_motion::Graph());
  probe = new MotionProbe("LcMotionDrv", lens_motion::Graph(), nullptr, stabiliser, nullptr,
                          nullptr, {os::AcquireSemaphore(), os::AcquireSemaphore()}, 3, 0, nullptr);
  probe->OisModeSet(static_cast<uint32_t>(mode));
  probe->EnableOisMetaData(true);
  aopTime = 0;
  fed = 0;
  return probe->OisModeGet();
}

/// a: a turn about x in signed thousandths of a degree; b: the time since the last sample in
/// microseconds (0: as it is), c: the record's pack type in bits 0-7, and bit 8 adds 2^32 ticks
/// to that time. One sample through the motion port; answers the target, x in bits 0-31, y above.
uint64_t FeedStep(uint64_t milliDegrees, uint64_t sinceUs, uint64_t c) {
  if (probe == nullptr) return ~0ull;
  const double half = static_cast<double>(static_cast<int64_t>(milliDegrees)) / 1000.0 *
                      3.14159265358979323846 / 360.0;
  if (sinceUs != 0 || (c & 0x100) != 0) {
    const uint64_t ticks =
        sinceUs * IspTimestampFrequency() / 1000000 + ((c & 0x100) != 0 ? uint64_t{1} << 32 : 0);
    probe->LastSampleAgo(ticks);
  }
  sMotionDataMeta sample{};
  sample.packType = static_cast<uint32_t>(c & 0xFF);
  sample.ispTimeCode = 1000 * ++fed;
  aopTime += sinceUs != 0 ? sinceUs : 5000;
  sample.aopTimeStamp = aopTime;
  sample.predictedAttitude = {std::cos(half), std::sin(half), 0, 0};
  sample.attitude = sample.predictedAttitude;
  sample.latencyMs = 10;
  probe->MotionDataProcess(&sample, false, true);
  return probe->Target();
}

/// a: the radius as f32 bits, b: the samples of the frame. The frame's statistics reported into
/// a host record: the radius's standard deviation (section 51, byte 4) as f32 bits, all ones when
/// the section was not written.
uint64_t SteadyStep(uint64_t radius, uint64_t n, uint64_t) {
  if (probe == nullptr) return ~0ull;
  static std::byte record[4096];
  constexpr uint32_t kAt = 1024;
  std::memset(record, 0xFF, sizeof record);
  auto& header = *reinterpret_cast<q6isp::wire::sCIspMetaDataShared*>(record);
  std::memset(&header, 0, sizeof header);
  header.sectionOffset[q6isp::wire::kSectionOisStats] = kAt;
  probe->EnableStatsMetaData(true);
  probe->ProcessRVSync();
  probe->SteadyRadius(std::bit_cast<float>(static_cast<uint32_t>(radius)),
                      static_cast<uint32_t>(n));
  probe->ProcessFVSync();
  (void)probe->UpdateHostMetaData(&header, 0, sizeof record);
  uint32_t word = 0;
  std::memcpy(&word, record + kAt + 4, sizeof word);
  return word;
}

/// a: loop samples to put in the stabiliser log first (time codes 1000, 2000, ...), b: the
/// frame's time code. The log cut at that time into a host record's section 13: the loop and
/// motion samples delivered (16 bits each), then those still held; all ones when the section
/// does not carry version 4.
uint64_t CutStep(uint64_t loopSamples, uint64_t frameTime, uint64_t) {
  if (probe == nullptr) return ~0ull;
  static std::byte record[64 * 1024];
  constexpr uint32_t kAt = 1024;
  std::memset(record, 0, sizeof record);
  auto& header = *reinterpret_cast<q6isp::wire::sCIspMetaDataShared*>(record);
  header.sectionOffset[q6isp::wire::kSectionOisLog] = kAt;
  if (loopSamples != 0) probe->LoopSamples(static_cast<uint16_t>(loopSamples));
  (void)probe->UpdateHostMetaData(&header, frameTime, sizeof record);
  const auto& section = *reinterpret_cast<const q6isp::wire::sOisLogSection*>(record + kAt);
  if (section.version != 4) return ~0ull;
  return (uint64_t{section.count} | uint64_t{section.motionCount} << 16) | probe->LogHeld() << 32;
}

/// a: the script's host address, b: its size. Loads it into the driver and starts it; answers
/// the load's result.
uint64_t ScriptStep(uint64_t address, uint64_t size, uint64_t) {
  if (probe == nullptr) return ~0ull;
  const int loaded = probe->CmdAFTestScriptSet(3, static_cast<uint32_t>(size), address, false);
  (void)probe->PropertyAccess(1840, 1, true);
  return static_cast<uint32_t>(loaded);
}

/// One script command, as the control loop runs it on an I2C event. Answers the target (x in
/// bits 0-31, y above) and, in bit 63, whether the script still runs.
uint64_t ScriptRunStep(uint64_t, uint64_t, uint64_t) {
  if (probe == nullptr) return ~0ull;
  probe->RunAFTestScript(nullptr);
  const bool running = probe->PropertyAccess(1840, 0, false) != 0;
  return (probe->Target() & ~(uint64_t{1} << 63)) | uint64_t{running} << 63;
}

/// a: the mode. The capture line's mode switch through property 1314; answers the mode in use.
uint64_t SwitchStep(uint64_t mode, uint64_t, uint64_t) {
  if (probe == nullptr) return ~0ull;
  (void)probe->PropertyAccess(1314, static_cast<uint32_t>(mode), true);
  return probe->OisModeGet();
}

/// a: 1 when the frame carries the end-of-switch marker. A new frame; answers the mode in use.
uint64_t FrameStep(uint64_t endMarker, uint64_t, uint64_t) {
  if (probe == nullptr) return ~0ull;
  static q6isp::sMetaData meta;
  std::memset(&meta, 0, sizeof meta);
  meta.lens.oisSwitchEnd = endMarker != 0 ? 1 : 0;
  probe->NewFrame(&meta);
  return probe->OisModeGet();
}

/// a, b, c: the mean gravity (x, y, z) in signed thousandths of a g, over 10 samples (none when
/// all three are 0). The frame's motion statistics (section 49): the orientation code, or all
/// ones when the section was not written.
uint64_t OrientationStep(uint64_t x, uint64_t y, uint64_t z) {
  if (probe == nullptr) return ~0ull;
  static std::byte record[4096];
  constexpr uint32_t kAt = 1024;
  std::memset(record, 0xFF, sizeof record);
  auto& header = *reinterpret_cast<q6isp::wire::sCIspMetaDataShared*>(record);
  std::memset(&header, 0, sizeof header);
  header.sectionOffset[q6isp::wire::kSectionMotionStats] = kAt;
  const auto g = [](uint64_t milli) {
    return static_cast<float>(static_cast<int64_t>(milli)) / 1000.0F;
  };
  probe->EnableStatsMetaData(true);
  probe->ProcessRVSync();
  probe->MeanGravity(g(x), g(y), g(z), x == 0 && y == 0 && z == 0 ? 0 : 10);
  probe->ProcessFVSync();
  (void)probe->UpdateHostMetaData(&header, 0, sizeof record);
  const auto& section = *reinterpret_cast<const q6isp::wire::sMotionStatsSection*>(record + kAt);
  if (section.version != 4) return ~0ull;
  return section.orientation;
}

constexpr DrvStep kRows[] = {
    {"lcmtori", &OrientationStep}, {"lcmtsw", &SwitchStep},     {"lcmtfrm", &FrameStep},
    {"lcmtscr", &ScriptStep},      {"lcmtrun", &ScriptRunStep}, {"lcmtcut", &CutStep},
    {"lcmtmake", &MakeStep},       {"lcmtfeed", &FeedStep},     {"lcmtstd", &SteadyStep},
};

}  // namespace

DRV_STEPS(lc_motion, kRows);
