// One scan of the proximity service: its start, its finish with the detection, and the reports and
// events that it raises.
#include <cstring>

#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/proximity/BrevantService.h"

namespace proximity {
namespace {

namespace event = spu::proximity::event;
using spu::proximity::EventHeader;

// Level of the two per-scan log lines while the verbose setting is 0; any other setting raises
// them to kLogInfo.
constexpr uint32_t kLogDetail = 7;

// The %llu formats need exactly this type in the argument list, whatever integer type count()
// gives.
unsigned long long Us(base::Micros time) { return time.count(); }

// Modes 0, 1 and 8 to 14 do not measure. The set matches the rows of the scheduler's mode table
// that have a nonzero period.
bool Scanning(uint8_t mode) { return (mode >= 2 && mode <= 7) || mode == 15; }

}  // namespace

/// Both timers run this on the "prox" loop.
void BrevantService::OnScanTimer() {
  bool schedule = false;
  Phase phase;
  {
    // Copy what the decision needs and let go of the lock before acting, since Schedule() and
    // StartScan() take the same lock themselves.
    const kernel::LockGuard guard(lock_);
    phase = phase_;
    schedule = modes_.host_change || modes_.reevaluate;
  }
  // A measurement is still running. FinishScan() ends in Schedule() on both of its paths, so a
  // pending change is taken up there.
  if (phase == Phase::kMeasuring) return;
  // A pending change goes before the scan that was due. Schedule() then starts or places the next
  // scan itself, by the new mode's period.
  if (schedule) {
    Schedule();
  } else if (phase == Phase::kWaiting) {
    // Only a waiting service starts a scan here; a timer that expires in the idle phase has no
    // effect.
    StartScan();
  }
}

// Moves the phase from kStarting to kMeasuring when the sensor accepts the start, to kIdle when
// the mode does not scan, and to kWaiting when the start fails. The caller must not hold lock_.
void BrevantService::StartScan() {
  Status status = spu::kOk;
  bool started = false;
  {
    const kernel::LockGuard guard(lock_);
    phase_ = Phase::kStarting;
    if (Scanning(modes_.current)) {
      // Taken before the sensor is started. This one time stamps the reports, bounds the overlap
      // test, drives the slot clock of mode 4 and is the point from which the next period is
      // counted.
      scan_start_ = SPU_get_current_timestamp();
      ++scans_;
      SPU_LOG(config_.verbose != 0 ? spu::kLogInfo : kLogDetail, "Brevant scan %u start = %llu",
              scans_, Us(scan_start_));
      status = sensor_.StartMeasurement(spad_byte_);
      started = true;
      // Set before the lock is released, so that OnScanTimer() cannot find a started measurement
      // under another phase.
      if (status == spu::kOk) phase_ = Phase::kMeasuring;
    } else {
      phase_ = Phase::kIdle;
    }
  }
  if (started && status != spu::kOk) {
    {
      // Taken after lock_ has been released, so a failed start does not nest the two locks.
      const kernel::LockGuard stats(statistics_lock_);
      ++counters_.bus_failure;
    }
    // Try again a period later, rather than wait for a mode change.
    sensor_.EnableDataReady(false);
    // OnScanTimer() starts a scan only from kWaiting, so without this phase the retry timer would
    // expire with no effect.
    phase_ = Phase::kWaiting;
    scan_timer_.setInterval(Period());
    scan_timer_.start();
  }
  // Runs on every path, also when nothing was started. BuildRatesReport() later copies these
  // bytes, so the rates report shows coexistence as it was when the scan began.
  const spu::proximity::CoexistenceSnapshot snapshot = coexistence_.Snapshot();
  std::memcpy(snapshot_.data(), &snapshot, sizeof(snapshot));
}

// A static function for a plain callback pointer. The cast is unchecked, so self must be the
// BrevantService that was registered.
void BrevantService::OnScanFinished(void* self, bool success, base::Micros finish) {
  static_cast<BrevantService*>(self)->FinishScan(success, finish);
}

// Closes a scan in a fixed order: detection first, then the analytics that read its events, then
// Schedule(), whose automatic mode change depends on the new presence and hold. A failed scan is
// still counted and scheduled, but leaves the detection as it was.
void BrevantService::FinishScan(bool success, base::Micros finish) {
  phase_ = Phase::kFinishing;
  scan_finish_ = finish;
  SPU_LOG(config_.verbose != 0 ? spu::kLogInfo : kLogDetail, "Brevant scan %lu finish = %llu",
          static_cast<unsigned long>(scans_), Us(finish));
  // An overlapped scan is dropped before it is counted or processed, so it yields no report and no
  // analytics. Schedule() must still run, or no next scan would be placed.
  if (coexistence_.session_on() && coexistence_.Overlapped(scan_start_, scan_finish_)) {
    SPU_INFO("Current scan @(%llu) overlapped with Halvex, discarding!", Us(scan_start_));
    Schedule();
    return;
  }
  coexistence_.CountScan();
  if (success) ProcessScan();
  SendAnalytics();
  Schedule();
}

float BrevantService::DistanceOffset() const { return distance_offset_; }

// Gathers everything the detection needs for one scan in one value. ProcessScan() calls it under
// lock_, after it has refreshed clients_state_, which the last field reads.
ScanSettings BrevantService::SettingsForScan() const {
  const uint8_t given = sensor_.memory().threshold_base() + sensor_.memory().threshold_step();
  // A derived threshold of 0 means that there is none; the base plus the step from the sensor's
  // memory then stands in.
  const float reference = derived_.threshold != 0 ? derived_.threshold : given;
  // The host mode and the current mode can differ: with host mode 0 or 1 and a state subscriber,
  // Schedule() runs mode 7. The pocket rule for clients needs a subscriber and the full
  // measurement, hence the test of ece_.
  return {.scale = sensor_.scale(),
          .pulse_setting = sensor_.pulse_setting(),
          .threshold_code = sensor_.threshold_code(),
          .reference_threshold = reference,
          .threshold_compensation = config_.threshold_compensation != 0,
          .options = config_.report_options,
          .gain_factor = gain_factor_,
          .distance_offset = DistanceOffset(),
          .host_mode = modes_.host,
          .mode = modes_.current,
          .slot_follow_up = modes_.current == 4 && slot_marker_ == 1,
          .ece = ece_,
          .freeze = freeze_,
          .tracking = config_.baseline_tracking != 0,
          .forced_report = modes_.forced_report,
          .client_pocket = clients_state_ != 0 && !ece_};
}

void BrevantService::ProcessScan() {
  // Held through the detection and both kinds of events, so that a mode or configuration change
  // made under the lock cannot fall between them.
  const kernel::LockGuard guard(lock_);
  clients_state_ = clients_.StateSubscribers();
  const SensorResult& result = sensor_.result();
  const ScanCounts counts{.counter = result.counter,
                          .repetitions = result.repetitions,
                          .spads = result.effective_spads};
  // When the detection gives no result, no event goes out and the sequence number stays, so the
  // host sees no gap.
  if (!detection_.Process(counts, SettingsForScan(), scan_start_)) return;
  SendEvents();
  NotifyClients();
  // Advanced after both calls, so the input reports and the client event of one scan carry the
  // same number.
  ++sequence_;
}

// Packs the status field in one of two layouts. The second one clears the calibration bits as it
// reads them, so call this once for each group of reports.
uint32_t BrevantService::StatusWord() {
  if (config_.status_content == 1) {
    // SendEvents() arrives here with lock_ held, so the order is lock_ first, then
    // statistics_lock_. Code that nests them the other way round could deadlock.
    const kernel::LockGuard stats(statistics_lock_);
    // Only the low byte of each counter fits, so it wraps: a count of 257 reads as 1.
    return uint32_t{static_cast<uint8_t>(counters_.bad_condition)} |
           uint32_t{static_cast<uint8_t>(counters_.bus_failure)} << 8 |
           uint32_t{static_cast<uint8_t>(counters_.trim_failure)} << 16 |
           uint32_t{static_cast<uint8_t>(counters_.threshold_failure)} << 24;
  }
  const BrevantConfiguration& c = config_;
  // One bit for each setting that is nonzero. With just threshold calibration and oscillator trim
  // on, bits 1 and 5 give 0x22.
  const uint8_t set = static_cast<uint8_t>(
      (c.baseline_control != 0) << 0 | (c.threshold_calibration != 0) << 1 |
      (c.threshold_compensation != 0) << 2 | (c.report_options != 0) << 3 |
      (c.ece_allowed != 0) << 4 | (c.oscillator_trim != 0) << 5 | ((c.gain_word & 0xFF) != 0) << 6);
  // Example: mode 3, sensor status 0, settings 0x22 and calibration event 1 give 0x01220003.
  const uint32_t word = uint32_t{modes_.current} | uint32_t{sensor_.result().status} << 8 |
                        uint32_t{set} << 16 | uint32_t{calibration_events_} << 24;
  // Cleared so that a calibration shows in the status word of one scan and not in the later ones.
  calibration_events_ = 0;
  return word;
}

/// Under the service lock, after the detection: the input reports that the event mask selects.
void BrevantService::SendEvents() {
  namespace mask = spu::proximity::event_mask;
  // Built once and copied into each report. A second StatusWord() call would find the calibration
  // bits already cleared. The id of 0 is replaced in the send lambda.
  const EventHeader header{.id = 0,
                           .sequence = sequence_,
                           .reserved = {},
                           .status = StatusWord(),
                           .scan_start = scan_start_.count()};
  // Each report is a named local of its own block, so that the reports share their stack.
  const auto send = [&](auto& report, uint8_t id) {
    report.header = header;
    report.header.id = id;
    SPU_service_dispatch_event(descriptor(), 0, scan_start_, base::BytesOf(report));
  };
  // Runs before the mask is tested, so the kept state stays current even while the state report is
  // masked out.
  const bool changed = UpdateReportedState();
  if (mask::kState.in(config_.event_mask) &&
      (changed || config_.every_scan != 0 || modes_.forced_report)) {
    auto report = BuildStateReport();
    send(report, event::kState);
    SPU_INFO("Detection state change = 0x%X", reported_state_);
    // Cleared only once the report has gone out; while the mask holds it back, the request stays.
    modes_.forced_report = false;
  }
  // After the first scan of a 100 ms slot in mode 4, report 0x55 holds back the others.
  if (config_.slot_suppression != 0 && modes_.current == 4 && slot_marker_ == 1) return;
  if (mask::kRates.in(config_.event_mask)) {
    auto report = BuildRatesReport();
    send(report, event::kRates);
  }
  if (mask::kDetection.in(config_.event_mask)) {
    auto report = BuildDetectionReport();
    send(report, event::kDetection);
  }
  if (mask::kPileup.in(config_.event_mask)) {
    auto report = BuildPileupReport();
    send(report, event::kPileup);
  }
  if (mask::kSpadSelection.in(config_.event_mask)) {
    auto report = BuildSelectionReport();
    send(report, event::kSpadSelection);
  }
}

/// The state that the reports give: the detection's, held in mode 5, or the host's override.
bool BrevantService::UpdateReportedState() {
  namespace override_word = spu::proximity::state_override;
  // Outside mode 5, presence reports the class of the mode, for example 1 in mode 3 and 16 in mode
  // 7, and no presence reports 0. Mode 5 repeats the last state, so it causes no change by itself.
  uint16_t state = modes_.current == 5 ? reported_state_
                                       : (detection_.presence() ? modes_.mode_class : uint16_t{0});
  // The override comes last and therefore also replaces the state held in mode 5.
  if (override_word::kOn.in(config_.state_override) != 0)
    state = override_word::kState.as<uint16_t>(config_.state_override);
  const bool changed = state != reported_state_;
  reported_state_ = state;
  return changed;
}

spu::proximity::StateReport BrevantService::BuildStateReport() const {
  const PresenceDetection::Record& r = detection_.record();
  spu::proximity::StateReport report{};
  report.state = reported_state_;
  report.distance = static_cast<int16_t>(r.estimate);
  report.first_rate = detection_.rates().v[2];
  report.baseline = r.baseline;
  report.estimate = r.estimate;
  report.candidate_mean = r.first.mean;
  report.minimum = r.minimum;
  report.flags = r.flags;
  report.mode = modes_.current;
  return report;
}

spu::proximity::RatesReport BrevantService::BuildRatesReport() const {
  const PresenceDetection::Record& r = detection_.record();
  const Rates& rates = detection_.rates();
  spu::proximity::RatesReport report{};
  report.distance = spu::proximity::report_option::kEstimateAsDistance.in(config_.report_options)
                        ? r.estimate
                        : r.distance;
  report.raw_distance = rates.raw_distance + DistanceOffset();
  for (size_t i = 0; i < 4; ++i) report.v[i] = rates.v[i];
  report.total = rates.total;
  const SensorResult& result = sensor_.result();
  // The two bytes go out swapped, element 1 first.
  report.spad_bytes = {result.spad_bytes[1], result.spad_bytes[0]};
  report.spad_selection = spad_byte_;
  report.threshold_code = sensor_.threshold_code();
  report.repetitions = result.repetitions;
  report.weight = static_cast<uint16_t>(rates.weight);
  // Sent as whole hundredths: a multiplier of 1.25 becomes 125, and further digits are cut off.
  report.oscillator = static_cast<uint16_t>(sensor_.memory().multiplier(sensor_.index()) * 100);
  const auto& c = result.counter;
  // Interleaves the two halves of the counter array, so that 0 and 3, 1 and 4, 2 and 5 stand side
  // by side.
  report.counters = {{c[0], c[3], c[1], c[4], c[2], c[5]}};
  report.pulse_code = sensor_.pulse_code();
  report.trim_code = sensor_.trim_code();
  report.ambient = base::SaturateCast<uint8_t>(rates.ambient);
  report.corrected_signal = rates.correction.signal;
  report.third_rate = 1000 * rates.third;
  report.missed = rates.correction.missed;
  std::memcpy(report.coexistence.data(), snapshot_.data(), snapshot_.size());
  report.subscribers = static_cast<uint8_t>(clients_state_);
  return report;
}

spu::proximity::DetectionReport BrevantService::BuildDetectionReport() const {
  const PresenceDetection::Record& r = detection_.record();
  spu::proximity::DetectionReport report{};
  report.noise = r.noise;
  report.baseline = r.baseline;
  report.baseline_noise = r.baseline_noise;
  // Four times the summed noise: 2 and 0.5 give 10.
  report.threshold = 4 * (r.noise + r.baseline_noise);
  report.value = r.value;
  report.presence_threshold = r.presence_threshold;
  report.estimate = r.estimate;
  report.near_limit = r.near_limit;
  report.far_limit = r.far_limit;
  report.spads = r.spads;
  report.restart_counter = r.restart_counter;
  // The fields are filled by position, so the order here must follow the declaration of
  // CandidateFields.
  auto candidate = [](const Candidate& from) {
    return spu::proximity::CandidateFields{from.mean, from.noise, from.weighted_sum, from.weights,
                                           from.count};
  };
  report.first = candidate(r.first);
  report.second = candidate(r.second);
  report.missed = r.correction.missed;
  report.countdown = r.countdown;
  report.window = r.window;
  report.flags = r.flags;
  report.corrected_rate = r.correction.rate;
  report.minimum = r.minimum;
  report.pocket = r.client_pocket ? 1.0f : 0.0f;
  report.detection_reference = r.detection_reference;
  report.pulse_width = detection_.pileup().pulse_width();
  report.gain = r.gain;
  return report;
}

spu::proximity::PileupReport BrevantService::BuildPileupReport() const {
  const Rates& rates = detection_.rates();
  spu::proximity::PileupReport report{};
  // The share that was not missed. Dividing by it scales a rate up: with 0.2 missed, a rate of 40
  // becomes 40 / 0.8 = 50. The missed share must stay below 1 for a finite result.
  const float kept = 1 - rates.correction.missed;
  report.v = {{rates.v[0], rates.v[1]}};
  report.total_per_spad = rates.total_per_spad;
  report.corrected_signal = rates.correction.signal;
  report.corrected_second = rates.second_signal / kept;
  report.corrected_total = rates.total_per_spad / kept;
  report.missed = rates.correction.missed;
  report.corrected_rate = rates.correction.rate;
  report.spad_byte = sensor_.result().spad_bytes[1];
  return report;
}

spu::proximity::SelectionReport BrevantService::BuildSelectionReport() const {
  spu::proximity::SelectionReport report{};
  report.one = 1;
  // The byte that measurements are started with. The fields below come from the adaptive
  // selection, whichever SPAD mode is configured.
  report.mask = spad_byte_;
  report.step = adaptive_.step();
  report.recompute = adaptive_.recompute();
  report.upper = AdaptiveSpadSelection::kUpper;
  report.lower = adaptive_.lower();
  report.expected = adaptive_.expected();
  report.factor = adaptive_.factor();
  report.unchanged = adaptive_.unchanged();
  return report;
}

/// The state event of the subscribed services, when their pocket rule ran.
void BrevantService::NotifyClients() {
  if (!detection_.client_state_fresh()) return;
  const base::Micros start = SPU_get_current_timestamp();
  spu::proximity::StateEvent event{};
  event.report = spu::proximity::StateEvent::kReport;
  event.sequence = sequence_;
  event.time = scan_start_.count();
  uint16_t state = detection_.record().client_pocket ? spu::proximity::StateEvent::kCovered : 0;
  // A nonzero low byte turns the override on and the high byte is the state: 0x0201 gives state 2,
  // whatever the pocket rule found.
  if ((config_.state_override & 0xFF) != 0) state = config_.state_override >> 8;
  event.state = state;
  if (clients_.SendState(event, state)) {
    SPU_INFO("Prox state event dispatched to VUZ clients, took %llu us",
             Us(SPU_get_current_timestamp() - start));
  }
}

/// The last 0xA0 before standby: state 0 and nothing near, whatever the event mask.
void BrevantService::SendLastState(uint8_t mode_left) {
  // Apart from the fixed state and distance, the report repeats the last detection, since no new
  // scan is made for it.
  const PresenceDetection::Record& r = detection_.record();
  spu::proximity::StateReport report{};
  report.header = {.id = event::kState,
                   .sequence = sequence_,
                   .reserved = {},
                   .status = StatusWord(),
                   .scan_start = scan_start_.count()};
  report.state = 0;
  report.distance = 300;
  report.first_rate = detection_.rates().v[2];
  report.baseline = r.baseline;
  report.estimate = r.estimate;
  report.candidate_mean = r.first.mean;
  report.minimum = r.minimum;
  report.flags = r.flags;
  report.mode = mode_left;
  ++sequence_;
  // Later scans compare against this, so presence after standby counts as a change and is reported
  // again.
  reported_state_ = 0;
  SPU_service_dispatch_event(descriptor(), 0, scan_start_, base::BytesOf(report));
}

void BrevantService::SendAnalytics() {
  const DetectionEvents events = detection_.TakeEvents();
  if (events.restart_blocked) statistics_.Increment(analytics_key::kRestartBlocked);
  if (events.expired_near) statistics_.Increment(analytics_key::kExpiredNear);
  if (events.expired_far) statistics_.Increment(analytics_key::kExpiredFar);
  // Cleared before counting, so one restart by the host gives one increment.
  if (host_restart_counted_) {
    host_restart_counted_ = false;
    statistics_.Increment(analytics_key::kHostRestart);
  }
  // Keys 28, 30, 29, 31 in that order.
  for (const size_t i : {size_t{0}, size_t{2}, size_t{1}, size_t{3}}) {
    if (events.samples[i].due)
      statistics_.Distribution(analytics_key::kFirstSamples + static_cast<uint32_t>(i),
                               events.samples[i].value);
  }
  if (events.pocket_signal.due)
    statistics_.Distribution(analytics_key::kPocketSignal, events.pocket_signal.value);
  const float reference = base::Load<CalibrationBlock>(calibration_)->third_rate_reference;
  // Also keeps the division below from dividing by zero.
  if (reference != 0) {
    // The deviation from the reference in percent: a third rate of 0.55 against a reference of 500
    // gives 100 * 550 / 500 - 100 = 10.
    statistics_.Distribution(analytics_key::kThirdRate,
                             100 * (1000 * detection_.rates().third) / reference - 100);
  }
}

}  // namespace proximity
