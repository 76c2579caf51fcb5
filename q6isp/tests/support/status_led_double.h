// The status LED and colour calibration that the capture test images' steps give a camera
// module, since no sensor of their board carries an LED: a double that records what the capture
// filter asks of it and answers a read with the brightness a step gave it, and the calibration
// section whose indicator ratio a step names, from which discovery works out the LED's correction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "q6isp/bases/CStatusLED.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/tests/support/status_led_steps.h"

namespace status_led_test {

class LedDouble final : public CStatusLED {
 public:
  explicit LedDouble(const char* name) : CStatusLED(name, nullptr, 0ul) {}
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  void BrightnessManSet(uint16_t value) override {
    brightness_ = value;
    ++sets_;
  }
  void BrightnessManGet(uint16_t* value) override {
    *value = answer_;
    ++reads_;
  }
  void DebugSet(uint8_t mode, uint16_t first, uint16_t second) override {
    mode_ = mode;
    first_ = first;
    second_ = second;
  }
  void CorrectionFactorSet(uint16_t value) override { factor_ = value; }

  /// What a later read answers.
  void AnswerSet(uint16_t brightness) { answer_ = brightness; }
  /// Forgets the correction, so that only the next discovery's shows.
  void FactorClear() { factor_ = kNoFactor; }
  /// The field a record step names; none for a number that names no field.
  std::optional<uint64_t> Recorded(uint64_t field) const {
    switch (field) {
      case kBrightness:
        return brightness_;
      case kDebugMode:
        return mode_;
      case kDebugFirst:
        return first_;
      case kDebugSecond:
        return second_;
      case kFactor:
        return factor_;
      case kSets:
        return sets_;
      case kReads:
        return reads_;
      default:
        return std::nullopt;
    }
  }

 private:
  uint16_t brightness_ = 0;
  uint16_t answer_ = 0;
  uint8_t mode_ = 0;
  uint16_t first_ = 0;
  uint16_t second_ = 0;
  uint16_t factor_ = kNoFactor;
  uint32_t sets_ = 0;
  uint32_t reads_ = 0;
};

/// The colour-calibration section a module step gives the module, made again at each step.
class ColorCalibration {
 public:
  constexpr explicit ColorCalibration(const char* name) : name_(name) {}

  /// The section in place of the last one, which it deletes: one whose indicator ratio (bytes
  /// 9-10) is `ratio`, or none for kNoColorCal.
  CNVStorageColorCal* Replace(uint64_t ratio) {
    delete section_;
    section_ = nullptr;
    if (ratio == kNoColorCal) return nullptr;
    bytes_[9] = static_cast<uint8_t>(ratio);
    bytes_[10] = static_cast<uint8_t>(ratio >> 8);
    section_ = new CNVStorageColorCal(name_, nullptr, bytes_.data(), CNVStorageColorCal::kSize, 4);
    return section_;
  }
  /// The section last made; null when there is none.
  CNVStorageColorCal* Section() const { return section_; }

 private:
  const char* name_;
  CNVStorageColorCal* section_ = nullptr;
  std::array<uint8_t, CNVStorageColorCal::kSize> bytes_{};
};

}  // namespace status_led_test
