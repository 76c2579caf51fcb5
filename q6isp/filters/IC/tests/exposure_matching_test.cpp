// The slave's exposure from its master's, against values worked out by hand.
#include "q6isp/filters/IC/Q8/exposure_matching.h"

#include <gtest/gtest.h>

#include "q6isp/filters/IC/Q8/dual_sync.h"

namespace {

using q6isp::ic::CSyncTiming;
using q6isp::ic::sMatchSettings;
using q6isp::ic::sSyncExposure;

/// A sensor whose frame lengths are any number of lines.
class Timing final : public CSyncTiming {
 public:
  Timing(uint32_t clock, uint32_t lineLength, float minFrameTimeUs = 0)
      : clock_(clock), lineLength_(lineLength), minFrame_(minFrameTimeUs) {}
  uint32_t ClockGet() const override { return clock_; }
  uint32_t LineLengthGet() const override { return lineLength_; }
  float LineTimeGet() const override {
    return static_cast<float>(lineLength_) * 1e6F / static_cast<float>(clock_);
  }
  float MinFrameTimeGet() const override { return minFrame_; }
  uint32_t FrameSizeQuery(uint32_t lines, bool) const override { return lines; }

 private:
  uint32_t clock_, lineLength_;
  float minFrame_;
};

sSyncExposure Update(uint32_t exposure, uint32_t gain, uint32_t frameLength) {
  sSyncExposure update;
  update.exposure = exposure;
  update.analogGain = gain;
  update.frameLength = frameLength;
  return update;
}

TEST(ExposureMatching, EqualSensorsAtRatioOneMatchTheMaster) {
  const Timing sensor(100'000'000, 1000);  // 10 µs a line.
  const sSyncExposure master = Update(10'000, 512, 1000);
  sSyncExposure slave = master;
  sMatchSettings settings;
  settings.exposureRatio = 1.0F;
  q6isp::ic::ExposureMatching(sensor, sensor, master, slave, 1.0F, settings);
  EXPECT_EQ(slave.exposure, 10'000u);
  EXPECT_EQ(slave.analogGain, 512u);
  EXPECT_EQ(slave.frameLength, 1003u);  // Rounded up and three lines of margin.
}

TEST(ExposureMatching, HalfRatioAtUnityGainHalvesTheExposure) {
  const Timing sensor(100'000'000, 1000);
  const sSyncExposure master = Update(10'240, 256, 1000);
  sSyncExposure slave = master;
  q6isp::ic::ExposureMatching(sensor, sensor, master, slave, 0.5F, sMatchSettings{});
  EXPECT_EQ(slave.analogGain, 256u);
  EXPECT_EQ(slave.exposure, 5'120u);
}

TEST(ExposureMatching, TheExposureCapCutsToWholeFlickerPeriods) {
  const Timing sensor(1'000'000, 1);  // A tick is a microsecond.
  sSyncExposure master = Update(20'000, 256, 30'000);
  master.flicker = 60 << 16;  // 8,333 µs a half period.
  sSyncExposure slave = master;
  sMatchSettings settings;
  settings.exposureRatio = 1.0F;
  settings.exposureCapUs = 10'000;
  q6isp::ic::ExposureMatching(sensor, sensor, master, slave, 1.0F, settings);
  EXPECT_EQ(slave.exposure, 8'333u);
  EXPECT_EQ(slave.analogGain, 256u * 20'000 / 8'333);
}

TEST(ExposureMatching, TheEightMillisecondRuleScalesOnlyShortExposures) {
  const Timing sensor(1'000'000, 1);
  sMatchSettings settings;
  settings.exposureRatio = 2.0F;
  settings.maxExposureRatio = 1.5F;
  settings.eightMsRule = true;
  sSyncExposure shortOne = Update(4'000, 512, 30'000);
  q6isp::ic::ExposureMatching(sensor, sensor, shortOne, shortOne, 2.0F, settings);
  EXPECT_EQ(shortOne.exposure, 8'000u);
  EXPECT_EQ(shortOne.analogGain, 512u);  // 512 × 2 × 4,000 / 8,000.
  sSyncExposure longOne = Update(9'000, 512, 30'000);
  q6isp::ic::ExposureMatching(sensor, sensor, longOne, longOne, 2.0F, settings);
  EXPECT_EQ(longOne.exposure, 9'000u);
  settings.eightMsRule = false;
  sSyncExposure capped = Update(4'000, 512, 30'000);
  q6isp::ic::ExposureMatching(sensor, sensor, capped, capped, 2.0F, settings);
  EXPECT_EQ(capped.exposure, 6'000u);  // The maximum ratio 1.5 bounds the split.
}

TEST(ExposureMatching, TheGainCapFoldsEveryGainIntoTheAnalogueOne) {
  const Timing sensor(1'000'000, 1);
  sSyncExposure master = Update(4'000, 1024, 30'000);
  master.ispGain = 512;
  master.digitalGain = 512;
  sSyncExposure slave = master;
  sMatchSettings settings;
  settings.exposureRatio = 1.0F;
  settings.gainCap = 2048;
  q6isp::ic::ExposureMatching(sensor, sensor, master, slave, 1.0F, settings);
  EXPECT_EQ(slave.analogGain, 2048u);
  EXPECT_EQ(slave.ispGain, 256u);
  EXPECT_EQ(slave.digitalGain, 256u);
}

TEST(AdjustSlaveTiming, ConvertsClocksAndRescalesTheReadoutLine) {
  const Timing master(200'000'000, 2000);  // 10 µs a line.
  const Timing slave(100'000'000, 500);    // 5 µs a line.
  sSyncExposure update = Update(40'000, 256, 1000);
  update.sifrExposure = 2'000;
  update.sifrLine = 333;
  q6isp::ic::AdjustSlaveTiming(master, slave, /*masterIsCamSyncState1=*/false, update);
  EXPECT_EQ(update.exposure, 20'000u);
  EXPECT_EQ(update.sifrExposure, 1'000u);
  EXPECT_EQ(update.frameLength, 2003u);  // 10 ms in 5-µs lines, plus three.
  EXPECT_EQ(update.sifrLine, (333u * 2003 + 500) / 1000);

  sSyncExposure synced = Update(40'000, 256, 1000);
  q6isp::ic::AdjustSlaveTiming(master, slave, /*masterIsCamSyncState1=*/true, synced);
  EXPECT_EQ(synced.frameLength, 1997u);
  // A record without a frame length keeps its readout line at 0.
  sSyncExposure empty = Update(0, 256, 0);
  empty.sifrLine = 12;
  q6isp::ic::AdjustSlaveTiming(master, slave, false, empty);
  EXPECT_EQ(empty.sifrLine, 0u);
}

TEST(SetSifrParam, ShortExposuresTakeTheFractionOrOnePeriod) {
  struct Case {
    uint32_t exposure, gain, period, maxSifr;
    uint32_t sifr, sifrGain;
  };
  // T = exposure × gain / 256, Tf = T / 4.
  const Case cases[] = {
      {1'000, 256, 8'000, 100'000, 250, 256},     // T below P / 2: Tf.
      {10'000, 256, 8'000, 100'000, 8'000, 256},  // T at least P, Tf below it: one period.
      {6'000, 256, 8'000, 100'000, 3'750, 256},   // Between: w = 0.5 of T and Tf.
      {40'000, 256, 8'000, 100'000, 8'000, 320},  // Tf above P: whole periods under Tf.
      {40'000, 256, 8'000, 5'000, 5'000, 512},    // A maximum below one period.
      {80'000, 256, 8'000, 12'000, 8'000, 640},   // Cut to the largest whole period.
      // No flicker period: no cut to whole periods (x = 0.5 × 0.5 × 40,000).
      {40'000, 256, 0, 100'000, 10'000, 256},
  };
  for (const Case& c : cases) {
    sSyncExposure update = Update(c.exposure, c.gain, 1000);
    update.ispGain = 300;
    q6isp::ic::SetSifrParam(update, 0.25F, c.maxSifr, c.period);
    EXPECT_EQ(update.sifrExposure, c.sifr) << c.exposure << " " << c.maxSifr;
    EXPECT_EQ(update.sifrAnalogGain, c.sifrGain) << c.exposure << " " << c.maxSifr;
    EXPECT_EQ(update.sifrIspGain, 300u);
  }
}

TEST(SifrReadoutTime, FastFromFiftyNineWholeFramesASecond) {
  using q6isp::ic::SifrReadoutTimeUs;
  EXPECT_EQ(SifrReadoutTimeUs(59 << 8, 0), 7800u);
  EXPECT_EQ(SifrReadoutTimeUs((59 << 8) - 1, 0), 16085u);  // 58.996 fps
  EXPECT_EQ(SifrReadoutTimeUs(15'362, 0), 7800u);          // 60.01 fps
  // Without a group rate the camera's own decides.
  EXPECT_EQ(SifrReadoutTimeUs(0, 30 << 8), 16085u);
  EXPECT_EQ(SifrReadoutTimeUs(0, 15'362), 7800u);
  EXPECT_EQ(SifrReadoutTimeUs(30 << 8, 15'362), 16085u);
}

TEST(SyncWatchdog, ThreeFramesAndNoDivisionByAZeroRate) {
  EXPECT_EQ(q6isp::ic::WatchdogMs(15'344), 48u);  // 3 × (256,000 / 15,344).
  EXPECT_EQ(q6isp::ic::WatchdogMs(0), 0u);
  EXPECT_EQ(q6isp::ic::FlickerPeriod(1'000'000, 0), 0u);
}

}  // namespace
