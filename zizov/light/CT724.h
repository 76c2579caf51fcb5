// The CT724 five-channel light sensor: probe and start-up, enable and integration time, the
// automatic gain and integration control with its saturation handling, and the conversion of
// each integration's counts into lux and colour temperature with the host's calibration.
#pragma once

#include <array>
#include <cstdint>

#include "base/time.h"
#include "zizov/SPU/bus/TransferOp.h"
#include "zizov/light/ALSAOPDriver.h"
#include "zizov/wire/light.h"

namespace light {

class CT724 final : public ALSAOPDriver {
 public:
  static constexpr size_t kChannels = 5, kGains = 10, kResultBytes = 18;
  static constexpr uint32_t kHighThreshold = 15'099'494, kSaturated = 0xFFFFFF;
  static constexpr float kMostLux = 150'000, kUncalibratedColour = 6'504;

  CT724();

  /// (256 - c) x 2,780 µs for code c.
  static uint8_t IntegrationCode(uint32_t interval);

 protected:
  Status init(RunLoop& loop) override;
  Status probe(RunLoop& loop, uint16_t& score) override;
  Status start(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;
  bool dataReady() override;
  uint32_t integrationTime() const override;
  Status loadCalibration(Bytes data) override;
  void enableSensor(bool on) override;
  void setReportInterval(uint32_t interval) override;
  void setReportIntervalProperty(uint32_t interval) override;
  void applyGain() override;
  void wake() override;

 private:
  struct Sample {
    uint16_t timer;
    uint8_t status;
    std::array<uint32_t, kChannels> raw;
  };

  void InstallProgram();
  void OnCapture();
  void HandleDataReady() { (void)dataReady(); }
  void HandleSample(const Sample& sample, base::Micros time);
  void ApplyGain(bool enable_after);
  void ApplyIntegrationTime(bool enable_after = true);
  void UpdateThresholds();
  float Temperature(uint16_t timer, float offset) const;
  void SendEvent(const spu::light::Event& event);
  /// Each fills in the rest of `event`, which holds the zero offsets where they are reported.
  void SendMaximum(spu::light::Event& event, const Sample& sample, base::Micros time);
  void Convert(spu::light::Event& event, const Sample& sample, base::Micros time);
  void ReadZeroOffsets();
  void ReEnable();

  // The gain and integration control.
  bool SaturationStep();
  void NormalStep(const Sample& sample);
  void LowerGain();
  void LengthenIntegration(uint32_t most);
  void RaiseGain(const Sample& sample, size_t channel, size_t low_channel);
  void BoostedStep(uint32_t most, uint32_t least);
  bool OscillationRefused(const Sample& sample, size_t channel);
  uint8_t ModeGain() const;

  KQSMBScmDevice::Sequences sequences_;
  RunLoopEventSource data_ready_;
  TimeoutEventSource post_saturation_;
  TimeoutEventSource zero_offset_;
  spu::light::Calibration calibration_{};
  std::array<float, kChannels> lux_coefficient_{}, colour_coefficient_{};
  std::array<std::array<float, kGains>, kChannels> scale_{};
  std::array<float, kChannels> offset_{};
  bool offsets_on_ = false;
  float lux_factor_ = 1;
  uint32_t reference_ = 250'000;  ///< µs
  uint32_t wake_interval_ = 0;    ///< µs
  std::array<float, 3> boost_{};
  uint8_t boost_index_ = 0, boost_count_ = 0;
  uint8_t gain_index_ = 8, calibration_gain_ = 8, lowest_gain_ = 0;
  uint8_t integration_code_ = 220, gain_code_ = 8;
  uint32_t interval_ = 0;
  uint32_t low_threshold_ = 400;
  bool automatic_gain_ = false, sync_ = false, zero_offsets_on_ = false, enable_option_ = false;
  std::array<uint16_t, kChannels> override_{};
  std::array<bool, kChannels> override_on_{};
  std::array<uint32_t, kChannels> remembered_{};
  bool gain_changed_ = false;
  bool decreased_ = false;  ///< The last change lowered the gain: the oscillation guard holds.
  uint8_t oscillation_ = 0;
  uint16_t temperature_gain_ = 0, temperature_offset_ = 0;
  std::array<int16_t, kChannels> zero_offset_values_{};
  uint32_t sequence_ = 0;
};

}  // namespace light
