// Presence detection: turns each finished proximity scan into rates, a corrected distance, a slowly
// tracked baseline of the return signal and the flags that decide the detection state.
//
// Invariants: the baseline is never negative; a scan whose SPAD count, weight or repetitions give
// no rate is refused before anything of the record changes.
#pragma once

#include <array>
#include <cstdint>

#include "base/time.h"
#include "zizov/proximity/DetectionCalibration.h"
#include "zizov/proximity/PileupTable.h"
#include "zizov/proximity/SampleFilter.h"

namespace proximity {

/// A finished measurement, as the driver read it.
struct ScanCounts {
  std::array<uint32_t, 6> counter;  ///< c0 ... c5
  uint32_t repetitions;             ///< N
  float spads;                      ///< s: the effective SPAD count.
};

/// What the service decides for each scan.
struct ScanSettings {
  float scale;  ///< k of the calibration index.
  uint8_t pulse_setting;
  uint8_t threshold_code;
  float reference_threshold;
  bool threshold_compensation;  ///< report 0x54
  uint8_t options;              ///< report 0xA0
  float gain_factor;            ///< f
  float distance_offset;        ///< mm: of the sensor's memory or of the calibration index.
  uint8_t host_mode;            ///< The last one that the scheduler took.
  uint8_t mode;
  bool slot_follow_up;  ///< A mode-4 scan that is not the first of its slot.
  bool ece;
  bool freeze;
  bool tracking;       ///< report 0xA4
  bool forced_report;  ///< An 0xA0 report is due whatever the state.
  bool client_pocket;  ///< State subscribers are there and the variant is the full one.
};

/// The values of one scan before detection.
struct Rates {
  float raw_distance;  ///< D0, mm
  float first, second, third;
  float ambient;
  std::array<float, 4> v;
  float total;
  float signal;         ///< S
  float second_signal;  ///< A
  float total_per_spad;
  float weight;  ///< W, as the 16-bit value stores it.
  PileupCorrection correction;
};

namespace flag {
inline constexpr uint32_t kCountdownExpired = 1 << 0, kCountdownRunning = 1 << 1,
                          kValueCondition = 1 << 2, kDistanceCondition = 1 << 3,
                          kSecondLimits = 1 << 4, kBaselineRising = 1 << 5,
                          kBaselineFalling = 1 << 6, kRestartRunning = 1 << 7,
                          kRestartRequested = 1 << 9, kJumpFirst = 1 << 10, kJumpSecond = 1 << 11,
                          kBelow = 1 << 12, kRestartCopy = 1 << 13, kFar = 1 << 14,
                          kLowRatio = 1 << 15, kHighSecond = 1 << 16, kTriggerMemory = 1 << 17,
                          kNoRecentNear = 1 << 18, kNearSlot = 1 << 19, kQuickPath = 1 << 20,
                          kHold = 1 << 21, kPresence = 1 << 22;
}

/// A weighted mean of baseline samples.
struct Candidate {
  float mean;
  float noise;
  float weighted_sum;
  float weights;
  uint32_t count;
};

/// What happened during the scans since the service last took them.
struct DetectionEvents {
  bool restart_blocked;
  bool expired_near;  ///< The countdown expired with a recent near target.
  bool expired_far;
  struct Pending {
    bool due;
    float value;
  };
  /// Analytics keys 28 to 31: the samples of a finished baseline restart.
  std::array<Pending, 4> samples;
  Pending pocket_signal;  ///< Analytics key 24.
};

class PresenceDetection {
 public:
  struct Record {
    base::Micros scan_time, previous_scan_time;
    float gain, signal, noise, baseline, baseline_noise, second_signal, total_per_spad;
    float threshold, value, presence_threshold, dynamic_minimum;
    float distance, estimate, near_limit, far_limit;
    bool presence, low_ratio, trigger_memory, high_second, below, restart_running, far, scanning,
        hold;
    base::Micros hold_start;
    float spads;
    bool ece;
    float weight;
    uint8_t pulse_setting;
    bool freeze;
    float background, reference;
    uint32_t restart_counter;
    bool restart_request;
    Candidate first, second;
    PileupCorrection correction;
    float countdown;
    bool countdown_running, value_condition, distance_condition;
    float detection_reference;
    float window;
    float minimum;
    bool client_pocket;
    uint32_t flags;
  };

  PresenceDetection() { Initialise(DefaultDerivedCalibration()); }

  /// At start-up and whenever a calibration block is accepted.
  void Initialise(const DerivedCalibration& calibration);

  /// False, with nothing changed, for a scan that gives no rate.
  [[nodiscard]] bool Process(const ScanCounts& counts, const ScanSettings& settings,
                             base::Micros scan_time);

  /// Report 0xA1.
  void RequestRestart() { record_.restart_request = true; }
  void ResetMinimum() { minimum_reset_ = true; }
  /// The scheduler's transitions restart the baseline the same way.
  void ClearTriggerMemory() { record_.trigger_memory = false; }
  void ClearFlags();

  const Record& record() const { return record_; }
  const Rates& rates() const { return rates_; }
  const PileupTable& pileup() const { return pileup_; }
  bool presence() const { return record_.presence; }
  bool hold() const { return record_.hold; }
  bool trigger_memory() const { return record_.trigger_memory; }
  bool restart_or_far() const { return record_.restart_running || record_.far; }
  bool restart_pending() const { return record_.restart_request; }
  bool client_state_fresh() const { return client_fresh_; }
  /// Takes what happened since the last call.
  DetectionEvents TakeEvents();

 private:
  static constexpr uint32_t kSlots = 7;
  struct Ring {
    base::Micros slot_start;
    uint32_t current;
    float sum;
    uint32_t samples;
    std::array<float, kSlots> average;
    std::array<bool, kSlots> has_average;
    int32_t near;  ///< -1 for none.
  };

  static Rates Derive(const ScanCounts& counts, const ScanSettings& settings);
  void TakeScan(const ScanSettings& settings, base::Micros scan_time);
  float Distance(const ScanSettings& settings) const;
  bool PocketRule(bool on);
  void FullRule(const ScanSettings& settings);
  float Window(float estimate) const;
  void UpdateRing(float window);
  bool RecentNear() const;
  void UpdateCountdown(bool recent_near);
  void UpdatePresence(const ScanSettings& settings);
  void CheckExpiry(const ScanSettings& settings, bool recent_near);
  void TrackMinimum(const ScanSettings& settings);
  void BeginRestart();
  void TrackBaseline(const ScanSettings& settings);
  void RunRestart(const ScanSettings& settings);
  bool JumpToCandidate();
  void TakeBaselineSample();
  void FinishRestart();
  void Drift();
  void ClearSlots();
  void MirrorFlags();

  Record record_{};
  Rates rates_{};
  PileupTable pileup_;
  SampleFilter signal_filter_, distance_filter_;
  Ring ring_{};
  DetectionEvents events_{};
  base::Micros countdown_step_{};
  float level_ = 0;            ///< L
  float expiry_minimum_ = 29;  ///< 29 / g
  float crosstalk_ = 0;        ///< x1
  bool minimum_latched_ = false;
  bool minimum_reset_ = false;
  bool restart_jumped_ = false;
  bool client_fresh_ = false;
  uint32_t scan_flags_ = 0;
};

}  // namespace proximity
