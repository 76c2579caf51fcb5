// The time-of-flight proximity sensor on I2C bus 1, or on another board's bus. It keeps a
// calibration memory behind a word window, measures its SPAD groups, a detection-threshold count
// and its own oscillator against a gate pulse on its pin, and answers a measurement with counters
// that follow the scene: a target's distance and return signal, the cover glass's crosstalk and the
// ambient light.
//
// Its signals are in the units of the firmware's first rate per SPAD (x 1,000); the counters are
// made with the scale of its actual oscillator, so an untrimmed oscillator shows as a rate error.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"

namespace rig {

class ProximitySensor : public I2cRegisterChip {
 public:
  static constexpr uint8_t kRevision = 40;
  /// What the module's memory says: the distance offset (mm) and the threshold base with its step.
  static constexpr double kMemoryOffset = 2.0;
  static constexpr uint8_t kThresholdBase = 12, kThresholdStep = 5;
  /// The cover glass: its return and where it seems to lie.
  static constexpr double kCrosstalk = 12.95, kCrosstalkDistance = 9.054;

  explicit ProximitySensor(Board& board);

  /// The chip's output: high while a result waits, or low where it is fitted active low. Connect
  /// it to its pin.
  Line& interrupt() { return interrupt_; }
  /// How the board fits it, before the boot.
  void FitActiveLow();
  /// The level of its pin as the processor drives it, for the oscillator's gate.
  void ListenToPin(Line& pin);

  /// A target at `distance` mm with a return of `signal`; none when empty.
  void set_target(std::optional<double> distance, double signal = 0);
  /// The handset's face covered (in a pocket, face down on a table): an object at contact, with
  /// the return of skin at no distance; uncovered, the target before it again.
  void Cover(bool covered);
  static constexpr double kCoverSignal = 20000.0;
  /// The oscillator's error before any trim, as a fraction.
  void set_oscillator_error(double error) { oscillator_error_ = error; }
  /// Hz of the clock that it counts, at the current trim code.
  double OscillatorHz() const;
  bool standby() const { return standby_; }
  unsigned measurements() const { return measurements_; }
  /// The start and end of each finished measurement, oldest first.
  const std::vector<std::pair<Time, Time>>& measurement_times() const { return times_; }
  /// The next `count` transfers are refused.
  void RefuseNext(unsigned count) { refusals_ = count; }

  /// The next `times` writes that select `reg` are refused at their register byte.
  void RefuseWriteTo(uint8_t reg, unsigned times = 1) {
    refused_register_ = times > 0 ? reg : -1;
    register_refusals_ = times;
  }

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;

 private:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;
  void FillMemory();
  void LoadMemoryWord();
  void MeasureGroups();
  void MeasureThreshold(uint8_t offset);
  void StartMeasurement();
  void FinishMeasurement();
  void PutCounter(uint32_t reg, uint32_t value, unsigned bytes);
  void SetReady(bool ready) { interrupt_.Set(ready != active_low_); }
  /// µs a count: what the firmware's scale stands for.
  double Scale() const;
  /// Of the detection level pair.
  uint32_t Repetitions();
  /// SPAD counts of the selected groups: (weighted byte, plain byte).
  std::pair<uint8_t, uint8_t> GroupCounts(uint8_t mask) const;

  Board& board_;
  Line interrupt_;
  Timer measurement_;
  std::array<uint8_t, 4 * 128> memory_{};
  std::optional<double> target_distance_;
  double target_signal_ = 0;
  /// The target that a cover hides.
  std::optional<std::pair<std::optional<double>, double>> uncovered_;
  double oscillator_error_ = 0.01;
  uint8_t memory_trim_ = 64;
  bool standby_ = false;
  bool gate_open_ = false;
  Time gate_start_{};
  unsigned measurements_ = 0;
  Time started_{};
  std::vector<std::pair<Time, Time>> times_;
  unsigned refusals_ = 0;
  int refused_register_ = -1;
  unsigned register_refusals_ = 0;
  bool active_low_ = false;
  bool register_byte_due_ = false;
};

}  // namespace rig
