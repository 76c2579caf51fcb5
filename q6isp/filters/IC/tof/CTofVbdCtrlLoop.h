// The SPAD bias control loop of the depth sensor. The single-photon diodes need a negative bias
// (VSPAD) that follows the die temperature: the loop starts from the module's calibration, takes
// the temperature code the sensor reports with every frame, averages it over the last 30 frames,
// evaluates one of two quadratic curves of bias against temperature and programs the result into
// the camera power supply (output 5, millivolts). Volts throughout; temperatures in °C.
//
// It does nothing until its first initialisation; later initialisations reload the calibration
// and the initial bias but keep the temperature history.
#pragma once

#include <cstddef>
#include <cstdint>

struct sTofCalData;
namespace q6isp::tof {
class TofHost;
}

class CTofVbdCtrlLoop {
 public:
  static constexpr size_t kHistory = 30;

  CTofVbdCtrlLoop();

  /// VSet from the sensor's code; answers 0.
  uint32_t SetVSet(uint32_t code);
  /// Programs `volts` as closely as the 12-bit bias DAC can; answers 0.
  uint32_t SetVSPAD(float volts);
  /// One frame's temperature: 1 while not initialised, else 0. `flags` bit 0 only logs.
  uint32_t ProcessNewFrameTemp(uint32_t raw, uint32_t unused, uint8_t code, uint32_t flags);
  /// Loads the calibration and its initial bias; `filter` programs this and every later bias.
  void Initialise(const sTofCalData& calibration, q6isp::tof::TofHost* filter);

  float VSPAD() const { return VSPAD_; }
  float DacVolts() const { return dacVolts_; }
  float VSet() const { return VSet_; }
  bool Initialised() const { return initialised_ != 0; }
  /// The mean of the history; 0 before any frame.
  float MeanTemperature() const;

  /// °C for a sensor temperature code, interpolated over the 22 breakpoints.
  static float TemperatureOfCode(uint8_t code);

 private:
  struct Curve {
    float c0, c1, c2;
    float At(float t) const { return -(c0 + c1 * t + c2 * t * t); }
  };

  void DacCodeSet(uint32_t code);
  void Program();

  float dacVolts_ = 0;
  float VSPAD_ = 0;
  float VSet_ = 0;
  uint8_t unused_ = 0;
  uint8_t VSetValid_ = 0;
  uint8_t initialised_ = 0;
  uint32_t word_ = 0;
  Curve high_{};
  Curve low_{};
  uint8_t threshold_ = 0;
  float gain_ = 0;
  float dacVoltsCopy_ = 0;
  uint8_t reserved_[40] = {};
  float history_[kHistory] = {};
  float historySum_ = 0;
  uint32_t historyIndex_ = 0;
  uint32_t historyCount_ = 0;
  q6isp::tof::TofHost* filter_ = nullptr;
};
