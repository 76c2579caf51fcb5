// The candidate history: the last calibrations offered, and the selection that most of them agree
// with. A candidate is taken into the ring by its fit quality and age; the selection moves to a
// new consensus only when it is more confident, or better, or the old one is far off and older.
//
// Times are µs. Entries are oldest first; a full ring drops its oldest.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZCalibrationHistory {
 public:
  static constexpr size_t kCapacity = 15;

  TZCalibrationHistory();

  /// True when the record, taken at `time`, moved the selection.
  [[nodiscard]] bool offer(const CalibrationRecord& record, uint64_t time);
  /// After a restart: level 1 keeps the selection as a candidate with little confidence.
  void restart(uint8_t level);

  const CalibrationRecord& selection() const { return selection_; }
  float confidence() const { return confidence_; }
  size_t size() const { return size_; }
  const CalibrationRecord& entry(size_t i) const { return entries_[i]; }
  /// How many entries agree with entry `i`, itself included.
  size_t countOf(size_t i) const;

 private:
  struct Choice {
    size_t count;
    size_t representative;
  };

  bool Admit(const CalibrationRecord& record, uint64_t time);
  void Append(const CalibrationRecord& record, uint64_t time);
  Choice ChoiceOf(size_t i) const;
  Choice Consensus(uint64_t time) const;
  bool Prefers(const Choice& choice) const;
  bool Takes(const Choice& choice) const;

  std::array<CalibrationRecord, kCapacity> entries_{};
  size_t size_ = 0;
  uint64_t deadline_ = 0;
  CalibrationRecord selection_;
  float confidence_ = 0.0f;
};

}  // namespace tz
