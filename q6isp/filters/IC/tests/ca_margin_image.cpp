// The core capture filter's vertical-blank margin, on a filter of its own with a sensor that
// streams at 10 µs a line with a 512-line readout and latches its updates 4 lines early: the
// answers of each kind of sensor and frame state and of a stream just started, then a measured
// run of the costliest path (a sensor that counts from the frame start, in the frame's readout)
// for the budget bench.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr unsigned long kChannel = 0;
constexpr float kLineUs = 10.0F;
constexpr uint32_t kLatchLines = 4;
constexpr uint32_t kFrameLines = 1000;
constexpr uint64_t kCodesPerUs = 6;  // The ISP time code counts at 6 MHz.
constexpr uint32_t kNoLimit = 0xFFFFFFFF;
constexpr int kTimeCodeWaitMs = 5;
/// The few microseconds that pass between setting a frame's times and the answer.
constexpr uint32_t kSlackUs = 200;

class Sensor final : public CImageSensorSimulated {
 public:
  Sensor() : CImageSensorSimulated("MarginSensor", nullptr, false, ModeTable(672, 512)) {
    lineTime = kLineUs;
  }
  uint32_t StreamingStart() override {
    streaming = 1;
    return 0;
  }
  uint32_t StreamingStop() override {
    streaming = 0;
    return 0;
  }
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType) override { return kLatchLines; }
  uint32_t IsUpdateAllowed(eImageSensorUpdateType, bool readout) override {
    askedWithReadout = readout;
    return allowed ? 1 : 0;
  }
  void FrameReferenceSet(bool fromFrameStart) { frameStartTiming = fromFrameStart ? 1 : 0; }
  uint32_t ReadoutLines() const { return ConfigGet(0)->height; }

  bool allowed = true;
  bool askedWithReadout = false;
};

/// The filter with its task never run. It is far larger than a task's stack: on the heap.
class Filter final : public CImageCaptureCoreQ8 {
 public:
  explicit Filter(Sensor& sensor)
      : CImageCaptureCoreQ8("MarginFilter", nullptr, kWrappedDebugLevel, kChannel, nullptr, false) {
    sensor_ = &sensor;
    currentMeta_ = &record_;
  }
  ~Filter() override { sensor_ = nullptr; }
  /// The applied frame: its length and second-readout skip ratio.
  void Applied(uint32_t frameLength, uint32_t skipRatio) {
    q6isp::sAEMetaData applied{};
    applied.vFrameSize = frameLength;
    applied.sifrSkip = static_cast<uint8_t>(skipRatio);
    q6isp::AERecordSet(record_.exposure, applied);
  }
  /// The frame's synchronisations `risingUs` and `frameStartUs` ago, and whether its readout has
  /// started.
  void Frame(uint64_t risingUs, uint64_t frameStartUs, bool readout, bool sending = false) {
    // The time code starts again with the filter: wait until it reaches the frame's start.
    const uint64_t back = std::max(risingUs, frameStartUs) * kCodesPerUs;
    while (IspTimeCodeGet() <= back) os::Sleep(kTimeCodeWaitMs);
    const uint64_t now = IspTimeCodeGet();
    lastRisingSyncTime_ = now - risingUs * kCodesPerUs;
    lastFrameStartSyncTime_ = now - frameStartUs * kCodesPerUs;
    frameTimes_.readoutStarted = readout ? 1 : 0;
    frameSending_ = sending ? 1 : 0;
  }
  uint32_t Margin(eDeviceI2CUpdateType type) { return GetVBlankMargin(this, type); }
  /// A start of a stream whose frames the host feeds (no capture start of its own).
  void StartWithoutCapture() {
    streamingMode_ = q6isp::core::streaming_mode::kReprocess5;
    (void)ProcessStart();
  }
  /// What the start took back, without the stop command's acknowledgement (no command runs).
  void StartUndo() {
    (void)InterruptsUnregister();
    MetaBufferRelease();
    streaming_ = 0;
  }

 private:
  q6isp::sMetaData record_{};
};

struct Rig {
  Rig() : filter(std::make_unique<Filter>(sensor)) {
    (void)sensor.StreamingStart();
    filter->Applied(kFrameLines, 1);
  }
  Sensor sensor;
  std::unique_ptr<Filter> filter;
};

bool Near(uint32_t margin, uint32_t expected) {
  const bool near = margin <= expected && margin + kSlackUs >= expected;
  if (!near) CLogger::Print("margin answer %u, expected %u\n", margin, expected);
  return near;
}

void OnlyTimedUpdatesAreLimited() {
  Rig rig;
  rig.filter->Frame(2'000, 1'000, true);
  for (const auto type : {kI2CUpdateNoCheck, kI2CUpdateDigitalGain}) {
    SELF_CHECK(rig.filter->Margin(type) == kNoLimit);
  }
  SELF_CHECK(rig.filter->Margin(kI2CUpdateExposure) != kNoLimit);
}

void ASensorThatDoesNotStreamIsNotLimited() {
  Rig rig;
  rig.filter->Frame(2'000, 1'000, true);
  (void)rig.sensor.StreamingStop();
  SELF_CHECK(rig.filter->Margin(kI2CUpdateExposure) == kNoLimit);
}

void AnUpdateTheSensorRefusesHasNoMargin() {
  Rig rig;
  rig.filter->Frame(2'000, 1'000, true);
  rig.sensor.allowed = false;
  SELF_CHECK(rig.filter->Margin(kI2CUpdateExposure) == 0);
}

void TheMarginCountsFromTheLatchLine() {
  Rig rig;
  const uint32_t readout = rig.sensor.ReadoutLines();
  const uint32_t readoutUs = static_cast<uint32_t>(kLineUs) * readout;
  const auto usable = [](uint32_t lines) {
    return static_cast<uint32_t>(kLineUs) * (lines - kLatchLines - 2);
  };
  // In the readout: from the frame start.
  rig.filter->Frame(readoutUs + 3'000, 1'000, true);
  SELF_CHECK(Near(rig.filter->Margin(kI2CUpdateExposure), usable(kFrameLines - readout) - 1'000));
  // Before the readout starts: from the rising sync, less the readout.
  rig.filter->Frame(readoutUs + 880, 50'000, false);
  SELF_CHECK(Near(rig.filter->Margin(kI2CUpdateAnalogGain), usable(kFrameLines - readout) - 880));
  // A frame start longer ago than the readout: from the rising sync too.
  rig.filter->Frame(readoutUs + 500, readoutUs + 100, true);
  SELF_CHECK(Near(rig.filter->Margin(kI2CUpdateFrameLength), usable(kFrameLines - readout) - 500));
  // A second readout that skips lines reads half the lines.
  rig.filter->Applied(kFrameLines, 0);
  rig.filter->Frame(readoutUs + 3'000, 1'000, true);
  SELF_CHECK(Near(rig.filter->Margin(kI2CUpdateExposureAndFrameLength),
                  usable(kFrameLines - readout / 2) - 1'000));
  // Past the latch: none left.
  rig.filter->Applied(kFrameLines, 1);
  rig.filter->Frame(20'000, 9'000, true);
  SELF_CHECK(rig.filter->Margin(kI2CUpdateExposure) == 0);
}

void ASensorCountingFromTheRisingSyncUsesTheWholeFrame() {
  Rig rig;
  rig.sensor.FrameReferenceSet(true);
  rig.filter->Frame(1'500, 200, true);
  SELF_CHECK(Near(rig.filter->Margin(kI2CUpdateExposure),
                  static_cast<uint32_t>(kLineUs) * (kFrameLines - kLatchLines - 2) - 1'500));
}

void TheSensorIsAskedWithTheReadoutOnlyWhileNoFrameIsSent() {
  Rig rig;
  struct Case {
    bool readout;
    bool sending;
    bool asked;
  };
  for (const Case c :
       {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    rig.filter->Frame(2'000, 1'000, c.readout, c.sending);
    (void)rig.filter->Margin(kI2CUpdateExposure);
    SELF_CHECK(rig.sensor.askedWithReadout == c.asked);
  }
}

/// The budget's path, kMeasured times: a sensor counting from the frame start, in the readout.
constexpr int kMeasured = 16;
[[gnu::noinline]] uint32_t MeasuredMargins(Filter& filter) {
  uint32_t sum = 0;
  for (int i = 0; i < kMeasured; ++i) sum += filter.Margin(kI2CUpdateExposure);
  return sum;
}

void TheMeasuredPath() {
  Rig rig;
  rig.filter->Frame(8'000, 1'000, true);
  const uint32_t sum = MeasuredMargins(*rig.filter);
  SELF_CHECK(sum != 0);
  CLogger::Print("margin calls %d\n", kMeasured);
}

// A start leaves sensor writes unlimited until an exposure set is applied at a frame start: the
// same frame times ask for a margin before it.
void AStartLimitsNothingBeforeItsFirstExposureSet() {
  Rig rig;
  rig.filter->Frame(2'000, 1'000, true);
  SELF_CHECK(rig.filter->Margin(kI2CUpdateExposure) != kNoLimit);
  rig.filter->StartWithoutCapture();
  rig.filter->Frame(2'000, 1'000, true);
  SELF_CHECK(rig.filter->Margin(kI2CUpdateExposure) == kNoLimit);
  rig.filter->StartUndo();
}

constexpr self_test::Case kCases[] = {
    {"timed updates", OnlyTimedUpdatesAreLimited},
    {"not streaming", ASensorThatDoesNotStreamIsNotLimited},
    {"refused", AnUpdateTheSensorRefusesHasNoMargin},
    {"latch line", TheMarginCountsFromTheLatchLine},
    {"rising reference", ASensorCountingFromTheRisingSyncUsesTheWholeFrame},
    {"readout and sending", TheSensorIsAskedWithTheReadoutOnlyWhileNoFrameIsSent},
    {"start", AStartLimitsNothingBeforeItsFirstExposureSet},
    {"measured", TheMeasuredPath},
};

}  // namespace

void target_task() {
  self_test::Run(kCases);
  os::Terminate(os::kThisTask);
}
