/*
 * Turns accelerometer samples into activity records, one window at a time. Demand arms the intake,
 * samples pass in batches through the preprocessing window, and from the 256th 50 Hz sample on
 * every 128th starts ProcessWindow. That runs cadence, context, motion level and classification in
 * a fixed order, because several stages read what the previous window left behind, and then merges
 * the outputs of the motion-level machine and the two activity machines into one record. Host
 * commands and baseband reports change state that later windows read.
 */
#include "zizov/motion/classifier/TZMotionClassifierPellum2.h"

#include <cmath>
#include <cstring>

#include "base/wire.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {
namespace {

constexpr size_t kBatch = 32;
constexpr uint32_t kShortestInterval = 8'332, kLongestInterval = 12'500;  ///< µs, exclusive low.
constexpr uint32_t kIntervals = 16;
// Applies to the average of sixteen gaps and is tighter than the bound for a single gap: sixteen
// gaps of 8,333 µs are all accepted, yet their average is refused.
constexpr uint32_t kSupportedLow = 8'334;  ///< µs; the window needs [8,334, 12,500).
constexpr size_t kBuffered = 256, kWindowSamples = 128;
constexpr float kLevelMean = 0.005f, kStaticVariance = 0.00459375f;
constexpr uint64_t kSecond = 1'000'000;
constexpr uint64_t kRecentSpeed = 1'500'000;
constexpr float kSpeedOver = 5;  ///< m/s: a baseband speed that moves the motion level.
constexpr float kCyclingLow = 2.5f, kCyclingHigh = 7;
constexpr float kDriveEnd = -0.008f;
// Fixed point with 24 fraction bits: 83,886,080 counts are 5 m/s, and an int32 reaches just under
// 128 m/s.
constexpr float kGpsUnit = 1.0f / (1 << 24);  ///< m/s per count.
constexpr uint32_t kWindowLimit = 20, kEpochLimit = 117;

bool Has(uint32_t code, uint32_t bits) { return (code & bits) != 0; }
// Strict, so a time exactly `span` ago still counts as recent, as does a time ahead of `now`.
bool After(uint64_t now, uint64_t time, uint64_t span) { return now > time + span; }

}  // namespace

// The three class indexes are looked up in model_, so model_ must stay declared ahead of them in
// the class.
TZMotionClassifierPellum2::TZMotionClassifierPellum2(TZClassifierWindow& window,
                                                     const TZClassModelData& model)
    : window_(window),
      model_(model),
      semi_stationary_(model_.indexOf(class_code::kSemiStationary)),
      driving_arm_(model_.indexOf(class_code::kDrivingArm)),
      driving_stowed_(model_.indexOf(class_code::kDrivingStowed)) {}

void TZMotionClassifierPellum2::start(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  first_.start(kWindowLimit, kEpochLimit);
  second_.start(kWindowLimit, kEpochLimit);
  level_.start();
  window_.start();
  // Only subscribed here; OnDemand arms it once an output has a listener.
  accelerometer_.subscribeOn<&TZMotionClassifierPellum2::OnAccelerometer>(loop, this);
  baseband_speed_.subscribeOn<&TZMotionClassifierPellum2::OnBasebandSpeed>(loop, this);
  baseband_speed_.listen();
  classifier_input_.subscribeOn<&TZMotionClassifierPellum2::OnClassifierInput>(loop, this);
  activity_demand_.watchOn<&TZMotionClassifierPellum2::OnDemand>(loop, this);
  steps_demand_.watchOn<&TZMotionClassifierPellum2::OnDemand>(loop, this);
  summary_demand_.watchOn<&TZMotionClassifierPellum2::OnDemand>(loop, this);
}

void TZMotionClassifierPellum2::OnDemand() {
  const bool demanded =
      activity_demand_.demandCount() + steps_demand_.demandCount() + summary_demand_.demandCount() >
      0;
  // Acts only when the total passes between zero and non-zero, so a further listener does not move
  // the cursor of a running intake.
  if (demanded == demanded_) return;
  demanded_ = demanded;
  if (demanded) {
    // Starts at the newest sample, which skips whatever the ring gathered while nobody listened.
    accelerometer_.cursor = service_->accelerometerRing().newest(EventId::kAccelerometer);
    accelerometer_.arm();
  } else {
    accelerometer_.disarm();
  }
}

void TZMotionClassifierPellum2::OnBasebandSpeed() {
  const std::array<std::byte, 5> packet = baseband_speed_.latest();
  speed_source_ = static_cast<uint8_t>(packet[1]);
  speed_source_time_ = SPU_get_current_timestamp().count();
}

// Intake.

void TZMotionClassifierPellum2::OnAccelerometer() {
  TZSampleRing<AccelerometerSample, 128>& ring = service_->accelerometerRing();
  const uint64_t newest = ring.newest(EventId::kAccelerometer);
  // The ring holds 128 samples, so a reader further behind resumes 128 before the newest and loses
  // the ones in between.
  if (newest - accelerometer_.cursor > 128) accelerometer_.cursor = newest - 128;
  // Only whole batches are taken and the rest waits: cursor 100 and newest 170 give two batches,
  // an end of 164 and six samples left for later.
  const uint64_t batches = (newest - accelerometer_.cursor) / kBatch;
  if (batches == 0) return;
  const uint64_t end = accelerometer_.cursor + batches * kBatch;
  uint64_t cursor = accelerometer_.cursor;
  size_t taken = 0;
  std::array<AccelerometerSample, 128> batch;
  ring.read(EventId::kAccelerometer, cursor, [&](const AccelerometerSample& s) {
    // The limit keeps out samples past `end`. It is worked out from the member cursor, which may
    // therefore move on only after the read.
    if (taken < end - accelerometer_.cursor) batch[taken++] = s;
  });
  accelerometer_.cursor = end;
  for (size_t i = 0; i < taken; ++i) intake(batch[i]);
}

void TZMotionClassifierPellum2::intake(const AccelerometerSample& sample) {
  MeasureInterval(sample.timestamp);
  newest_time_ = sample.timestamp;
  const uint64_t before = window_.count50();
  window_.add(sample);
  const uint64_t count = window_.count50();
  // A 100 Hz sample need not complete a 50 Hz one, and without the first test an unchanged count
  // would start its window again. Windows fall at counts 256, 384, 512 and so on.
  if (count != before && count >= kBuffered && count % kWindowSamples == 0) ProcessWindow();
}

void TZMotionClassifierPellum2::MeasureInterval(uint64_t timestamp) {
  const uint64_t d = timestamp - previous_time_;
  previous_time_ = timestamp;
  // Gaps out of range, such as one across a pause in the intake, are dropped without disturbing
  // the sum gathered so far.
  if (d <= kShortestInterval || d > kLongestInterval) return;
  interval_sum_ += static_cast<uint32_t>(d);
  if (++interval_count_ < kIntervals) return;
  interval_ = interval_sum_ / kIntervals;
  interval_sum_ = interval_count_ = 0;
}

// Windows.

void TZMotionClassifierPellum2::ProcessWindow() {
  const uint64_t now = newest_time_;
  // interval_ is 0 until sixteen gaps have been accepted, so windows before that are refused here
  // too. A refused window publishes no records and leaves last_window_time_ as it was.
  if (interval_ < kSupportedLow || interval_ >= kLongestInterval) {
    TZ_LOG(1, "Unsupported sample rate");
    return;
  }
  window_.compute(interval_);
  RunCadence();
  const TZWindowFacts& f = window_.facts();
  (void)period_.feed(static_cast<float>(f.steps), f.cadence_hz, f.vertical_hz);
  Publish(EventId::kOnBodyModel, window_.facts());
  TZ_LOG(1, "Motion classification at 128 samples at 50hz");
  // Must run before Classify: the context wants the step total, the step time and the first
  // machine's code as the previous window left them.
  UpdateContext(now);
  const bool speed_over =
      gps_.time != 0 && !After(now, gps_.time, kRecentSpeed) && gps_.mps > kSpeedOver;
  level_.step(window_, speed_over, forced_motion_);
  (void)Classify(now);
  // Follows Classify, because it takes the second machine's vehicle state after this window's
  // events.
  level_.trackTilt(window_, second_.vehicle(), now);
  PublishWindow(now);
  last_window_time_ = now;
}

uint32_t TZMotionClassifierPellum2::Classify(uint64_t now) {
  const TZWindowFacts& f = window_.facts();
  steps_ += f.steps;
  if (f.steps > 0) {
    if (first_step_time_ == 0) first_step_time_ = now;
    step_time_ = now;
  }
  // Small means on axes 0 and 2 and little variance on axis 1 make the window static without
  // asking the model, and the code then stays 2. Without a valid alignment the model decides.
  const bool is_static = f.aligned && std::abs(f.recent_mean[0]) < kLevelMean &&
                         std::abs(f.recent_mean[2]) < kLevelMean &&
                         f.recent_variance[1] < kStaticVariance;
  uint32_t code = 2;
  if (is_static) {
    model_.resetPosterior();
  } else {
    code = model_.classify(f.features, now);
  }
  // The accumulators read the output kind that the machines' actions left in the previous
  // window's input, so the window's own input is handed over only after them.
  if (!context_.accumulatorsRest()) Accumulate(is_static);
  const TZActivityInput input = InputOf(now);
  first_.setInput(input);
  second_.setInput(input);
  const uint8_t event = is_static ? 4 : EventOfCode(code, now);
  first_.countWindow();
  second_.countWindow();
  first_.post(event);
  second_.post(event);
  PostVehicleEvents(now);
  // Set after InputOf has run, so the machines see the last on-foot window before this one.
  if (Has(code, class_code::kOnFoot) || code == 0x20) on_foot_time_ = now;
  return code;
}

// The first match wins, so the order matters. 0x50080 gives 10 only because it is tested ahead of
// kVehicleWide, with which it shares bit 0x80. 0x20080 gives 6 at a recent GPS speed of 4 m/s and
// 5 without one; 0x71000 gives 5 either way, and 0xC matches nothing and gives 1.
uint8_t TZMotionClassifierPellum2::EventOfCode(uint32_t code, uint64_t now) const {
  const bool speed_known = gps_.time != 0 && !After(now, gps_.time, kRecentSpeed);
  const bool cycling_speed = speed_known && gps_.mps >= kCyclingLow && gps_.mps <= kCyclingHigh;
  if ((code == 0x30000 || Has(code, class_code::kStaticLike)) && cycling_speed) return 6;
  if (code == 0x20 || code == 0x50080 || code == 0x30000) return 10;
  if (Has(code, 0x10)) return 2;
  if (Has(code, 0x40)) return 3;
  if (Has(code, class_code::kVehicleWide)) return 5;
  if (Has(code, class_code::kStatic)) return 4;
  return 1;
}

void TZMotionClassifierPellum2::Accumulate(bool is_static) {
  // All three classes are needed: if the model lacks one, each absent class is logged and neither
  // machine accumulates anything.
  if (!semi_stationary_ || !driving_arm_ || !driving_stowed_) {
    if (!semi_stationary_) {
      TZ_LOG(0, "[%s:%d] %s: %s", "Pellum/TZMotionClassifierPellum2", 636, "indexOfSS >= 0",
             "No motion features exist for kTypeSemiStationary.");
    }
    if (!driving_arm_) {
      TZ_LOG(0, "[%s:%d] %s: %s", "Pellum/TZMotionClassifierPellum2", 637, "indexOfDA >= 0",
             "No motion features exist for kTypeDrivingArm.");
    }
    if (!driving_stowed_) {
      TZ_LOG(0, "[%s:%d] %s: %s", "Pellum/TZMotionClassifierPellum2", 638, "indexOfDS >= 0",
             "No motion features exist for kTypeDrivingStowed.");
    }
    return;
  }
  float added[3];
  // A still window with no vehicle in either machine does not ask the model. It appends the newest
  // row negated, so (1, 2, 3) is followed by (-1, -2, -3) and then (1, 2, 3) again, and still
  // windows cancel in pairs. Kind 2 or an empty ring adds zeros.
  if (is_static && !first_.vehicle() && !second_.vehicle()) {
    const bool kind2 = second_.input().kind == 2;
    for (int i = 0; i < 3; ++i) {
      added[i] = kind2 || likelihoods_.empty() ? 0 : -likelihoods_[likelihoods_.size() - 1][i];
    }
  } else {
    const TZClassScores l = model_.likelihoods(window_.facts().features);
    added[0] = l[*semi_stationary_];
    added[1] = l[*driving_arm_];
    added[2] = l[*driving_stowed_];
  }
  std::optional<std::array<float, 3>> leaving;
  // Copied before the push, which overwrites the oldest row of a full ring. The ring holds 24
  // rows, so the 25th window is the first to hand the machines a leaving row; until then they get
  // null.
  if (likelihoods_.size() == likelihoods_.capacity()) leaving = likelihoods_[0];
  likelihoods_.PushOverwriting({added[0], added[1], added[2]});
  first_.accumulate(added, leaving ? leaving->data() : nullptr);
  second_.accumulate(added, leaving ? leaving->data() : nullptr);
}

void TZMotionClassifierPellum2::PostVehicleEvents(uint64_t now) {
  const TZActivityInput& in = second_.input();
  // The context events go to the second machine alone: Bluetooth as 8 or 9 in every window, then
  // at most one event from the chain below, where recent speed goes ahead of recent steps.
  second_.post(in.flags[0] ? 8 : 9);
  if (in.flags[1]) {
    second_.post(7);
  } else if (in.flags[2]) {
    second_.post(11);
  } else if (in.flags[3] && vehicle_hint_ != 0 &&
             After(now, static_cast<uint64_t>(in.on_foot_time * 1e6), 45 * kSecond) &&
             After(now, in.speed_time, 30 * kSecond) && After(now, in.gps_time, 10 * kSecond)) {
    second_.post(12);
  }
  for (TZActivityStateMachine* m : {&first_, &second_}) {
    // Weighs the two driving sums against twice the semi-stationary one, per window: sums 0 to 2
    // of 10, 9 and 9 give -2 / kSumWindows.
    const float h = (m->sum(2) + m->sum(1) - 2 * m->sum(0)) / TZActivityStateMachine::kSumWindows;
    if (h < kDriveEnd) m->post(13);
  }
  kind2_windows_ = second_.input().kind == 2 ? kind2_windows_ + 1 : 0;
}

void TZMotionClassifierPellum2::UpdateContext(uint64_t now) {
  context_.update(now, {.first_code = first_.output().code,
                        .speed_source = speed_source_,
                        .speed_source_time = speed_source_time_,
                        .step_time = step_time_,
                        .steps = steps_});
}

TZActivityInput TZMotionClassifierPellum2::InputOf(uint64_t now) const {
  TZActivityInput in;
  in.step_delta = static_cast<float>(window_.facts().steps);
  in.step_time = step_time_;
  in.now = now;
  in.speed_time = speed_source_time_;
  in.gps_time = gps_.time;
  in.flags = context_.machineFlags();
  // Scaled in double, since a float cannot hold large microsecond counts exactly; 45,000,000 µs
  // become 45 s.
  in.on_foot_time = static_cast<float>(static_cast<double>(on_foot_time_) * 1e-6);
  // Still the code of the previous window's record, because PublishWindow replaces it only after
  // Classify.
  in.previous_code = previous_code_;
  return in;
}

void TZMotionClassifierPellum2::RunCadence() {
  const TZWindowFacts& f = window_.facts();
  for (size_t i = 0; i < f.cadence_count; ++i) cadence_.post(f.cadence[i]);
}

// Output.

ActivityRecord TZMotionClassifierPellum2::BuildRecord() const {
  const TZMachineOutput level = level_.output(newest_time_);
  const TZMachineOutput first = first_.output(), second = second_.output();
  // The level output is the base. Level codes 1 and 2 keep it and mark a vehicle as 0x100 or
  // 0x200, the second machine's in code and the first's in other_code. Any other non-zero level
  // yields to the second machine, unless that one's code has a kStatic bit.
  TZMachineOutput selected = level;
  if (level.code == 1 || level.code == 2) {
    const uint32_t vehicle_code = level.code == 1 ? 0x100 : 0x200;
    if (second.vehicle) {
      selected.code = vehicle_code;
      selected.kind = second.kind;
    }
    if (first.vehicle) {
      selected.other_code = vehicle_code;
      selected.other_kind = first.kind;
    }
  } else if (!Has(second.code, class_code::kStatic) && level.code != 0) {
    selected = second;
  }
  // Filled in after the choice, because `selected = second` replaces the whole record, including
  // the level's tilt, grade and timestamp.
  selected.vehicle = second.vehicle;
  selected.first_vehicle = first.vehicle;
  selected.context = context_.flags();
  selected.flags = period_.locked() ? kPeriodLocked : 0;
  selected.steady_tilt = level.steady_tilt;
  selected.grade = level.grade;
  selected.timestamp = level.timestamp;
  selected.vehicle_sub_kind = second.vehicle_sub_kind;
  selected.sums[0] = second.sums[0];
  selected.sums[1] = second.sums[1];
  if (override_enabled_) selected.override_value = override_value_;

  ActivityRecord record{};
  record.time = newest_time_;
  static_assert(sizeof(TZMachineOutput) + 8 + 40 == sizeof(ActivityRecord));
  // The output goes right after the 8-byte time, and the assert holds the record to 8 + 104 + 40 =
  // 152 bytes. A simulated output replaces the real one whole, so its code also reaches the motion
  // state and the next window's previous_code.
  std::memcpy(reinterpret_cast<std::byte*>(&record) + 8,
              simulated_ ? &simulated_output_ : &selected, sizeof(TZMachineOutput));
  return record;
}

void TZMotionClassifierPellum2::PublishWindow(uint64_t now) {
  const ActivityRecord record = BuildRecord();
  // The 144 bytes are the 152-byte record without its leading time. A simulation publishes in
  // every window, changed or not.
  if (simulated_ || !published_ || std::memcmp(&record.code, &last_record_.code, 144) != 0) {
    Publish(EventId::kRawActivity, record);
    last_record_ = record;
    published_ = true;
  }
  // Length of the current run of equal codes: A, A, B counts 1, 2, 1. It needs previous_code_
  // before the next line replaces it.
  code_windows_ = record.code == previous_code_ ? code_windows_ + 1 : 1;
  previous_code_ = record.code;
  MotionStateRecord state{};
  state.kind = record.kind;
  state.code = record.code;
  state.moving = record.moving;
  state.steady_tilt = level_.steadyTilt();
  state.vehicle = record.vehicle;
  state.count = code_windows_;
  state.timestamp = now;
  Publish(EventId::kMotionState, state);
  // A window of 128 samples at 50 Hz lasts 2.56 s, so 5 steps make a rate of about 1.95 per
  // second.
  TZStepSummary summary{.time = now,
                        .count = steps_,
                        .rate = window_.facts().steps / 2.56f,
                        .start_time = first_step_time_,
                        .end_time = step_time_,
                        .interval_count = static_cast<uint32_t>(window_.facts().steps)};
  Publish(EventId::kStepSummary, summary);
  Publish(EventId::kMotionStateCode, cadence_.code());
}

// Commands.

void TZMotionClassifierPellum2::command(spu::Bytes c) {
  const auto u8 = [&](size_t at) { return static_cast<uint8_t>(c[at]); };
  switch (u8(0)) {
    case 4:
      TZ_LOG(1, "BatteryStatus connected=%d", u8(1));
      break;
    case 5: {
      const int32_t speed = *base::Load<base::Le<int32_t>>(c, 4);
      const int32_t uncertainty = *base::Load<base::Le<int32_t>>(c, 8);
      const float mps = speed * kGpsUnit, spread = uncertainty * kGpsUnit;
      TZ_LOG(1, "GpsSpeed speed_mps=%f uncertainty=%f", mps, spread);
      const uint64_t now = SPU_get_current_timestamp().count();
      // Kind 4 is taken as it comes, but only within 1.5 s of the last processed window.
      if (u8(1) == 4 && last_window_time_ != 0 && !After(now, last_window_time_, kRecentSpeed)) {
        gps_ = {mps, now};
      } else if (u8(1) == 2) {
        const float age = *base::Load<base::Le<float>>(c, 20);
        // Kind 2 is lowered by its uncertainty and dated back by its age: 1.5 s takes off
        // 1,500,000 µs. fmax turns a negative or NaN age into 0, and the min below stops at time
        // 0, which stands for no speed.
        const double age_us = std::fmax(0.0, static_cast<double>(age) * 1e6);
        gps_ = {mps - spread, now - std::min<uint64_t>(now, static_cast<uint64_t>(age_us))};
      }
      break;
    }
    case 6:
      feature_option_ = u8(4);
      consume_speed_ = u8(45) != 0;
      cadence_.apply(window_.setActivityType(feature_option_, consume_speed_));
      break;
    case 9:
      TZ_LOG(1, "Bluetooth connected=%d disconnected=%d", u8(1), u8(2));
      // Byte 1 alone decides, and the flag outlives the context's rebuild in each window until the
      // next such command.
      context_.setBluetooth(u8(1) != 0);
      break;
    case 15:
      session_override_ = *base::Load<base::Le<int32_t>>(c, 1);
      window_.setSessionOverride(session_override_);
      TZ_LOG(1, "ActivitySessionOverride,%d", session_override_);
      break;
    case 16:
      step_length_value_ = *base::Load<base::Le<float>>(c, 4);
      // Rounded to whole centimetres: 0.75 becomes 75.
      step_length_ = static_cast<int32_t>(std::lround(step_length_value_ * 100));
      step_length_time_ = *base::Load<base::Le<uint64_t>>(c, 40);
      break;
    case 19:
      TZ_LOG(1, "SimulateMotionState simEnabled=%d simValue=%02x", u8(1),
             base::Load<base::Le<uint32_t>>(c, 2)->get());
      simulated_output_ = {};
      // Stored even when byte 1 switches the simulation off; simulated_ alone decides whether
      // BuildRecord uses it.
      simulated_output_.code = *base::Load<base::Le<uint32_t>>(c, 2);
      simulated_output_.kind = 2;
      simulated_ = u8(1) != 0;
      break;
    case 25:
      forced_motion_ = flag_b_ = u8(1) != 0;
      break;
    case 34:
      override_enabled_ = u8(1) != 0;
      override_value_ = static_cast<uint16_t>(u8(2));
      break;
    case 36:
      classifier_input_.set(u8(1) != 0);
      break;
    default:
      break;
  }
}

}  // namespace tz
