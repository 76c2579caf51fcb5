// The host's view of the proximity service "prox" (endpoint 16): its feature reports, the
// calibration blocks that two of them carry, and the input reports that it sends as events.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace spu::proximity {

/// Feature reports, read with opcode 6 and written with opcode 7. The first byte is the id.
namespace report {
inline constexpr uint8_t kEceAllowed = 0x40, kSpadSelection = 0x41, kLevelFull = 0x42,
                         kLevelEce = 0x43, kCalibrationIndex = 0x44, kThresholdCalibration = 0x45,
                         kPulse = 0x46, kSpadMap = 0x47, kBaselineControl = 0x48, kConstant4 = 0x49,
                         kConfigBlock32 = 0x4A, kConfigBlock16 = 0x4B, kOscillatorTrim = 0x4C,
                         kConstant5 = 0x4D, kConfigBlock5 = 0x4E, kGainWord = 0x4F, kMode = 0x50,
                         kEventMask = 0x51, kEveryScan = 0x52, kStatusContent = 0x53,
                         kThresholdCompensation = 0x54, kSlotSuppression = 0x55;
inline constexpr uint8_t kCoexistenceTest = 0x60, kCoexistenceSnapshot = 0x61;
inline constexpr uint8_t kReportOptions = 0xA0, kDetectionRequest = 0xA1, kPileupBreakpoints = 0xA2,
                         kPileupValues = 0xA3, kBaselineTracking = 0xA4;
inline constexpr uint8_t kRegisterWindow = 0xB1, kRegisters = 0xB2, kFlushAnalytics = 0xB4,
                         kVerbose = 0xB5, kStateOverride = 0xB6;
inline constexpr uint8_t kCalibration = 0xC0, kDerivedCalibration = 0xC1, kIdentification = 0xC2;
inline constexpr uint8_t kSignalBlock = 0xE0, kSerial = 0xE1;
inline constexpr uint8_t kVersion = 0xF0, kStatusFlags = 0xF1, kErrorCounters = 0xF2,
                         kStatusExtra = 0xF3;
}  // namespace report

/// Input reports: the first payload byte of an event of type 196.
namespace event {
inline constexpr uint8_t kState = 0xA0, kRates = 0xA1, kDetection = 0xA2, kPileup = 0xA3,
                         kSpadSelection = 0xA4;
}

/// Report 0x51: which of the input reports a scan sends, one bit each.
namespace event_mask {
inline constexpr base::Bit kState{0}, kRates{1}, kDetection{2}, kPileup{3}, kSpadSelection{4};
}

/// Report 0xA0.
namespace report_option {
/// The rates report gives the estimate as its distance, in place of the measured one.
inline constexpr base::Bit kEstimateAsDistance{4};
}  // namespace report_option

/// Report 0xB6: while its low byte is set, the high byte is the state that the reports give.
namespace state_override {
inline constexpr base::Field kOn{.shift = 0, .width = 8}, kState{.shift = 8, .width = 8};
}

/// Status flags of report 0xF1.
namespace status_flag {
inline constexpr uint16_t kAbsent = 1 << 0, kSelfCheck = 1 << 1, kCalibrationHeader = 1 << 2,
                          kOwnCalibration = 1 << 3, kCalibrationSum = 1 << 5, kTrim = 1 << 6,
                          kStandby = 1 << 7;
}

/// The host's calibration of one module (report 0xC0). Its bytes sum to 0 modulo 256.
struct CalibrationBlock {
  static constexpr uint16_t kMarker = 0x7A7F, kLeastKind = 512, kMostKind = 1280;

  base::Le<uint16_t> marker;
  base::Le<uint16_t> kind;
  std::byte reserved0[4];
  std::array<base::Le<float>, 9> fit;  ///< At 8, 12, ... 40.
  base::Le<float> level;
  std::byte reserved1[4];
  std::array<base::Le<float>, 4> gain_reference;  ///< One a calibration index.
  std::array<base::Le<float>, 4> distance_reference;
  base::Le<float> distance_base;
  base::Le<float> second_level;
  std::byte reserved2[8];
  std::array<base::Le<float>, 4> pileup;  ///< At 100, 104, 108, 112.
  std::byte reserved3[4];
  uint8_t threshold_low;  ///< 120
  uint8_t threshold;      ///< 121: the reference threshold.
  uint8_t spad_mask;      ///< 122
  std::byte reserved4[1];
  std::array<base::Le<float>, 2> pileup_more;  ///< At 124 and 128.
  base::Le<float> third_rate_reference;        ///< 132
  uint8_t gain_word;                           ///< 136
  std::byte reserved5[7];
};
static_assert(sizeof(CalibrationBlock) == 144 && offsetof(CalibrationBlock, level) == 44 &&
              offsetof(CalibrationBlock, gain_reference) == 52 &&
              offsetof(CalibrationBlock, distance_base) == 84 &&
              offsetof(CalibrationBlock, pileup) == 100 &&
              offsetof(CalibrationBlock, threshold_low) == 120 &&
              offsetof(CalibrationBlock, pileup_more) == 124 &&
              offsetof(CalibrationBlock, gain_word) == 136);

/// What the service derives from the calibration block (report 0xC1).
struct DerivedCalibration {
  static constexpr uint8_t kFitRate = 1, kFitLine = 2, kFitLineWide = 3;

  base::Le<uint16_t> kind;
  uint8_t threshold;
  uint8_t threshold_low;
  std::array<base::Le<float>, 4> distance_offset;  ///< One a calibration index.
  std::array<base::Le<float>, 4> gain_factor;
  base::Le<float> crosstalk;              ///< x1
  base::Le<float> reference;              ///< x2
  base::Le<float> background;             ///< d_b, mm
  base::Le<float> level;                  ///< 48
  base::Le<float> second_level;           ///< 52
  std::array<base::Le<float>, 6> pileup;  ///< The fit's parameters, at 56 to 76.
  base::Le<float> effective_spads;        ///< 80
  uint8_t spad_mask;
  uint8_t fit;
  uint8_t gain_word;
  std::byte reserved[1];
};
static_assert(sizeof(DerivedCalibration) == 88 && offsetof(DerivedCalibration, crosstalk) == 36 &&
              offsetof(DerivedCalibration, pileup) == 56 &&
              offsetof(DerivedCalibration, effective_spads) == 80 &&
              offsetof(DerivedCalibration, fit) == 85);

/// The start of every input report.
struct EventHeader {
  uint8_t id;
  uint8_t sequence;
  std::byte reserved[2];
  base::Le<uint32_t> status;
  base::Le<uint64_t> scan_start;  ///< µs
};
static_assert(sizeof(EventHeader) == 16);

/// Event 0xA0.
struct StateReport {
  EventHeader header;
  base::Le<uint16_t> state;
  base::Le<int16_t> distance;  ///< mm; 300 when nothing is there.
  base::Le<float> first_rate;  ///< V[2]
  base::Le<float> baseline;
  base::Le<float> estimate;
  base::Le<float> candidate_mean;
  base::Le<float> minimum;
  base::Le<uint32_t> flags;
  uint8_t mode;
  std::byte reserved[3];
};
static_assert(sizeof(StateReport) == 48 && offsetof(StateReport, flags) == 40);

/// Event 0xA1: the scan's raw and derived values.
struct RatesReport {
  EventHeader header;
  base::Le<float> distance;
  base::Le<float> raw_distance;  ///< D0 plus the offset.
  std::array<base::Le<float>, 4> v;
  base::Le<float> total;
  std::array<uint8_t, 2> spad_bytes;  ///< Second, then first.
  uint8_t spad_selection;
  uint8_t threshold_code;
  base::Le<uint32_t> repetitions;
  base::Le<uint16_t> weight;
  base::Le<uint16_t> oscillator;               ///< Multiplier x 100.
  std::array<base::Le<uint32_t>, 6> counters;  ///< c0, c3, c1, c4, c2, c5
  uint8_t pulse_code;
  uint8_t trim_code;
  uint8_t ambient;
  std::byte reserved0[1];
  base::Le<float> corrected_signal;
  base::Le<float> third_rate;  ///< 1,000 q3
  base::Le<float> missed;
  std::array<std::byte, 35> coexistence;
  uint8_t subscribers;
};
static_assert(sizeof(RatesReport) == 132 && offsetof(RatesReport, spad_bytes) == 44 &&
              offsetof(RatesReport, counters) == 56 && offsetof(RatesReport, coexistence) == 96);

/// A weighted mean of baseline samples, as event 0xA2 shows it.
struct CandidateFields {
  base::Le<float> mean;
  base::Le<float> noise;
  base::Le<float> weighted_sum;
  base::Le<float> weights;
  base::Le<uint32_t> count;
};
static_assert(sizeof(CandidateFields) == 20);

/// Event 0xA2: the detection record.
struct DetectionReport {
  EventHeader header;
  base::Le<float> noise;
  base::Le<float> baseline;
  base::Le<float> baseline_noise;
  base::Le<float> threshold;
  base::Le<float> value;
  base::Le<float> presence_threshold;
  base::Le<float> estimate;
  base::Le<float> near_limit;
  base::Le<float> far_limit;
  base::Le<float> spads;
  base::Le<uint32_t> restart_counter;
  CandidateFields first;
  CandidateFields second;
  base::Le<float> missed;
  base::Le<float> countdown;
  base::Le<float> window;
  base::Le<uint32_t> flags;
  base::Le<float> corrected_rate;
  base::Le<float> minimum;
  base::Le<float> pocket;
  base::Le<float> detection_reference;
  base::Le<float> pulse_width;  ///< ns
  base::Le<float> gain;
};
static_assert(sizeof(DetectionReport) == 140 && offsetof(DetectionReport, first) == 60 &&
              offsetof(DetectionReport, missed) == 100 && offsetof(DetectionReport, gain) == 136);

/// Event 0xA3: the pile-up correction.
struct PileupReport {
  EventHeader header;
  std::array<base::Le<float>, 2> v;
  base::Le<float> total_per_spad;
  base::Le<float> corrected_signal;
  base::Le<float> corrected_second;
  base::Le<float> corrected_total;
  base::Le<float> missed;
  base::Le<float> corrected_rate;
  uint8_t spad_byte;
};
static_assert(sizeof(PileupReport) == 49);

/// Event 0xA4: the adaptive SPAD selection.
struct SelectionReport {
  EventHeader header;
  uint8_t one;
  uint8_t mask;
  uint8_t step;
  uint8_t recompute;
  base::Le<float> upper;
  base::Le<float> lower;
  base::Le<float> expected;
  base::Le<float> factor;
  uint8_t unchanged;
};
static_assert(sizeof(SelectionReport) == 37);

/// Report 0x61.
struct CoexistenceSnapshot {
  uint8_t session_on;
  uint8_t session_type;
  uint8_t window_open;
  base::Le<uint64_t> session_on_time;
  base::Le<uint64_t> session_off_time;
  base::Le<uint64_t> window_open_time;
  base::Le<uint64_t> window_close_time;
};
static_assert(sizeof(CoexistenceSnapshot) == 35);

/// Report 0x60: the stand-in for the camera's projector.
struct CoexistenceTest {
  uint8_t id;
  uint8_t enable;
  uint8_t session_type;
  uint8_t rate;  ///< Hz
  uint8_t open;  ///< %
};
static_assert(sizeof(CoexistenceTest) == 5);

}  // namespace spu::proximity
