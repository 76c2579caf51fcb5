// The exposure schedule on a host double: where a result's units land, what each frame edge writes
// to the sensor and the frame, and how failures and limits are met. The sensor is the IMX354's
// mode 4 (349,714,284 Hz, line 4616, frame 1264) with the base's delays unless a test says.
#include "q6isp/filters/IC/exposure_schedule.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/common/metadata/sMetaData.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic_exposure {
namespace {

namespace flags = ae_update;

std::string printed;
int Capture(const char* format, va_list arguments) {
  char line[512];
  const int n = std::vsnprintf(line, sizeof(line), format, arguments);
  printed += line;
  return n;
}

constexpr uint32_t kClock = 349'714'284;
constexpr uint32_t kLine = 4616;

class Timing final : public SensorTiming {
 public:
  uint32_t CoarseIntegrationMargin() override { return 10; }
  uint32_t ShutterValue(uint32_t e) override { return e < kLine ? kLine : e - e % kLine; }
  uint16_t AnalogGain(uint16_t gain) override { return gain; }
  uint32_t SplitPDLineLength() override { return kLine; }
  uint32_t CurrentLineLength() override { return kLine; }
  uint32_t MinExposure(unsigned) override { return kLine; }
  uint32_t MaxExposure(unsigned) override { return 0; }
};

/// The filter and sensor double: writes are recorded as text, in order.
class Host final : public ScheduleHost {
 public:
  sMetaData* FrameRecord() override { return hasFrame ? &frame : nullptr; }
  SensorTiming* Timing() override { return &timing; }
  uint32_t CameraPosition() const override { return 0; }
  uint32_t StreamingMode() const override { return 1; }
  bool RawReplayActive() const override { return false; }
  bool InfraredCamera() const override { return false; }
  bool HasStrobe() const override { return strobe; }
  bool ProjectorStrobe() const override { return strobe; }
  bool HasFocus() const override { return false; }
  bool HasLensController() const override { return false; }
  int DebugLevel() const override { return 20; }
  const char* Name() const override { return "FrontRGB"; }
  uint32_t PixelRate() const override { return kClock; }
  uint32_t ConfigLineLength() const override { return kLine; }
  unsigned ConfigIndex() const override { return 4; }
  uint32_t ExposureDelay() override { return exposureDelay; }
  uint32_t GainDelay() override { return gainDelay; }
  uint32_t HdrDelay(uint16_t, uint16_t) override { return 0; }
  bool HdrConfiguration() override { return false; }
  uint32_t SensorExtraVB() override { return 0; }
  uint32_t SifrReadoutOffsetQuery(uint32_t lines) override { return lines; }
  uint32_t UpdateHdrRatio(uint16_t) override { return 0; }
  uint32_t HdrRatio() override { return 0x100; }
  uint32_t SplitPDOn() override { return 0; }
  bool HasSplitPD() override { return false; }
  void SplitPDLineTimeUpdate(bool) override {}
  uint32_t ExposureWithTotalV(uint32_t length, uint32_t, uint32_t exposure, uint32_t) override {
    return Write("exposure+length " + std::to_string(exposure) + " " + std::to_string(length),
                 length);
  }
  uint32_t Exposure(uint32_t exposure, uint32_t) override {
    return Write("exposure " + std::to_string(exposure), 0);
  }
  uint32_t TotalV(uint32_t length, uint32_t) override {
    return Write("length " + std::to_string(length), length);
  }
  uint32_t TotalVGet() override { return totalV; }
  uint32_t SplitPDLineLength() override { return kLine; }
  void SifrSkipRatio(uint32_t ratio) override { skips.push_back(ratio); }
  uint32_t AnalogGain(uint16_t gain, uint16_t) override {
    return Write("gain " + std::to_string(gain), 0);
  }
  uint32_t InverseBinningGain(uint16_t) override { return 0; }
  uint32_t DigitalGain(uint16_t gain, uint16_t) override {
    return Write("digital " + std::to_string(gain), 0);
  }
  uint64_t PixelClock() override { return kClock; }
  void FocusPositionUpdate(uint16_t) override {}
  uint16_t FocusPosition() override { return 0; }
  void StrobeTimed(uint32_t type, uint32_t, uint32_t, uint32_t us, const ProjectorMode&) override {
    writes.push_back("strobe " + std::to_string(type) + " " + std::to_string(us));
  }
  void StrobeRow(const ProjectorMode&) override { writes.push_back("strobe row"); }
  void ProjectorRowStore(const ProjectorMode&) override {}
  void ProjectorDeviceOn() override {}
  uint32_t ProjectorTableMode(uint32_t) override { return 0; }
  void RestartFrameWatchdog(uint32_t ms) override { watchdogMs.push_back(ms); }
  void LensHold() override {}
  bool ContextSwitchIdle() const override { return true; }
  int ContextsState() const override { return 0; }
  void PostContexts(int) override {}
  bool FlashIdle() const override { return true; }
  void PostFlash(int) override {}
  uint8_t QuadraCaptureEnable() const override { return 0; }
  uint32_t WatchdogFrames() const override { return 4; }
  uint32_t FrameRateGet() const override { return rate; }
  void FrameRateSet(uint32_t value) override { rate = value; }
  void ContextSlotStore(int, const void*, size_t) override {}
  void ContextPendingClear() override {}
  bool ReprocessPending() const override { return false; }
  bool ReprocessExposure(const sAEMetaData&, uint32_t) override { return false; }
  void TraceResult(bool) override {}
  bool FallingSyncSeen() const override { return true; }
  SyncTimes SyncTimesGet() const override { return {}; }
  bool ExposureLogging() const override { return logging; }
  bool CoreLineTiming() const override { return coreLine; }
  const LineRules& LineRulesGet() const override { return coreLimits ? kCoreRules : kClassicRules; }
  bool ProjectorFrames() const override { return projectorFrames; }

  uint32_t Write(const std::string& what, uint32_t length) {
    if (failNext) {
      failNext = false;
      return 1;
    }
    writes.push_back(what);
    if (length != 0) totalV = length;
    return 0;
  }

  class Timing timing;
  sMetaData frame{};
  bool hasFrame = true;
  bool strobe = false;
  bool failNext = false;
  bool coreLine = false;
  bool coreLimits = false;
  bool projectorFrames = false;
  bool logging = false;
  uint32_t exposureDelay = 1;
  uint32_t gainDelay = 0;
  uint32_t totalV = 1264;
  uint32_t rate = 0;
  std::vector<std::string> writes;
  std::vector<uint32_t> watchdogMs;
  std::vector<uint32_t> skips;
};

class ScheduleTest : public testing::Test {
 protected:
  ScheduleTest() {
    printed.clear();
    schedule.maxAnalogGain = 2048;
    sAEMetaData exposure{};
    exposure.exposure = 1000 * kLine;
    exposure.vFrameSize = 1264;
    exposure.analogGain = 0x100;
    AERecordSet(host.frame.exposure, exposure);
  }

  /// A regular result: exposure and frame length as the manual command sends them.
  static sAEMetaDataExt Result(uint16_t status, uint32_t exposure, uint32_t length,
                               uint16_t counter = 7) {
    sAEMetaDataExt result{};
    result.core.status = status;
    result.core.exposure = exposure;
    result.core.vFrameSize = length;
    result.core.analogGain = 0x100;
    result.core.digitalGain = 0x100;
    result.core.manualValue = ae_mode::kManual;
    CaptureBlockOf(result.core).requestCounter = counter;
    CaptureBlockOf(result.core).lowLightRequest = -1;
    return result;
  }

  sAEMetaData Frame() const { return AERecordOf(host.frame.exposure); }
  int Rows() const { return main.UpdateQueueSize(); }

  CLogger logger{&Capture, &std::vsnprintf};
  Host host;
  CImageCaptureAEMultiQ main{kUpdateUnitKinds, kUpdateQueueDepth};
  CImageCaptureAEMultiQ repeat{kUpdateUnitKinds, kUpdateQueueDepth};
  ExposureSchedule::QueueSets queues{&main, &repeat};
  ExposureSchedule schedule{host, queues};
};

TEST_F(ScheduleTest, ManualExposureReachesTheSensorOneFrameBeforeItsFrame) {
  // 6,500 µs: 2,273,142 clocks, clamped to 492 lines; flags 0x12.
  sAEMetaDataExt result = Result(0x12, 2'273'142, 1264);
  ASSERT_EQ(schedule.AeControl(&result), 1);
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(schedule.AEUpdateTrigger(true), 0);  // no rising-sync row
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 1);
  ASSERT_EQ(host.writes, std::vector<std::string>{"exposure+length 2271072 1264"});
  EXPECT_EQ(Frame().exposure, 1000u * kLine);  // the frame in work keeps its own
  EXPECT_EQ(host.rate, 15'344);
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 1);
  EXPECT_EQ(host.writes.size(), 1u);
  const sAEMetaData frame = Frame();
  EXPECT_EQ(frame.exposure, 492u * kLine);
  EXPECT_EQ(CaptureBlockOf(frame).exposureUs, 6'494u);  // 492 lines × 13.19935 µs
  EXPECT_EQ(CaptureBlockOf(frame).requestCounter, 7u);
  EXPECT_EQ(ScheduleFieldsOf(frame).frameRate, 15'344);
  EXPECT_EQ(schedule.lastRequestCounter, 8);
  EXPECT_EQ(Rows(), 0);
}

TEST_F(ScheduleTest, UnitsLandTheirDelayAheadOrInQueuedRows) {
  host.exposureDelay = 2;
  host.gainDelay = 1;
  sAEMetaData first = Result(0x06, 800 * kLine, 1264).core;
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&first, nullptr, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(Rows(), 3);
  sUpdateUnit* row[kUpdateUnitKinds];
  ASSERT_EQ(main.UpdatePeek(row), 1);
  EXPECT_EQ(row[kUnitExposure]->id, kUnitExposure);
  EXPECT_EQ(row[kUnitSetControl]->id, kUnitSetControl);
  EXPECT_EQ(row[kUnitAnalogGain]->id, kUnitEmpty);
  // One row applied: two wait. The next result gets only its settings row.
  ASSERT_EQ(schedule.AEUpdateTrigger(false), 1);
  ASSERT_EQ(Rows(), 2);
  sAEMetaData second = Result(0x06, 900 * kLine, 1264, 8).core;
  second.analogGain = 0x200;
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&second, nullptr, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(Rows(), 3);
  EXPECT_EQ(printed, "");  // the queued gain row held no exposure
  host.writes.clear();
  for (int k = 0; k < 3; ++k) ASSERT_EQ(schedule.AEUpdateTrigger(false), 1);
  EXPECT_EQ(host.writes, (std::vector<std::string>{"exposure 4154400", "gain 256", "gain 512"}));
}

TEST_F(ScheduleTest, AResultsSkipRatioReachesTheSensorAndTheFrame) {
  // The exposure filter writes the second readout's skip ratio into the result's own field.
  sAEMetaDataExt result = Result(flags::kAnalogGain, 0, 1264);
  result.core.analogGain = 0x200;
  result.core.sifrSkip = 2;
  ASSERT_EQ(schedule.AeControl(&result), 1);
  ASSERT_EQ(schedule.AEUpdateTrigger(false), 1);
  EXPECT_EQ(host.skips, std::vector<uint32_t>{2});
  EXPECT_EQ(host.writes, (std::vector<std::string>{"gain 512", "digital 256"}));
  EXPECT_EQ(Frame().sifrSkip, 2);
}

TEST_F(ScheduleTest, AProjectorStrobeShiftsByWholePairsAndWaitsForTheRisingSync) {
  host.strobe = true;
  sAEMetaData result = Result(flags::kExposure | flags::kStrobe, 800 * kLine, 1264).core;
  result.strobeType = 4;
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result, nullptr, nullptr, nullptr, nullptr), 1);
  // E = 1 + 2, P = 1: four rows; the exposure row and the strobe row wait for a rising sync.
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 0);
  EXPECT_EQ(schedule.AEUpdateTrigger(true), 1);
  EXPECT_EQ(host.writes, std::vector<std::string>{"exposure 3692800"});
  // Three rows queued: the next split shortens by two rows, keeping the pattern's parity.
  result.exposure = 700 * kLine;
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Rows(), 3 + 2);
}

TEST_F(ScheduleTest, TheNextSettingsOfABracketWithProjectorNeverReplaceTheResultsOwn) {
  // No strobe device: E = 1, so the row after the exposure row is the result's own last row,
  // whose settings are the result's; the next frame's copy has no row of its own here.
  sAEMetaData result = Result(flags::kExposure | flags::kStrobe, 800 * kLine, 1264).core;
  result.manualValue = ae_mode::kBracketProjector;
  ScheduleFieldsOf(result).flashFire = 1;
  sUpdateUnit next{};
  next.id = kUnitFrameSettings;
  next.settings.exposure = 12345;
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result, nullptr, nullptr, nullptr, &next), 1);
  ASSERT_EQ(Rows(), 2);
  sUpdateUnit* row[kUpdateUnitKinds];
  ASSERT_EQ(main.UpdateGet(row), 1);
  EXPECT_EQ(row[kUnitExposure]->id, kUnitExposure);
  main.UpdateReturn(row);
  ASSERT_EQ(main.UpdateGet(row), 1);
  ASSERT_EQ(row[kUnitFrameSettings]->id, kUnitFrameSettings);
  EXPECT_EQ(row[kUnitFrameSettings]->settings.exposure, 800u * kLine);
  main.UpdateReturn(row);
}

TEST_F(ScheduleTest, AFailedWriteKeepsTheRowForTheNextEdge) {
  sAEMetaDataExt result = Result(0x12, 600 * kLine, 1264);
  ASSERT_EQ(schedule.AeControl(&result), 1);
  host.failNext = true;
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 0);
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(printed.find("FrontRGB: AETrigger i2c fail! # 0 rc 1 (1 1)") != std::string::npos, true)
      << printed;
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 1);
  EXPECT_EQ(host.writes, std::vector<std::string>{"exposure+length 2769600 1264"});
}

TEST_F(ScheduleTest, OnlyALongerFrameRestartsTheWatchdog) {
  host.rate = 15'344;
  sAEMetaDataExt longer = Result(flags::kFrameLength, 0, 2528);
  ASSERT_EQ(schedule.AeControl(&longer), 1);
  while (schedule.AEUpdateTrigger(false) == 1) {
  }
  // 349,714,284 × 256 / (4616 × 2528) = 7,672; 4 × (256,000 / 7,672) ms.
  EXPECT_EQ(host.rate, 7'672);
  EXPECT_EQ(host.watchdogMs, std::vector<uint32_t>{4 * 33});
  sAEMetaDataExt shorter = Result(flags::kFrameLength, 0, 1264);
  ASSERT_EQ(schedule.AeControl(&shorter), 1);
  while (schedule.AEUpdateTrigger(false) == 1) {
  }
  EXPECT_EQ(host.rate, 15'344);
  EXPECT_EQ(host.watchdogMs.size(), 1u);
}

TEST_F(ScheduleTest, AZeroFrameRateGivesNoWatchdogPeriod) {
  host.rate = 15'344;
  host.totalV = 0;
  sUpdateUnit* row[kUpdateUnitKinds];
  ASSERT_TRUE(main.UpdateFetchFromPool(row, false));
  row[kUnitFrameLength]->id = kUnitFrameLength;
  row[kUnitFrameLength]->frameLength = {.frameLength = 0};
  main.UpdatePut(row);
  // The sensor reports a frame length of 0: the rate is 0 and the watchdog gets 0 ms.
  ASSERT_EQ(schedule.AEUpdateTrigger(false), 1);
  EXPECT_EQ(host.rate, 0);
  EXPECT_EQ(host.watchdogMs, std::vector<uint32_t>{0});
}

TEST_F(ScheduleTest, NothingNewQueuesNothing) {
  sAEMetaDataExt windowOnly = Result(flags::kWindow, 0, 0);
  ASSERT_EQ(schedule.AeControl(&windowOnly), 1);
  EXPECT_EQ(Rows(), 0);
  // The frame's own exposure: the flags go to 0, so the row carries neither an exposure nor
  // settings; it is applied as an empty row.
  sAEMetaDataExt same = Result(flags::kExposure, 1000 * kLine, 1264);
  ASSERT_EQ(schedule.AeControl(&same), 1);
  ASSERT_EQ(Rows(), 1);
  sUpdateUnit* row[kUpdateUnitKinds];
  ASSERT_EQ(main.UpdatePeek(row), 1);
  EXPECT_EQ(row[kUnitExposure]->id, kUnitEmpty);
  EXPECT_EQ(row[kUnitFrameSettings]->id, kUnitEmpty);
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 1);
  EXPECT_TRUE(host.writes.empty());
}

TEST_F(ScheduleTest, ManualModeKeepsItsGainAndRegularModesMoveTheIspGain) {
  // 10,000 lines cannot fit 1264: mode 258 keeps the gain, mode 0 compensates it.
  sAEMetaDataExt manual = Result(0x16, 10'000 * kLine, 1264);
  ASSERT_EQ(schedule.AeControl(&manual), 1);
  EXPECT_EQ(manual.core.analogGain, 0x100);
  sAEMetaDataExt regular = Result(0x16, 10'000 * kLine, 1264);
  regular.core.manualValue = ae_mode::kRegular;
  regular.core.digitalGain = 0x180;
  ASSERT_EQ(schedule.AeControl(&regular), 1);
  // 10,000 / 1,254 lines × 256, rounded, then within the 2,048 analogue limit.
  EXPECT_EQ(regular.core.analogGain, 2041);
  EXPECT_EQ(CaptureBlockOf(regular.core).sensorDigitalGain, 0x180);
  EXPECT_EQ(regular.core.digitalGain, 0x100);
}

TEST_F(ScheduleTest, ACancellingFlashClearsTheFramesFlashMarks) {
  sAEMetaData result = Result(flags::kExposure, 700 * kLine, 1264).core;
  CaptureBlockOf(result).sequenceActive = 1;
  CaptureBlockOf(result).flashTypeCode = ExposureSchedule::kFlashCancel;
  ScheduleFieldsOf(result).flashFire = 2;
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result, nullptr, nullptr, nullptr, nullptr), 1);
  while (schedule.AEUpdateTrigger(false) == 1) {
  }
  const sAEMetaData frame = Frame();
  EXPECT_EQ(CaptureBlockOf(frame).flashTypeCode, 0xFF);
  EXPECT_EQ(ScheduleFieldsOf(frame).flashFire, 0);
  EXPECT_EQ(ScheduleFieldsOf(frame).flashActive, 0);
}

TEST_F(ScheduleTest, AnExhaustedPoolDropsTheSplitWithAnErrorLine) {
  sAEMetaData result = Result(0x12, 700 * kLine, 1264).core;
  int splits = 0;
  while (schedule.AEUpdateSplitAndEnque(&result, nullptr, nullptr, nullptr, nullptr) == 1) {
    ++splits;
    ASSERT_LE(splits, kUpdateQueueDepth);
  }
  // The first split takes two rows; each later one inserts into the last queued row and adds one.
  EXPECT_EQ(splits, kUpdateQueueDepth - 1);
  EXPECT_EQ(Rows(), kUpdateQueueDepth);
  EXPECT_EQ(printed, "FrontRGB: AE update pool exhausted, request 7 dropped\n");
}

TEST_F(ScheduleTest, OneRepeatingEntryMakesTwoIdenticalPairs) {
  sAEMetaDataIR infrared{};
  infrared.record.core.status = 0x16;
  infrared.record.core.manualValue = ae_mode::kRepeatStart;
  infrared.record.frameCount = 1;
  infrared.record.records.sets.a[0].exposure = 300 * kLine;
  infrared.record.records.sets.a[0].vFrameSize = 1264;
  infrared.record.records.sets.a[0].analogGain = 0x200;
  ASSERT_EQ(schedule.AeControl(&infrared.record), 1);
  // The leading R row, then R F R F, each with repeat.
  ASSERT_EQ(repeat.UpdateQueueSize(), 5);
  EXPECT_EQ(schedule.AEUpdateTrigger(true), 1);
  host.writes.clear();
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(schedule.AEUpdateTrigger(k % 2 == 0), 1) << k;
  }
  EXPECT_EQ(repeat.UpdateQueueSize(), 4);
  EXPECT_EQ(host.writes, (std::vector<std::string>{"exposure+length 1384800 1264", "gain 512",
                                                   "exposure+length 1384800 1264", "gain 512",
                                                   "exposure+length 1384800 1264", "gain 512",
                                                   "exposure+length 1384800 1264", "gain 512"}));
}

TEST_F(ScheduleTest, ARepeatingCycleOfNoEntriesChangesNothingAndTwelveIsTheMost) {
  sAEMetaDataIR infrared{};
  infrared.record.core.status = 0x16;
  infrared.record.core.manualValue = ae_mode::kRepeatStart;
  for (auto& entry : infrared.record.records.sets.a) {
    entry.exposure = 300 * kLine;
    entry.vFrameSize = 1264;
    entry.analogGain = 0x200;
  }
  // Flags set but no entries: no cycle is laid out, nothing is flushed or written.
  infrared.record.frameCount = 0;
  (void)schedule.AeControl(&infrared.record);
  EXPECT_EQ(repeat.UpdateQueueSize(), 0);
  // More entries than a result holds: twelve, each an R and an F set, after the leading set.
  infrared.record.frameCount = 200;
  (void)schedule.AeControl(&infrared.record);
  EXPECT_EQ(repeat.UpdateQueueSize(), 1 + 2 * static_cast<int>(ExposureSchedule::kMaxEntries));
}

TEST_F(ScheduleTest, TheCoreLineSpreadsGainsFromFlag2AndBySecondExposure) {
  host.coreLimits = true;
  schedule.maxAnalogGain = 0x200;
  // Update flags below 2 leave a 4x request as it came.
  sAEMetaData r = Result(0x01, 800 * kLine, 1264).core;
  r.analogGain = 0x400;
  schedule.AdjustAEGains(&r);
  EXPECT_EQ(r.analogGain, 0x400);
  EXPECT_EQ(r.digitalGain, 0x100);
  r.status = 0x04;
  schedule.AdjustAEGains(&r);
  EXPECT_EQ(r.analogGain, 0x200);
  EXPECT_EQ(r.digitalGain, 0x200);
  EXPECT_EQ(r.status, flags::kGains);
  // With a second readout in the frame, a second exposure (no skip ratio) gives the second
  // readout its own split, sharing the first one's ISP gain as its minimum.
  sAEMetaData frame = Frame();
  frame.sifrPresent = 1;
  AERecordSet(host.frame.exposure, frame);
  r = Result(0x04, 800 * kLine, 1264).core;
  r.analogGain = 0x400;
  r.sifrExposure = 200 * kLine;
  r.sifrAnalogGain = 0x100;
  r.sifrIspGain = 0x100;
  schedule.AdjustAEGains(&r);
  EXPECT_EQ(r.analogGain, 0x200);
  EXPECT_EQ(r.digitalGain, 0x200);
  // 1x raised to the shared 2x ISP gain: r = 2.0 >= 1.0, so 1x x 1x = 1x stays in the ISP.
  EXPECT_EQ(r.sifrAnalogGain, 0x100);
  EXPECT_EQ(r.sifrIspGain, 0x100);
  // Only a skip ratio: the core line asks for a second exposure and splits the main alone.
  r = Result(0x04, 800 * kLine, 1264).core;
  r.sifrAnalogGain = 0;
  r.sifrSkip = 2;
  schedule.AdjustAEGains(&r);
  EXPECT_EQ(r.sifrAnalogGain, 0);
  host.coreLimits = false;
  schedule.AdjustAEGains(&r);
  EXPECT_EQ(r.sifrAnalogGain, 0x100);
}

TEST_F(ScheduleTest, TheCoreLineKeepsASequenceEntrysLensOffsetWithinAByte) {
  struct Case {
    int16_t offset;
    uint32_t base;
    uint16_t wantCore, wantClassic;
  };
  const Case cases[] = {
      {-5, 0, 0, 0xFFFB},
      {40, 200, 240, 240},
      {100, 200, 255, 300},
  };
  for (const Case& c : cases) {
    for (const bool core : {true, false}) {
      host.coreLimits = core;
      sAEMetaDataExt result{};
      EITUpdateParams entry{};
      entry.focusPosition = c.offset;
      schedule.GetEitParams(&result, entry, c.base, nullptr, nullptr);
      EXPECT_EQ(ScheduleFieldsOf(result.core).focusPosition, core ? c.wantCore : c.wantClassic)
          << c.offset << " " << c.base;
    }
  }
}

/// The repeating sets of the cycle, in queue order: what an exposure change may touch.
struct CycleSet {
  bool rising;
  uint32_t exposure;  ///< Rising: the exposure unit (the next frame's); frame start: its settings.
  uint32_t pulse;     ///< Rising: the projector pulse's exposure (this frame's).
  uint16_t counter;   ///< Frame start: the frame counter of its settings.
  bool operator==(const CycleSet&) const = default;
};

std::vector<CycleSet> RepeatingSets(CImageCaptureAEMultiQ& queue) {
  std::vector<CycleSet> sets;
  const int rows = queue.UpdateQueueSize();
  for (int k = 0; k < rows; ++k) {
    sUpdateUnit* row[kUpdateUnitKinds];
    (void)queue.UpdateGet(row);
    const sUpdateSetControl& control = row[kUnitSetControl]->control;
    if (control.repeat != 0 && control.risingSync != 0) {
      sets.push_back({true, row[kUnitExposure]->exposure.exposure,
                      row[kUnitStrobe]->strobe.timed.exposure, 0});
    } else if (control.repeat != 0) {
      const sUpdateFrameSettings& settings = row[kUnitFrameSettings]->settings;
      sets.push_back({false, settings.exposure, 0, settings.requestCounter});
    }
    queue.UpdatePut(row);
  }
  return sets;
}

TEST_F(ScheduleTest, TheCoreLinesCycleChangesEachUnitByItsOwnModeAndRenewsEveryCounter) {
  // Two entries: mode 4 at 300 lines, mode 5 at 500 lines; counter 7.
  const auto build = [&] {
    sAEMetaDataIR infrared{};
    infrared.record.core.status = 0x16;
    infrared.record.core.manualValue = ae_mode::kRepeatStart;
    CaptureBlockOf(infrared.record.core).requestCounter = 7;
    infrared.record.frameCount = 2;
    for (size_t i = 0; i < 2; ++i) {
      infrared.record.records.sets.a[i].exposure = (i == 0 ? 300 : 500) * kLine;
      infrared.record.records.sets.a[i].vFrameSize = 1264;
      infrared.record.records.sets.a[i].analogGain = 0x100;
      infrared.record.strobe.entries[i].strobeType = i == 0 ? 4 : 5;
    }
    ASSERT_EQ(schedule.AeControl(&infrared.record), 1);
  };
  const auto change = [&](uint32_t mode, uint16_t counter) {
    sAEMetaDataIR infrared{};
    infrared.record.core.status = 0x02;
    infrared.record.core.manualValue = ae_mode::kRepeatExposure;
    infrared.record.core.strobeType = mode;
    infrared.record.core.exposure = 400 * kLine;
    infrared.record.core.vFrameSize = 1264;
    CaptureBlockOf(infrared.record.core).requestCounter = counter;
    ASSERT_EQ(schedule.AeControl(&infrared.record), 1);
  };
  constexpr uint32_t k300 = 300 * kLine, k400 = 400 * kLine, k500 = 500 * kLine;
  host.coreLimits = true;
  build();
  // Rising set of entry 0: entry 1's exposure, entry 0's pulse; and so on, wrapping.
  ASSERT_EQ(
      RepeatingSets(repeat),
      (std::vector<CycleSet>{
          {true, k500, k300, 0}, {false, k300, 0, 7}, {true, k300, k500, 0}, {false, k500, 0, 7}}));
  // A mode that no entry uses: no exposure changes, every frame-start set takes the counter.
  change(6, 8);
  EXPECT_EQ(
      RepeatingSets(repeat),
      (std::vector<CycleSet>{
          {true, k500, k300, 0}, {false, k300, 0, 8}, {true, k300, k500, 0}, {false, k500, 0, 8}}));
  // Mode 5: the exposure programmed for entry 1's frames and entry 1's own pulse and settings.
  change(5, 9);
  EXPECT_EQ(
      RepeatingSets(repeat),
      (std::vector<CycleSet>{
          {true, k400, k300, 0}, {false, k300, 0, 9}, {true, k300, k400, 0}, {false, k400, 0, 9}}));
}

TEST_F(ScheduleTest, ACancelWithoutACycleLeavesTheCoreLinesTwoLeadingSets) {
  for (const bool core : {true, false}) {
    host.coreLimits = core;
    sAEMetaDataIR infrared{};
    infrared.record.core.status = 0x02;
    infrared.record.core.manualValue = ae_mode::kRepeatCancel;
    infrared.record.records.sets.a[0].exposure = 300 * kLine;
    infrared.record.records.sets.a[0].vFrameSize = 1264;
    ASSERT_EQ(schedule.AeControl(&infrared.record), 1);
    ASSERT_EQ(repeat.UpdateQueueSize(), core ? 2 : 1) << core;
    // The rising set carries only its control unit; the frame-start one nothing at all.
    sUpdateUnit* row[kUpdateUnitKinds];
    ASSERT_EQ(repeat.UpdateGet(row), 1);
    EXPECT_EQ(row[kUnitSetControl]->control.risingSync, 1);
    EXPECT_EQ(row[kUnitSetControl]->control.repeat, 0);
    for (int kind = 0; kind < kUpdateUnitKinds; ++kind) {
      if (kind != kUnitSetControl) EXPECT_EQ(row[kind]->id, kUnitEmpty) << kind;
    }
    repeat.UpdateReturn(row);
    if (core) {
      ASSERT_EQ(repeat.UpdateGet(row), 1);
      for (int kind = 0; kind < kUpdateUnitKinds; ++kind) EXPECT_EQ(row[kind]->id, kUnitEmpty);
      repeat.UpdateReturn(row);
    }
  }
}

TEST_F(ScheduleTest, TheCoreLineAppliesEverySetAtTheRisingSync) {
  host.coreLine = true;
  // Exposure latency 1, gain latency 0: the exposure in set 0, the gain and settings in set 1.
  sAEMetaDataExt result = Result(flags::kExposure | flags::kAnalogGain, 600 * kLine, 1264);
  result.core.analogGain = 0x200;
  result.core.manualValue = ae_mode::kRegularMoved;  // Not held back a frame on the core line.
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result.core, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 0);
  EXPECT_EQ(schedule.AEUpdateTrigger(true), 1);
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 0);
  EXPECT_EQ(schedule.AEUpdateTrigger(true), 1);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(host.writes, (std::vector<std::string>{"exposure 2769600", "gain 512"}));
  EXPECT_EQ(Frame().exposure, 600 * kLine);
  EXPECT_EQ(Frame().analogGain, 0x200);
}

TEST_F(ScheduleTest, TheCoreLineLogsAFailedWriteAndAppliesTheRestOfTheSet) {
  host.coreLine = true;
  host.gainDelay = 1;
  sAEMetaDataExt result = Result(flags::kExposure | flags::kAnalogGain, 600 * kLine, 1264);
  result.core.analogGain = 0x200;
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result.core, nullptr, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(Rows(), 2);
  host.failNext = true;
  EXPECT_EQ(schedule.AEUpdateTrigger(true), 1);
  EXPECT_EQ(printed, "AEUpdateTrigger fail on 2 (err 1)!\n");
  EXPECT_EQ(host.writes, std::vector<std::string>{"gain 512"});
  EXPECT_EQ(Rows(), 1);
}

TEST_F(ScheduleTest, ASplitDeeperThanFourSetsIsDroppedWithAnError) {
  host.coreLine = true;
  host.exposureDelay = 5;  // Six sets: more than the sensors' latencies ever ask.
  sAEMetaDataExt result = Result(flags::kExposure, 600 * kLine, 1264);
  EXPECT_EQ(schedule.AEUpdateSplitAndEnque(&result.core, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(printed, "FrontRGB: AE split needs 6 rows, dropped\n");
}

TEST_F(ScheduleTest, TheCoreLinesSecondFrameEndTriggerAppliesNothingWithoutAProjector) {
  // Free running, a frame end triggers twice (the group's and the frame path's): harmless while
  // every set waits for the rising sync.
  host.coreLine = true;
  host.exposureDelay = 2;
  sAEMetaDataExt result = Result(flags::kExposure | flags::kAnalogGain, 600 * kLine, 1264);
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result.core, nullptr, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(Rows(), 3);
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 0);
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 0);
  EXPECT_EQ(Rows(), 3);
}

TEST_F(ScheduleTest, WithAProjectorTheSecondFrameEndTriggerWaitsForTheNextRisingSync) {
  // With a projector a result's frame settings wait for a frame-start call, its projector unit
  // for the rising sync. Two projector results queued one behind the other: of the two calls
  // of one frame end only the first takes a set; the next result's projector set waits.
  host.coreLine = true;
  host.strobe = true;
  for (int k = 0; k < 2; ++k) {
    sAEMetaDataExt result = Result(flags::kStrobe, 0, 1264);
    result.core.strobeType = 3 + k;
    ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result.core, nullptr, nullptr, nullptr, nullptr), 1);
  }
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(schedule.AEUpdateTrigger(true), 1);
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 1);
  EXPECT_EQ(schedule.AEUpdateTrigger(false), 0);
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(host.writes, std::vector<std::string>{"strobe 3 0"});
}

TEST_F(ScheduleTest, TheCoreLineWarnsOfASkipRatioDroppedWithoutANewFrame) {
  host.coreLine = true;
  sAEMetaData frame = Frame();
  frame.sifrSkip = 2;
  AERecordSet(host.frame.exposure, frame);
  sAEMetaDataExt result = Result(flags::kAnalogGain, 0, 1264);
  result.core.analogGain = 0x200;
  ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result.core, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(schedule.AEUpdateTrigger(true), 1);
  EXPECT_EQ(printed, "FDTO_WARN: ch 0 sifSkipRatio Update: 2 -> 0 but vfs & exp unchanged");
}

TEST_F(ScheduleTest, TheCoreLinesProjectorFramesLogEachSetWithTheirChannel) {
  // While the projector runs, each applied set is logged with its channel; a bracketing result
  // marks the frames as infrared bracketing, and the set that restores ends the mark.
  struct Case {
    bool projectorFrames;
    bool bracketing;
    const char* line;  // The start of what is logged; null: nothing.
  };
  const Case cases[] = {
      {false, false, nullptr},
      {true, false, "IR:Rsync @0.000000 {R 0.000000 F 0.000000}:ch 0: req 0x2, e/v "},
      {true, true, "IRBKT:Rsync @0.000000 {R 0.000000 F 0.000000}:ch 0: req 0x2, e/v "},
  };
  uint32_t lines = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line != nullptr ? c.line : "no projector");
    printed.clear();
    lines += 100;  // A new exposure each time: an unchanged one would not be queued.
    host.coreLine = true;
    host.logging = true;
    host.projectorFrames = c.projectorFrames;
    sAEMetaDataExt result = Result(flags::kExposure, lines * kLine, 1264);
    CaptureBlockOf(result.core).sequenceActive = c.bracketing ? 1 : 0;
    ASSERT_EQ(schedule.AEUpdateSplitAndEnque(&result.core, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(schedule.infraredBracket, c.bracketing ? 1 : 0);
    while (Rows() > 0) ASSERT_EQ(schedule.AEUpdateTrigger(true), 1);
    if (c.line == nullptr) {
      EXPECT_EQ(printed, "");
    } else {
      EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
    }
    schedule.infraredBracket = 0;
  }
}

TEST_F(ScheduleTest, TheClassicLineLogsItsInfraredFramesWithoutAChannel) {
  host.logging = true;
  host.projectorFrames = true;
  sAEMetaDataExt result = Result(0x12, 600 * kLine, 1264);
  ASSERT_EQ(schedule.AeControl(&result), 1);
  while (Rows() > 0) ASSERT_EQ(schedule.AEUpdateTrigger(false), 1);
  EXPECT_EQ(printed.rfind("IR:Fsync @0.000000 {R 0.000000 F 0.000000}: req 0x12, e/v ", 0), 0u)
      << printed;
}

}  // namespace
}  // namespace q6isp::ic_exposure
