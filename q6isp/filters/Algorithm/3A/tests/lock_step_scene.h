// The rig's scene, a sensor model a channel and the statistics writer around the 3A test image.
// Each Step() is one frame of a channel in lock step: the sensor reports the exposure in effect,
// the scene lights the statistics window under it, the writer lays the block out, FRAME hands
// both to the image, and the exposure record that the filter posted goes to the sensor, which
// puts it in effect two or three frames on. Scenarios judge the answers against the scene's
// truths; the benchmarks time the same steps.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/Algorithm/3A/tests/lock_step_host.h"
#include "q6isp/filters/Algorithm/3A/tests/synthetic_board.h"
#include "rig/devices/camera/scene/scene.h"
#include "rig/devices/camera/scene/sensor_model.h"
#include "rig/devices/camera/scene/statistics_writer.h"

namespace test3a {

namespace scene = rig::camera::scene;

class LockStepScene : public LockStepHost {
 public:
  /// What one frame of a channel gave.
  struct FrameResult {
    scene::FrameReport sensor;  ///< What was in effect.
    std::unique_ptr<FrameMessage> message;
    bool posted = false;  ///< The exposure filter posted a record that changes the sensor.

    const FrameAnswer& answer() const { return message->answer; }
    /// The exposure result, as posted.
    q6isp::sAEMetaDataExt Exposure() const {
      q6isp::sAEMetaDataExt result{};
      std::memcpy(&result, message->answer.aeResult,
                  std::min<size_t>(sizeof result, message->answer.aeLength));
      return result;
    }
    /// The frame's metadata after the filters, and its exposure record.
    std::unique_ptr<q6isp::sMetaData> MetaData() const {
      auto meta = std::make_unique<q6isp::sMetaData>();
      std::memcpy(meta.get(), message->answer.metaData, sizeof(q6isp::sMetaData));
      return meta;
    }
    q6isp::sAEMetaData FrameExposure() const { return q6isp::AERecordOf(MetaData()->exposure); }
    template <typename T>
    T HostAE(size_t offset) const {
      T value;
      std::memcpy(&value, message->answer.hostAE + offset, sizeof value);
      return value;
    }
    template <typename T>
    T HostAWB(size_t offset) const {
      T value;
      std::memcpy(&value, message->answer.hostAWB + offset, sizeof value);
      return value;
    }
  };

  /// The sensor of a channel: S on the colour channels, I on the infrared one.
  static const board::Sensor& SensorOf(uint32_t channel) {
    return channel == board::kInfraredChannel ? board::kSensorI : board::kSensorS;
  }

  explicit LockStepScene(rig::Board& board) : LockStepHost(board) {
    for (uint32_t channel = 0; channel < sensors_.size(); ++channel) {
      const board::Sensor& sensor = SensorOf(channel);
      const scene::SensorTiming timing{double(sensor.limits.clockRate), sensor.limits.virtFrmWidth,
                                       sensor.limits.virtFrmHeight};
      sensors_[channel].emplace(
          timing, scene::Exposure{sensor.startIntegration, 256, 256, sensor.limits.virtFrmHeight});
    }
  }

  scene::SensorModel& Sensor(uint32_t channel) { return *sensors_.at(channel); }

  /// The module response of a channel: channel 1's module sees D as the matching model predicts.
  scene::Ratios ResponseOf(uint32_t channel) const {
    if (channel == 1 && moduleSeesMatchedLight_) {
      return {board::kCoolLightChannel1.red, board::kCoolLightChannel1.blue};
    }
    return scene_.light();
  }

  /// One frame of `channel`; `filters` bit 0 the exposure filter, bit 1 the white-balance one.
  FrameResult Step(uint32_t channel, uint32_t filters = 3, uint32_t master = kNoMaster) {
    scene::SensorModel& sensor = Sensor(channel);
    FrameResult result;
    result.sensor = sensor.Next();
    const std::vector<std::byte> block =
        writer_.Write(Rows(channel, result.sensor), result.sensor.frame);
    result.message = Frame(channel, block, ReportOf(channel, result.sensor), filters, master);
    ApplyPosted(channel, result);
    return result;
  }

  /// The sensor's report in the frame metadata's roles.
  SensorReport ReportOf(uint32_t channel, const scene::FrameReport& frame) const {
    SensorReport report{};
    const scene::Exposure& e = frame.inEffect.exposure;
    report.integrationTime = e.integration;
    report.analogGain = e.analogGain;
    report.digitalGain = e.digitalGain;
    report.extraGain = 256;
    report.ispGain = 256;
    report.eitFactor = 256;
    report.binningGain = 256;
    report.analogGainFactor = 256;
    report.frameLength = e.frameLength;
    report.exposureTimeUs = static_cast<float>(frame.exposureUs);
    report.appliedResultId = frame.inEffect.requestCounter;
    report.requestWord = frame.requested;
    report.statusWord = frame.inEffect.status | frame.requested;
    report.bracketingLast = frame.inEffect.lastOfSequence;
    report.incomingCounter = frame.incomingCounter;
    report.frameCounter = frame.frame;
    report.frameNumber = (frame.frame + frameNumberOffset_) & 0xFF'FFFF;
    report.configuration = 0;
    report.frameRate = 7680;
    report.frameDuration = 8533;  // 33.333 ms in 1/256 ms.
    report.gainD = 256;
    report.gainB = 256;
    report.weight1 = 16384;
    report.weight3 = 16384;
    report.tileSumScale = 1u << 13;
    report.captureType = 1;
    report.flashPhase = 1;
    report.strobeType = 0;
    report.projectorLimitUs = channel == board::kInfraredChannel ? 5000 : 0;
    for (auto& word : report.exposureWords) word = 256;
    report.brightnessValue = 400;
    report.lux = 400;
    report.firstFlag = 1;
    report.aeValid = 1;
    report.whiteBalanceRun = 1;
    report.cameraFlag = 0;
    report.tuningId = channel == 1 ? board::kChannel1ModuleId : 0;
    report.timestamp = uint64_t{frame.frame} * kTimeCodePerFrame;
    return report;
  }

  scene::Scene scene_;
  scene::StatisticsWriter writer_;
  bool moduleSeesMatchedLight_ = false;
  /// Where the capture line's 24-bit count stood when the channels started.
  uint32_t frameNumberOffset_ = 0;

 private:
  /// ISP time-code counts (6 MHz) a frame at 30 fps.
  static constexpr uint64_t kTimeCodePerFrame = 200'000;

  std::vector<scene::Rgb> Rows(uint32_t channel, const scene::FrameReport& frame) const {
    const scene::SensorTiming& timing = sensors_.at(channel)->timing();
    const scene::Readout readout{timing.LineSeconds(), timing.FrameSeconds()};
    const uint32_t height = writer_.setup().windowHeight;
    std::vector<scene::Rgb> rows(height);
    if (channel == board::kInfraredChannel) {
      const double level = scene_.Infrared(frame.exposureUs);
      std::fill(rows.begin(), rows.end(), scene::Rgb{level, level, level});
      return rows;
    }
    const double eit = frame.inEffect.exposure.Eit();
    for (uint32_t r = 0; r < height; ++r) {
      rows[r] =
          scene_.Row(eit, ResponseOf(channel), frame.integrationSeconds, readout, frame.frame, r);
    }
    return rows;
  }

  /// A result whose status asks for an update goes to the sensor, as do bracket entries.
  void ApplyPosted(uint32_t channel, FrameResult& result) {
    if (!(result.answer().posted & posted::kAE)) return;
    const q6isp::sAEMetaDataExt ae = result.Exposure();
    const uint32_t from = result.sensor.frame;
    // The capture line numbers what it applies by the result's own id: entry i of a bracket
    // carries the result's id + i.
    const uint32_t id = ae.core.appliedResultId;
    if (ae.frameCount > 0) {
      std::vector<scene::PostedRecord> entries;
      for (size_t i = 0; i < std::min<size_t>(ae.frameCount, q6isp::kAEBracketFrames); ++i) {
        const q6isp::EITUpdateParams& p = ae.records.sets.a[i];
        const uint32_t entryId = id + uint32_t(i);
        entries.push_back({{p.exposure, p.analogGain, p.digitalGain, p.vFrameSize},
                           p.status,
                           entryId,
                           entryId,
                           p.lastFrame});
      }
      Sensor(channel).PostBracket(from, entries);
      result.posted = true;
      return;
    }
    if (ae.core.status == 0) return;
    Sensor(channel).Post(
        from, {{ae.core.exposure, ae.core.analogGain, ae.core.digitalGain, ae.core.vFrameSize},
               ae.core.status,
               id,
               id});
    result.posted = true;
  }

  std::array<std::optional<scene::SensorModel>, 6> sensors_;
};

}  // namespace test3a
