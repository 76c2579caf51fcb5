// The proximity service's scheduler, run between two scans and on re-evaluation: it takes mode
// changes, follows the baseline control, selects SPADs, writes pending register updates, runs the
// calibrations, chooses the measurement variant and places the next scan.
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/proximity/BrevantService.h"

namespace proximity {
namespace {

namespace status_flag = spu::proximity::status_flag;

// The fixed properties of one mode. The two states are the residency states that ChooseVariant()
// sets for the short and the full measurement; the class is the state value reported on presence.
struct ModeRow {
  uint32_t period;  ///< µs; 0 does not scan.
  uint8_t ece_state, full_state;
  uint8_t mode_class;
};
// Indexed by mode. A mode that Scanning() accepts needs a nonzero period here, or its scans would
// follow each other without a pause. 50'000 is 20 scans a second, 13'333 about 75.
constexpr ModeRow kModes[16] = {
    {0, 0, 0, 0},      {0, 0, 0, 0},        {50'000, 7, 8, 2},  {16'667, 1, 2, 1},
    {13'333, 9, 9, 1}, {13'333, 10, 10, 0}, {333'333, 3, 4, 2}, {16'667, 5, 6, 16},
    {0, 0, 0, 0},      {0, 0, 0, 0},        {0, 0, 0, 0},       {0, 0, 0, 0},
    {0, 0, 0, 0},      {0, 0, 0, 0},        {0, 0, 0, 0},       {16'667, 0, 0, 0}};
// Replaces the mode's own period while a service subscribes to the state: mode 2 then scans three
// times as often, and mode 4 a little more slowly.
constexpr base::Micros kSubscribedPeriod{16'667};
constexpr base::Micros kSlot{100'000};
constexpr base::Micros kThresholdInterval{5'000'000}, kTrimInterval{10'000'000};

// Must accept the same modes as the function of this name in BrevantScan.cpp; otherwise the
// scheduler would start scans that StartScan() turns down.
bool Scanning(uint8_t mode) { return (mode >= 2 && mode <= 7) || mode == 15; }

bool In(uint8_t mode, std::initializer_list<uint8_t> modes) {
  for (const uint8_t m : modes) {
    if (m == mode) return true;
  }
  return false;
}

/// The transitions that start the baseline again.
bool RestartsBaseline(uint8_t from, uint8_t to) {
  if (Scanning(to) && !Scanning(from)) return true;
  if (to == 2) return In(from, {3, 4, 6, 7});
  if (to == 3 || to == 15) return In(from, {6, 7});
  if (to == 4 || to == 5) return from == 7;
  if (to == 6) return In(from, {2, 3, 4, 7});
  return false;
}

// Adds the flag that fits a failure and hands the status back, so the caller can test it in the
// same expression. kOk adds no flag.
spu::Status StandbyFlag(spu::Status status, uint16_t& flags) {
  if (status == spu::kNoDevice)
    flags |= status_flag::kAbsent;
  else if (status == kDeviceError)
    flags |= status_flag::kSelfCheck;
  else if (status != spu::kOk)
    flags |= status_flag::kStandby;
  return status;
}

}  // namespace

// The mask keeps the index within the 16 rows. Without a subscriber, a mode that does not scan
// gives 0.
base::Micros BrevantService::Period() const {
  if (clients_state_ != 0) return kSubscribedPeriod;
  return base::Micros(kModes[modes_.current & 15].period);
}

void BrevantService::Schedule() {
  phase_ = Phase::kScheduling;
  // Must come before the block below, which takes the queued change and clears its flag.
  QueueAutomaticChange();
  uint8_t mode = 0;
  bool host = false;
  bool first_subscriber = false;
  bool restart_value_due = false;
  float restart_value = 0;
  {
    const kernel::LockGuard guard(lock_);
    host = modes_.host_change;
    // A host change wins over an automatic one, and with neither the last mode stays. If the host
    // asks for 7 while an automatic 4 is queued, 7 is taken and the 4 is dropped.
    mode = host ? modes_.host_mode : modes_.automatic_change ? modes_.automatic_mode : modes_.host;
    // Read and cleared under one lock, so a request that arrives afterwards is kept for the next
    // run.
    modes_.host_change = modes_.automatic_change = modes_.reevaluate = false;
    first_subscriber = std::exchange(modes_.first_subscriber, false);
    restart_value_due = std::exchange(host_restart_pending_, false);
    restart_value = host_restart_value_;
    // Stored before subscribers can raise the mode to 7 below, so the service falls back to this
    // mode when the last subscriber leaves.
    modes_.host = mode;
    modes_.mode_class = kModes[mode & 15].mode_class;
  }
  if (restart_value_due) statistics_.Distribution(analytics_key::kDetectionValue, restart_value);
  clients_state_ = clients_.StateSubscribers();
  if (clients_state_ != 0 && mode <= 1) mode = 7;
  const uint8_t from = modes_.current;
  const bool changed = mode != from;
  // Runs while modes_.current still holds the old mode, which the status word of the last state
  // report reads.
  if (changed) ChangeMode(from, mode, host);
  {
    const kernel::LockGuard guard(lock_);
    modes_.current = mode;
  }
  if (mode == 4) RunSlotClock();
  // This step and the SPAD selection queue register updates, so both must come before
  // WritePendingUpdates().
  FollowBaselineControl();
  SelectSpads();
  WritePendingUpdates();
  if (Scanning(mode)) {
    RunCalibrations();
    ChooseVariant();
  }
  ScheduleNextScan(changed || first_subscriber);
}

/// Step 1: modes 3 to 6 move by the detection's hold and presence.
void BrevantService::QueueAutomaticChange() {
  const kernel::LockGuard guard(lock_);
  const uint8_t mode = modes_.current;
  if (mode < 3 || mode > 6) return;
  const bool present = detection_.presence();
  uint8_t wanted = mode;
  // Hold wins over presence. For example, 3 goes to 4 on presence and to 5 on hold; when the hold
  // ends it returns to 4 if something is still present, else to the previous mode, 3.
  if (detection_.hold()) {
    wanted = 5;
  } else if (mode == 5) {
    wanted = present ? 4 : modes_.previous;
  } else if (mode == 4) {
    if (!present) wanted = modes_.previous;
  } else if (mode == 3) {
    if (present) wanted = 4;
  }
  if (wanted == mode) return;
  modes_.automatic_change = true;
  modes_.automatic_mode = wanted;
}

void BrevantService::ChangeMode(uint8_t from, uint8_t to, bool host) {
  uint16_t flags = 0;
  if (to == 0) {
    (void)StandbyFlag(sensor_.EnterStandby(), flags);
    if (reported_state_ != 0) SendLastState(from);
  } else if (from == 0) {
    if (StandbyFlag(sensor_.LeaveStandby(), flags) == spu::kOk) {
      (void)sensor_.ConfigureMeasurement();
      level_written_ = sensor_.last_level();
      // The wake-up has just calibrated, so the periodic calibration waits a full interval from
      // here.
      if (sensor_.CalibrateThreshold() == spu::kOk) threshold_clock_ = SPU_get_current_timestamp();
    }
  }
  if (flags != 0) SetStatusFlag(flags, true);
  // Neither 0 nor 1, so the marker claims no place in a slot until the slot clock runs again.
  if (from == 4) slot_marker_ = 2;
  if (to == 4) slot_mark_ = {};
  if (Scanning(from) && !Scanning(to)) {
    detection_.ClearFlags();
    scan_start_ = {};
  }
  // Modes 4 and 5 are not remembered, so that the end of presence leads back to the mode from
  // before the approach.
  if (from != 4 && from != 5) modes_.previous = from;
  if (RestartsBaseline(from, to)) {
    detection_.RequestRestart();
    adaptive_.Restart();
  }
  const base::Micros now = SPU_get_current_timestamp();
  // Times the way from entering mode 3 to the first mode 4. A pass through 5 keeps the clock
  // running, other modes cancel it, and a return from 4 to 3 does not start it. 1'234'567 µs is
  // recorded as 1234 ms.
  if (to == 3 && (!Scanning(from) || from == 6 || from == 7)) {
    timing_mode3_ = true;
    mode3_entered_ = now;
  } else if (to == 4 && timing_mode3_) {
    timing_mode3_ = false;
    statistics_.Distribution(analytics_key::kTimeToTrigger,
                             static_cast<float>((now - mode3_entered_).count() / 1000));
  } else if (to != 3 && to != 4 && to != 5) {
    timing_mode3_ = false;
  }
  if (to == 7) detection_.ClearTriggerMemory();
  if (host && to == 7) modes_.forced_report = true;
}

/// Step 6: the first scan of each 100 ms slot of mode 4 is marked 0, the ones that follow 1.
void BrevantService::RunSlotClock() {
  // This runs between scans, so scan_start_ belongs to the scan before and the marker applies to
  // the next one. With the slot opened at 200 ms, a scan started at 306.7 ms opens a new slot; one
  // started at 293.3 ms does not.
  if (scan_start_ - slot_mark_ > kSlot) {
    slot_mark_ = scan_start_;
    slot_marker_ = 0;
  } else if (slot_marker_ == 0) {
    slot_marker_ = 1;
  }
}

/// Step 7: the freeze follows the detection's trigger memory while report 0x48 is set.
void BrevantService::FollowBaselineControl() {
  const kernel::LockGuard guard(lock_);
  constexpr uint16_t kBits = pending::kSpadByte | pending::kPulse | pending::kGainWord;
  // Acts on a change only, so the registers are not rewritten before each scan.
  if (config_.baseline_control != 0 && detection_.trigger_memory() != freeze_) {
    pending_ |= kBits;
    // Tests the old value, so it must stay above the assignment: the adaptive selection restarts
    // when a freeze ends, not when it begins.
    if (freeze_) adaptive_.Restart();
    // WritePendingUpdates() reads this to choose the pulse, so it must be set before that step.
    freeze_ = detection_.trigger_memory();
  } else if (config_.baseline_control == 0 && freeze_) {
    pending_ |= kBits;
    adaptive_.Restart();
    freeze_ = false;
  }
}

/// Step 8, by report 0x41's mode.
void BrevantService::SelectSpads() {
  const kernel::LockGuard guard(lock_);
  const SensorMemory& memory = sensor_.memory();
  std::array<float, SensorMemory::kGroups> effective{};
  for (size_t g = 0; g < effective.size(); ++g) effective[g] = memory.group_effective(g);
  // Sets selection_ alone. It reaches the measurement when kSpadByte is pending; the adaptive mode
  // queues that bit on each run, since its result can change with every scan.
  switch (config_.spad_mode) {
    case 0:
    case 3:
      selection_ = SelectGroups(effective, config_.spad_parameter, config_.spad_mode == 0,
                                memory.smallest_group());
      break;
    case 1:
      selection_ = adaptive_.Run(memory.combinations(), kGroupCombinations,
                                 detection_.rates().first, detection_.rates().second);
      pending_ |= pending::kSpadByte;
      break;
    case 2:
      selection_ = config_.spad_parameter;
      break;
    default:
      selection_ = VL62L0::kAllSpads;
      break;
  }
}

/// Step 9.
void BrevantService::WritePendingUpdates() {
  const kernel::LockGuard guard(lock_);
  // No register is written here; StartScan() passes the byte along with the next measurement.
  if ((pending_ & pending::kSpadByte) != 0) spad_byte_ = selection_;
  if ((pending_ & pending::kSpadMap) != 0) (void)sensor_.WriteSpadMap(custom_map_);
  if ((pending_ & pending::kPulse) != 0) {
    const bool short_pulse = (freeze_ && config_.baseline_control != 0) || config_.pulse == 1;
    (void)sensor_.WritePulse(short_pulse ? 1 : 8);
  }
  if ((pending_ & pending::kGainWord) != 0) {
    const bool from_calibration =
        config_.baseline_control != 0 && derived_.fit == DerivedCalibration::kFitLineWide;
    (void)sensor_.WriteGainWord(from_calibration ? static_cast<uint16_t>(0x100 | derived_.gain_word)
                                                 : config_.gain_word);
  }
  // The index bit survives, because RunCalibrations() handles it and runs only in a scanning mode.
  pending_ &= pending::kIndex;
}

/// Step 10's calibrations: the index, the threshold and the oscillator.
void BrevantService::RunCalibrations() {
  const base::Micros now = SPU_get_current_timestamp();
  bool index_changed = false;
  {
    const kernel::LockGuard guard(lock_);
    if ((pending_ & pending::kIndex) != 0) {
      pending_ &= static_cast<uint16_t>(~pending::kIndex);
      (void)sensor_.WriteIndex(config_.index);
      ApplyCalibrationIndex();
      // Makes the oscillator trim below run at once, even if its interval has not passed.
      index_changed = true;
    }
  }
  if (config_.threshold_calibration != 0 && !detection_.hold() &&
      now - threshold_clock_ > kThresholdInterval) {
    if (sensor_.CalibrateThreshold() == spu::kOk) {
      // Moved on success only, so a failed calibration is tried again at the next run. The trim
      // clock below moves either way, so a failed trim waits out its interval.
      threshold_clock_ = now;
      calibration_events_ |= 1;
    }
  }
  if (config_.oscillator_trim != 0 && (now - trim_clock_ > kTrimInterval || index_changed)) {
    const Status trimmed = sensor_.TrimOscillator();
    trim_clock_ = SPU_get_current_timestamp();
    calibration_events_ |= 2;
    if (trimmed != spu::kOk) SetStatusFlag(status_flag::kTrim, true);
  }
}

/// Step 10's variant: the short ECE measurement, unless anything needs the full one.
void BrevantService::ChooseVariant() {
  uint16_t level = 0;
  uint8_t mode = 0;
  {
    const kernel::LockGuard guard(lock_);
    mode = modes_.current;
    const bool follow_up = mode == 4 && slot_marker_ == 1;
    // A restart or a far target calls for the full measurement, except in the follow-up scans of a
    // slot in mode 4.
    const bool busy = (detection_.restart_or_far() || detection_.restart_pending()) && !follow_up;
    ece_ = !((clients_state_ != 0 && mode != 15) || mode == 7 || config_.ece_allowed == 0 || busy);
    const auto& pair = ece_ ? config_.level_ece : config_.level_full;
    // The first byte is the high one: {0x02, 0x40} gives 0x0240.
    level = static_cast<uint16_t>(pair[0] << 8 | pair[1]);
  }
  if (sensor_.WriteLevel(level) == spu::kOk) level_written_ = sensor_.last_level();
  const ModeRow& row = kModes[mode & 15];
  const kernel::LockGuard stats(statistics_lock_);
  residency_.setState(ece_ ? row.ece_state : row.full_state);
}

/// Step 12.
void BrevantService::ScheduleNextScan(bool at_once) {
  const uint8_t mode = modes_.current;
  if (!Scanning(mode)) {
    {
      const kernel::LockGuard stats(statistics_lock_);
      residency_.setState(0);
    }
    phase_ = Phase::kIdle;
    return;
  }
  const base::Micros period = Period();
  // During a session the placing is left to coexistence_, which first needs the period and the
  // expected length of the measurement.
  if (coexistence_.session_on()) {
    phase_ = Phase::kWaiting;
    coexistence_.SetPeriod(period);
    const bool short_pulse = sensor_.pulse_setting() == 1;
    const double pulses = short_pulse ? 2048 : 2304;
    const uint16_t level = sensor_.last_level();
    const auto repetitions =
        static_cast<uint16_t>((uint32_t{level & 0xFFu} << ((level >> 8) % 32)) + 1);
    const double duration = double{sensor_.scale()} * 6 * pulses * repetitions;
    coexistence_.set_duration(base::Micros(static_cast<uint64_t>(duration)));
    coexistence_.Place();
    return;
  }
  const base::Micros now = SPU_get_current_timestamp();
  // The period runs from start to start, so the measuring time does not stretch it: with a period
  // of 50'000 µs and a start 12'000 µs ago, the timer is set to 38'000. A mode change, a first
  // subscriber or a period already over skips the wait.
  if (!at_once && now - scan_start_ < period) {
    phase_ = Phase::kWaiting;
    scan_timer_.setInterval(period - (now - scan_start_));
    scan_timer_.start();
    return;
  }
  StartScan();
}

}  // namespace proximity
