// A small closed loop around one exposure engine: a grey surface whose tiles average E / K on
// the 8-bit scale (E the applied EIT at unity gain), the statistics block it gives, a sensor that
// applies each posted record at f + 3 (integration change) or f + 2 (gains only), and the filter's
// calls around Process. Sensor S of the test board: 42 MHz, lines of 1,120 ticks, 1,250 lines.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "q6isp/common/fd_records.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/wire/host_metadata.h"

namespace ae_test {

using namespace q6isp;

/// Reaches the engine's state for checks.
class Engine : public CAEAFE {
 public:
  using CAEAFE::activeConfiguration;
  using CAEAFE::appliedExposure;
  using CAEAFE::binningGain;
  using CAEAFE::CAEAFE;
  using CAEAFE::clockRate;
  using CAEAFE::contextSwitch;
  using CAEAFE::currentUpdate;
  using CAEAFE::EITModeRanges;
  using CAEAFE::evMinusMaxRatio;
  using CAEAFE::exposureLatencyFrames;
  using CAEAFE::fdaeState;
  using CAEAFE::fixedSceneLux;
  using CAEAFE::fixedSifrRDOffset;
  using CAEAFE::flashSequence;
  using CAEAFE::flickerPeriod;
  using CAEAFE::FlickerPeriods;
  using CAEAFE::frameAE;
  using CAEAFE::gainCapRatio;
  using CAEAFE::gainLimit;
  using CAEAFE::isStable;
  using CAEAFE::knees;
  using CAEAFE::luxCalcMultiplier;
  using CAEAFE::luxCalcShift;
  using CAEAFE::luxMean;
  using CAEAFE::maxAGC;
  using CAEAFE::maxEIT;
  using CAEAFE::maxEITOfOneFrame;
  using CAEAFE::maxHighAGC;
  using CAEAFE::maxIntegrationTime;
  using CAEAFE::maxVirtFrmHeight;
  using CAEAFE::minAG;
  using CAEAFE::minimumEIT;
  using CAEAFE::numTilesX;
  using CAEAFE::numTilesY;
  using CAEAFE::outlierClipCnt;
  using CAEAFE::pendingUpdateValid;
  using CAEAFE::prevTileBrightness;
  using CAEAFE::reconfigure;
  using CAEAFE::sceneDynamicParams;
  using CAEAFE::sceneDynamicResults;
  using CAEAFE::sceneDynamicWeights;
  using CAEAFE::splitPDMode;
  using CAEAFE::stableRangeGoIn;
  using CAEAFE::stableRangeGoOut;
  using CAEAFE::tileBrightness;
  using CAEAFE::tileWeights;
  using CAEAFE::virtFrmHeight;
  using CAEAFE::virtFrmWidth;
};

/// Sensor S's configuration 0.
inline sEITParams SensorS() {
  sEITParams p{};
  p.virtFrmWidth = 1120;
  p.virtFrmHeight = 1250;
  // With the maximum frame height equal to the normal one, the frame has no room to grow:
  // integration ends near 1,250 x 1,120 = 1,400,000 ticks, four 60 Hz flicker periods of 350,000,
  // and more EIT has to come from gain.
  p.maxVirtFrmHeight = 1250;
  p.minimumEIT = 1120;
  p.maxAGC = 4096;
  p.maxHighAGC = 4096;
  p.clockRate = 42000000;
  p.binningGain = 256;
  return p;
}

/// The statistics block of a frame: 16 x 16 tiles of 96 x 68 pixels over 1,536 x 1,088.
struct Statistics {
  static constexpr uint32_t kTileOffset = 2048;
  static constexpr uint32_t kPixels = 96 * 68;

  // The vector zeroes its bytes and leaves room for 512 tiles, enough for a 32 x 16 grid; neither
  // Fill nor SetTile checks an index against that.
  Statistics() : block(kTileOffset + 512 * sizeof(_TILE_Stat_Elem)) {}

  _FE_3A_Stats_Q8& Header() { return *reinterpret_cast<_FE_3A_Stats_Q8*>(block.data()); }
  _TILE_Stat_Elem* Tiles() {
    return reinterpret_cast<_TILE_Stat_Elem*>(block.data() + kTileOffset);
  }

  /// Every tile of a `columns` x `rows` grid at the per-pixel mean `mean` (all three colours).
  void Fill(double mean, uint32_t columns = 16, uint32_t rows = 16) {
    // Tiles() uses the same constant, so the header and the data have to move together.
    Header().tileAreaOffset = kTileOffset;
    Header().numTilesX = static_cast<uint16_t>(columns);
    Header().numTilesY = static_cast<uint16_t>(rows);
    Header().tileRegionWidth = 1536;
    Header().tileRegionHeight = 1088;
    // Tiles are packed row by row at the grid's own width, so row r, column c is index r x columns
    // + c. Entries past the grid keep what an earlier, larger Fill left.
    for (uint32_t i = 0; i < columns * rows; ++i) SetTile(i, mean);
  }

  void SetTile(uint32_t index, double mean, uint32_t pixels = kPixels) {
    _TILE_Stat_Elem& tile = Tiles()[index];
    // Means above 255 are clipped, as saturated pixels would be; a mean of 28 gives 6,528 x 28 =
    // 182,784. The mean must not be negative, since the sum is unsigned.
    const auto sum = static_cast<uint32_t>(std::lround(pixels * std::min(mean, 255.0)));
    for (int f = 0; f < 4; ++f) {
      tile.red[f] = sum;
      tile.green[f] = sum;
      tile.blue[f] = sum;
      tile.count[f] = pixels;
    }
  }

  std::vector<std::byte> block;
};

/// One applied exposure of the sensor.
struct Applied {
  // 10 ms at 42 MHz, or 375 lines, at unity gains: what frame 0 is measured with, before anything
  // has been posted.
  uint32_t exposure = 420000;
  uint16_t analogGain = 256;
  uint16_t digitalGain = 256;
  uint32_t frameLength = 1250;

  // Gains count 256 as one, and both shifts drop the fraction: 700,000 x 277 / 256 gives 757,421.
  // The 64-bit start matters, since 1,400,000 x 4,096 does not fit in 32 bits.
  uint64_t UnityEIT() const { return ((uint64_t{exposure} * analogGain >> 8) * digitalGain) >> 8; }
};

/// What one frame posted.
struct Posted {
  // Zero when the frame posted no update; the other fields are still copied from the engine's
  // record then.
  uint16_t status;
  uint32_t exposure;
  uint16_t analogGain;
  uint16_t digitalGain;
  uint32_t frameLength;
  uint64_t eit;
  uint32_t brightness;  ///< `curSceneBrightnessEstimate` of the frame.
  uint32_t lux;
};

// A Step measures the scene with the exposure in force, runs the engine on it and queues what it
// posts for a later frame, so the engine sees the effect of a decision two or three Steps
// afterwards.
class Loop {
 public:
  explicit Loop(double k = 15000.0) : k_(k), engine_(std::make_unique<Engine>("AEDev00", nullptr)) {
    const sEITParams s = SensorS();
    engine_->SetEITBoundaries(0, &s);
    engine_->UpdateEITBoundaries(0);
    // Types run from 0 to 14; at source 0 the call for type 14 leaves its table as it was.
    for (uint32_t type = 0; type < 15; ++type)
      engine_->ExposureGainTableSet(0, type, 0, nullptr, 0);
    const uint32_t eight = 8;
    engine_->SetStabilityToUnstable(&eight);
    engine_->SetConvergenceSpeed(128, 128);
  }

  Engine& engine() { return *engine_; }
  void SetSceneK(double k) { k_ = k; }
  uint32_t frame() const { return frame_; }

  /// Runs one frame and returns what it posted.
  Posted Step(uint32_t flickerFrequency = 60u << 16, bool hold = false) {
    // This has to come first: the record and the statistics below must both describe the exposure
    // in force during this frame.
    ApplyDue();
    sMetaData meta{};
    sAEMetaData record{};
    record.exposure = applied_.exposure;
    record.analogGain = applied_.analogGain;
    record.digitalGain = applied_.digitalGain;
    record.ispGain = 256;
    record.extraGain = 256;
    record.evMinusRatio = 256;
    record.vFrameSize = applied_.frameLength;
    record.binningGain = 256;
    record.frameCounter = frame_;
    record.incomingCounter = incoming_;
    record.preStatsGain = 256;
    record.analogGainFactor = 256;
    record.furtherGain = 256;
    record.wbGainR = 16384;
    record.wbGainB = 16384;
    record.tileSumScale = 8192;
    record.firstFlag = 1;
    record.aeValid = 1;
    record.captureType = 1;
    AERecordSet(meta.exposure, record);
    // At K = 15,000 the starting 420,000 ticks give a tile mean of 28. K is read here, so a new
    // value from SetSceneK shows in the next Step.
    statistics_.Fill(static_cast<double>(applied_.UnityEIT()) / k_);
    Engine& e = *engine_;
    e.SetCurrentEITUpdateParam(&record);
    e.SetUpdateInEffectFrame(static_cast<uint16_t>(incoming_));
    e.SetStats(&meta, &statistics_.Header(), nullptr, nullptr, 0);
    e.Process(flickerFrequency, &meta, nullptr, 0, hold, false);
    // Cleared so that a field the engine leaves alone reads as zero and not as the previous
    // frame's value.
    result_ = {};
    host_ = {};
    e.GetMetaData(&meta, &result_, &host_, nullptr, nullptr);
    const sAEMetaData& out = result_.core;
    if (out.status != 0) Queue(out);
    // Counted up after Queue, which reckons the due frame from the one just run; frame() therefore
    // names the next frame between Steps.
    ++frame_;
    return {out.status,
            out.exposure,
            out.analogGain,
            out.digitalGain,
            out.vFrameSize,
            out.currentEIT,
            out.curSceneBrightnessEstimate,
            out.lux};
  }

  // These accessors return references that the next Step overwrites; copy a value to compare it
  // across frames.
  const wire::sCIspMetaDataSharedAE& host() const { return host_; }
  const sAEMetaDataExt& result() const { return result_; }
  const Applied& applied() const { return applied_; }

 private:
  void Queue(const sAEMetaData& out) {
    // Bit 0x2 marks a change of integration: status 94 has it and waits three frames, 92 lacks it
    // and waits two.
    const uint32_t due = frame_ + ((out.status & 0x2) != 0 ? 3 : 2);
    pending_.push_back({due, {out.exposure, out.analogGain, out.digitalGain, out.vFrameSize}});
    incoming_ = due;
  }

  void ApplyDue() {
    // Records sit in posting order, and a later one is never due before an earlier one. If an
    // integration change and the next frame's gain change fall due together, both are applied here
    // and the later one stands.
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->first <= frame_) {
        applied_ = it->second;
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }

  double k_;
  std::unique_ptr<Engine> engine_;
  Statistics statistics_;
  Applied applied_;
  std::vector<std::pair<uint32_t, Applied>> pending_;
  uint32_t frame_ = 0;
  // The frame at which the latest posted record takes effect, told to the engine in the next Step;
  // 0 until something is posted.
  uint32_t incoming_ = 0;
  sAEMetaDataExt result_{};
  wire::sCIspMetaDataSharedAE host_{};
};

}  // namespace ae_test
