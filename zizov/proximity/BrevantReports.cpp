// The proximity service's feature reports: each id's value on read, its exact length on write, and
// what a write changes.
#include <algorithm>
#include <cstring>

#include "zizov/SPU/service/log.h"
#include "zizov/proximity/BrevantService.h"

namespace proximity {
namespace {

namespace report = spu::proximity::report;
namespace status_flag = spu::proximity::status_flag;
using spu::Status;

/// The host may ask for these modes: 0, 1, 2, 3, 6, 7 and 15.
constexpr uint16_t kHostModes = 0x80CF;
constexpr uint16_t kMostLevel = 604, kLevelOff = 0xFFFF;
constexpr uint8_t kMostWindow = 16;

/// Value lengths on write; 0 for a report that cannot be written. Report 0xB2's follows the window.
struct WriteLength {
  uint8_t id;
  // Counts the id byte as well: 2 means one value byte, and 1 means the id alone.
  uint8_t total;
};
// setReport refuses an id without a row here before it reaches WriteReport, so a new writable
// report needs both a row and a case. The register report is the exception, since its length
// depends on the window.
constexpr WriteLength kWrites[] = {{report::kEceAllowed, 2},
                                   {report::kSpadSelection, 3},
                                   {report::kLevelFull, 3},
                                   {report::kLevelEce, 3},
                                   {report::kCalibrationIndex, 2},
                                   {report::kThresholdCalibration, 2},
                                   {report::kPulse, 2},
                                   {report::kSpadMap, 19},
                                   {report::kBaselineControl, 2},
                                   {report::kOscillatorTrim, 2},
                                   {report::kGainWord, 3},
                                   {report::kMode, 2},
                                   {report::kEventMask, 2},
                                   {report::kEveryScan, 2},
                                   {report::kStatusContent, 2},
                                   {report::kThresholdCompensation, 2},
                                   {report::kSlotSuppression, 2},
                                   {report::kCoexistenceTest, 5},
                                   {report::kReportOptions, 2},
                                   {report::kDetectionRequest, 2},
                                   {report::kBaselineTracking, 2},
                                   {report::kRegisterWindow, 3},
                                   {report::kFlushAnalytics, 1},
                                   {report::kVerbose, 2},
                                   {report::kStateOverride, 3},
                                   {report::kCalibration, 145}};

// The first byte shifts the second: {4, 37} gives 592 and is accepted, {4, 38} gives 608 and is
// refused.
bool LevelAccepted(std::array<uint8_t, 2> pair) {
  const uint16_t value = LevelValue(pair);
  return value <= kMostLevel || value == kLevelOff;
}

template <typename T>
Status Answer(spu::Reply& reply, uint8_t id, const T& value) {
  std::array<std::byte, 1 + sizeof(T)> bytes;
  bytes[0] = std::byte{id};
  std::memcpy(&bytes[1], &value, sizeof(T));
  return reply.SetBytes(bytes);
}

Status AnswerBytes(spu::Reply& reply, uint8_t id, spu::Bytes value) {
  // Room for the id and at most 256 value bytes; ReadReport passes no more than 160.
  std::array<std::byte, 1 + 256> bytes;
  bytes[0] = std::byte{id};
  std::copy(value.begin(), value.end(), bytes.begin() + 1);
  return reply.SetBytes(std::span(bytes).first(1 + value.size()));
}

}  // namespace

spu::Status BrevantService::getReport(Bytes in, Reply& reply) {
  if (in.size() != 1) return spu::kBadArgument;
  return ReadReport(std::to_integer<uint8_t>(in[0]), reply);
}

/// The value's length decides the reply's: a buffer too small for the id and value overruns.
spu::Status BrevantService::ReadReport(uint8_t id, Reply& reply) {
  // `put` copies without a size check, so the field of every report must fit these 160 bytes.
  std::array<std::byte, 160> value{};
  size_t length = 0;
  auto put = [&](const auto& field) {
    std::memcpy(value.data(), &field, sizeof(field));
    length = sizeof(field);
  };
  Status status = spu::kOk;
  {
    // Held through the whole switch, sensor reads included, so that a value is not read half
    // changed. The reply is filled after it is released.
    const kernel::LockGuard guard(lock_);
    const BrevantConfiguration& c = config_;
    switch (id) {
      case report::kEceAllowed:
        put(c.ece_allowed);
        break;
      case report::kSpadSelection:
        put(std::array<uint8_t, 2>{c.spad_mode, c.spad_parameter});
        break;
      case report::kLevelFull:
        put(c.level_full);
        break;
      case report::kLevelEce:
        put(c.level_ece);
        break;
      case report::kCalibrationIndex:
        put(c.index);
        break;
      case report::kThresholdCalibration:
        put(c.threshold_calibration);
        break;
      case report::kPulse:
        put(c.pulse);
        break;
      case report::kSpadMap:
        put(c.spad_map);
        break;
      case report::kBaselineControl:
        put(c.baseline_control);
        break;
      case report::kConstant4:
        put(uint8_t{4});
        break;
      case report::kConfigBlock32:
        put(c.block32);
        break;
      case report::kConfigBlock16:
        put(c.block16);
        break;
      case report::kOscillatorTrim:
        put(c.oscillator_trim);
        break;
      case report::kConstant5:
        put(uint8_t{5});
        break;
      case report::kConfigBlock5:
        put(c.block5);
        break;
      case report::kGainWord:
        put(c.gain_word);
        break;
      case report::kMode:
        // The mode last asked for, which can differ from the current one until the scheduler has
        // changed over.
        put(modes_.requested);
        break;
      case report::kEventMask:
        put(c.event_mask);
        break;
      case report::kEveryScan:
        put(c.every_scan);
        break;
      case report::kStatusContent:
        put(c.status_content);
        break;
      case report::kThresholdCompensation:
        put(c.threshold_compensation);
        break;
      case report::kSlotSuppression:
        put(c.slot_suppression);
        break;
      case report::kCoexistenceSnapshot:
        put(snapshot_);
        break;
      case report::kReportOptions:
        put(c.report_options);
        break;
      case report::kPileupBreakpoints:
        put(detection_.pileup().breakpoints());
        break;
      case report::kPileupValues:
        put(detection_.pileup().values());
        break;
      case report::kBaselineTracking:
        put(c.baseline_tracking);
        break;
      case report::kRegisterWindow:
        put(std::array<uint8_t, 2>{c.window_first, c.window_length});
        break;
      case report::kRegisters:
        // The length follows the window set by the register window report. If the sensor read
        // fails, its status is returned and no data.
        length = c.window_length;
        status = sensor_.ReadWindow(c.window_first, std::span(value).first(length));
        break;
      case report::kStateOverride:
        put(c.state_override);
        break;
      case report::kCalibration:
        put(calibration_);
        break;
      case report::kDerivedCalibration:
        put(derived_);
        break;
      case report::kIdentification:
        if (!sensor_.memory().has_identification()) return spu::kError;
        put(sensor_.memory().identification());
        break;
      case report::kSignalBlock: {
        // Works on a copy: bytes 4 to 7 of the answer carry the gain factor in use, while the
        // stored block stays as it is.
        std::array<uint8_t, 63> block = c.block63;
        std::memcpy(&block[4], &gain_factor_, sizeof(float));
        put(block);
        break;
      }
      case report::kSerial:
        // The serial is read from the sensor itself, so this needs mode 1 and a scheduler that is
        // not in its scheduling phase; otherwise the host is told to try later.
        if (modes_.current != 1 || phase_ == Phase::kScheduling) return spu::kBusy;
        // Tested here as well as at the end, so that a reply too small for the serial causes no
        // sensor read.
        if (reply.capacity() < 1 + SensorMemory::kSerialLength) return spu::kOverrun;
        status = sensor_.ReadSerial();
        if (status == spu::kOk) {
          std::array<char, SensorMemory::kSerialLength> serial;
          sensor_.memory().SerialString(serial);
          put(serial);
        }
        break;
      case report::kVersion:
        put(std::array<uint16_t, 3>{84, 0, 1});
        break;
      case report::kStatusFlags: {
        // Taken inside the service lock. WriteCalibration nests the two in the same order, and new
        // code must do so too, or two threads could each wait for the other.
        const kernel::LockGuard stats(statistics_lock_);
        put(status_flags_);
        break;
      }
      case report::kErrorCounters: {
        const kernel::LockGuard stats(statistics_lock_);
        put(std::array<uint16_t, 4>{counters_.bad_condition, counters_.bus_failure,
                                    counters_.trim_failure, counters_.threshold_failure});
        break;
      }
      case report::kStatusExtra:
        put(status_extra_);
        break;
      default:
        return spu::kUnsupported;
    }
  }
  // A failed read comes before the capacity check, so the host sees the sensor's status rather
  // than an overrun.
  if (status != spu::kOk) return status;
  if (reply.capacity() < 1 + length) return spu::kOverrun;
  return AnswerBytes(reply, id, std::span(value).first(length));
}

spu::Status BrevantService::setReport(Bytes in, Reply&) {
  if (in.empty()) return spu::kBadArgument;
  const auto id = std::to_integer<uint8_t>(in[0]);
  const Bytes value = in.subspan(1);
  size_t total = 0;
  if (id == report::kRegisters) {
    const kernel::LockGuard guard(lock_);
    // The register report is as long as the window plus its id: a window of 4 takes exactly 5
    // bytes.
    total = size_t{config_.window_length} + 1;
  } else {
    const auto* row = std::ranges::find(kWrites, id, &WriteLength::id);
    if (row == std::end(kWrites)) return spu::kUnsupported;
    total = row->total;
  }
  // Shorter and longer writes are both refused, and the cases in WriteReport index the value
  // without checks of their own because of this.
  if (in.size() != total) return spu::kBadArgument;
  if (id == report::kCoexistenceTest) {
    // Loaded from the whole input, so the structure begins with the id byte, unlike the values
    // passed on below.
    const auto test = *base::Load<spu::proximity::CoexistenceTest>(in);
    return dummy_.Control(test.enable != 0, test.session_type, test.rate, test.open);
  }
  if (id == report::kFlushAnalytics) return statistics_.Flush();
  // WriteCalibration takes the service lock itself, so it has to be called before the guard below.
  if (id == report::kCalibration) return WriteCalibration(value);
  const kernel::LockGuard guard(lock_);
  return WriteReport(id, value);
}

/// Under the service lock.
spu::Status BrevantService::WriteReport(uint8_t id, Bytes value) {
  // Many cases only store the setting. Those that concern sensor registers also set a pending bit,
  // and the scheduler does the writing between two scans.
  BrevantConfiguration& c = config_;
  auto byte = [&](size_t i) { return std::to_integer<uint8_t>(value[i]); };
  switch (id) {
    case report::kEceAllowed:
      c.ece_allowed = byte(0);
      break;
    case report::kSpadSelection: {
      // Refused before anything is stored, so a bad mode leaves both the old mode and its
      // parameter in force.
      if (byte(0) > 4) return spu::kBadArgument;
      const uint8_t before = c.spad_mode;
      c.spad_mode = byte(0);
      c.spad_parameter = byte(1);
      pending_ |= pending::kSpadByte;
      // The map is rewritten only on entering or leaving mode 4. Going from 4 to 4, or between two
      // other modes, leaves it alone.
      if (c.spad_mode == 4 && before != 4) {
        custom_map_ = true;
        pending_ |= pending::kSpadMap;
      } else if (c.spad_mode != 4 && before == 4) {
        custom_map_ = false;
        pending_ |= pending::kSpadMap;
      }
      // Restarts on entry to mode 1 only; a host that repeats the mode does not throw away what
      // has been adapted so far.
      if (c.spad_mode == 1 && before != 1) adaptive_.Restart();
      break;
    }
    case report::kLevelFull:
    case report::kLevelEce: {
      const std::array<uint8_t, 2> pair{byte(0), byte(1)};
      if (!LevelAccepted(pair)) return spu::kBadArgument;
      (id == report::kLevelFull ? c.level_full : c.level_ece) = pair;
      break;
    }
    case report::kCalibrationIndex:
      if (byte(0) > 3) return spu::kBadArgument;
      // Compared before the store, because afterwards the old index is gone. The limit of 3 also
      // keeps the index within the tables that ApplyCalibrationIndex reads.
      if (byte(0) != c.index) pending_ |= pending::kIndex;
      c.index = byte(0);
      break;
    case report::kThresholdCalibration:
      c.threshold_calibration = byte(0);
      break;
    case report::kPulse:
      c.pulse = byte(0);
      pending_ |= pending::kPulse;
      break;
    case report::kSpadMap:
      std::memcpy(c.spad_map.data(), value.data(), c.spad_map.size());
      // The sensor memory gets the map in any mode. Outside mode 4 no register update is due yet:
      // choosing mode 4 later sets the pending bit.
      sensor_.memory().custom_map() = c.spad_map;
      if (c.spad_mode == 4) pending_ |= pending::kSpadMap;
      break;
    case report::kBaselineControl:
      c.baseline_control = byte(0);
      // This one switch makes three register groups due again: the SPAD byte, the pulse and the
      // gain word.
      pending_ |= pending::kSpadByte | pending::kPulse | pending::kGainWord;
      break;
    case report::kOscillatorTrim:
      c.oscillator_trim = byte(0);
      break;
    case report::kGainWord:
      // The low byte comes first: 0x34, 0x12 gives 0x1234.
      c.gain_word = static_cast<uint16_t>(byte(0) | byte(1) << 8);
      pending_ |= pending::kGainWord;
      break;
    case report::kMode:
      return WriteMode(byte(0));
    case report::kEventMask:
      c.event_mask = byte(0);
      break;
    case report::kEveryScan:
      c.every_scan = byte(0);
      break;
    case report::kStatusContent:
      if (byte(0) > 1) return spu::kBadArgument;
      c.status_content = byte(0);
      break;
    case report::kThresholdCompensation:
      c.threshold_compensation = byte(0);
      break;
    case report::kSlotSuppression:
      c.slot_suppression = byte(0);
      break;
    case report::kReportOptions:
      c.report_options = byte(0);
      break;
    case report::kDetectionRequest:
      // The request is a bit mask: 1 restarts the baseline, 2 resets the minimum and 3 does both.
      // The value at the moment of the request is kept along with the two host restart flags.
      if ((byte(0) & 1) != 0) {
        detection_.RequestRestart();
        host_restart_pending_ = true;
        host_restart_counted_ = true;
        host_restart_value_ = detection_.record().value;
      }
      if ((byte(0) & 2) != 0) detection_.ResetMinimum();
      break;
    case report::kBaselineTracking:
      c.baseline_tracking = byte(0);
      break;
    // The sum is formed as an int, so it cannot wrap: first 250 with length 6 reaches 256 and is
    // accepted, length 7 is refused.
    case report::kRegisterWindow:
      // The window must end at the last register: the sensor's addresses do not wrap.
      if (byte(1) == 0 || byte(1) > kMostWindow || byte(0) + byte(1) > 256)
        return spu::kBadArgument;
      c.window_first = byte(0);
      c.window_length = byte(1);
      break;
    case report::kRegisters:
      // Registers can be written only while the requested mode is 1; reading them has no such
      // condition.
      if (modes_.requested != 1) return kWriteLocked;
      return sensor_.WriteWindow(c.window_first, value);
    case report::kVerbose:
      c.verbose = byte(0);
      break;
    case report::kStateOverride:
      c.state_override = static_cast<uint16_t>(byte(0) | byte(1) << 8);
      break;
    default:
      return spu::kUnsupported;
  }
  return spu::kOk;
}

/// Under the service lock. A change notifies the mode subscribers and fires the scan timer.
spu::Status BrevantService::WriteMode(uint8_t mode) {
  // The mask has one bit per mode: shifted by 6 it ends in 1, so mode 6 passes, while shifted by 4
  // it ends in 0. The limit of 15 is tested first, which also bounds the shift.
  if (mode > 15 || ((kHostModes >> mode) & 1) == 0) return spu::kBadArgument;
  // Repeating the requested mode succeeds without notifying anyone or touching the timer.
  if (mode == modes_.requested) return spu::kOk;
  modes_.requested = mode;
  clients_.ModeChanged(mode);
  // Subscribers hear of the request even if the sensor is already in that mode; only a real
  // difference is recorded for the scheduler.
  if (mode != modes_.current) {
    modes_.host_change = true;
    modes_.host_mode = mode;
    // During a measurement the timer is left alone and the change just stays recorded in `modes_`.
    if (phase_ != Phase::kMeasuring) ArmScanTimerNow();
  }
  return spu::kOk;
}

spu::Status BrevantService::WriteCalibration(Bytes block) {
  // The span has a fixed extent, so the block must be exactly that long; the length check in
  // setReport has to guarantee it.
  const std::span<const std::byte, sizeof(CalibrationBlock)> bytes(block.data(), block.size());
  const BlockCheck check = CheckCalibrationBlock(bytes);
  if (check != BlockCheck::kAccepted) {
    // A refused block only raises flags, and a bad sum raises both. The calibration in force and
    // the values derived from it stay untouched.
    SetStatusFlag(status_flag::kCalibrationHeader, true);
    if (check == BlockCheck::kBadSum) SetStatusFlag(status_flag::kCalibrationSum, true);
    return spu::kError;
  }
  const CalibrationBlock accepted = *base::Load<CalibrationBlock>(block);
  const kernel::LockGuard guard(lock_);
  // The raw bytes are kept for the calibration report, while `derived_` is what the detection
  // works with. Both change under one lock, so a reader does not see a new block with old derived
  // values.
  std::copy(block.begin(), block.end(), calibration_.begin());
  derived_ = DeriveCalibration(accepted, sensor_.memory().WeightedCount(accepted.spad_mask));
  {
    const kernel::LockGuard stats(statistics_lock_);
    // Must come before ApplyCalibrationIndex, which returns early while the own-calibration flag
    // is set and would leave the old offset and gain factor in place.
    status_flags_ &=
        static_cast<uint16_t>(~(status_flag::kCalibrationHeader | status_flag::kOwnCalibration |
                                status_flag::kCalibrationSum));
  }
  // Resets the filters and begins a baseline restart unless one is already counting, since the old
  // baseline belongs to the old calibration.
  detection_.Initialise(derived_);
  ApplyCalibrationIndex();
  return spu::kOk;
}

/// The distance offset and gain factor of the current index, once a block is in force.
void BrevantService::ApplyCalibrationIndex() {
  bool own = false;
  {
    const kernel::LockGuard stats(statistics_lock_);
    // Copied out so that the statistics lock is released before the offset and factor are set.
    own = (status_flags_ & status_flag::kOwnCalibration) != 0;
  }
  // With the own-calibration flag set, the offset and factor keep their values and the host's
  // index has no effect on them.
  if (own) return;
  distance_offset_ = derived_.distance_offset[config_.index];
  gain_factor_ = derived_.gain_factor[config_.index];
}

}  // namespace proximity
