/*
 * Decides which compass calibration is published by running offers, seeds, resets and disturbance
 * reports through a guarded transition table. Guards judge an offer against the history's
 * selection, the sampler's stored field and the last published quality; actions publish, feed the
 * history or restart. Two notions of "current" coexist: the history's selection, used for
 * residuals, and the last published record, whose quality sets the bar for some replacements. When
 * the history moves its selection, a second event publishes it. Accepting loosens the sampler's
 * selection, while restarts and vehicle starts tighten it.
 */
#include "zizov/motion/Shared/Motion/compass/TZCompassCalibrationMachine.h"

#include <cmath>

#include "zizov/motion/Shared/Motion/compass/TZCompassRecord.h"

namespace tz {
namespace {

constexpr uint64_t kOneHour = 3'600'000'000;
constexpr uint64_t kLongSinceRestart = 90'000'000, kPoorSinceRestart = 20'000'000;
constexpr uint64_t kSinceAcceptance = 30'000'000;
constexpr uint64_t kHoldOff = 5'000'000;
constexpr float kFits = 0.2f;  ///< The largest residual of a calibration that still fits.
constexpr float kBetter = 0.95f, kLeastFit = 0.52f, kLargestRadiusError = 0.2f;
constexpr float kPoor = 0.05f;
constexpr float kDirectionAgreement = 0.9396926f;  ///< cos 20°.
constexpr float kLargestSpread = 25.0f;            ///< µT².
constexpr float kGoodDirectional = 0.825f;
constexpr uint8_t kProvisionalLevel = 4;
constexpr uint8_t kResetLevel = 2;

using M = TZCompassCalibrationMachine;

}  // namespace

// Rows sharing a state and event are told apart by their guards. While a seed is current,
// StillFits and OfferBetter both refuse, so a provisional seed can give way only through
// NoLongerFits or GoodEnough. In kSuspect, a directional offer can pass only StillFits,
// DirectionAgrees or SpreadSmall.
const TZStateMachine::Row M::kRows[24] = {
    {kStart, kOffer, kProvisional, TZStateMachine::Always, &PublishProvisional},
    {kStart, kSeed, kProvisional, TZStateMachine::Always, &PublishSeed},
    {kProvisional, kOffer, kAccepted, &StillFits, &AcceptOffer},
    {kProvisional, kOffer, kAccepted, &OfferBetter, &AcceptOffer},
    {kProvisional, kOffer, kSuspect, &NoLongerFits, &PublishOffer},
    {kProvisional, kOffer, kProvisional, &GoodEnough, &PublishProvisional},
    {kAccepted, kVehicle, kProvisional, &VehicleStarted, &Tighten},
    {kAccepted, kOffer, kAccepted, TZStateMachine::Always, &OfferToHistory},
    {kAccepted, kTaken, kAccepted, TZStateMachine::Always, &PublishTaken},
    {kSuspect, kOffer, kAccepted, &OfferBetter, &AcceptOffer},
    {kSuspect, kOffer, kAccepted, &StillFits, &AcceptOffer},
    {kSuspect, kOffer, kAccepted, &FitsNewest, &AcceptOffer},
    {kSuspect, kOffer, kAccepted, &LongUndecided, &AcceptOffer},
    {kSuspect, kOffer, kAccepted, &PoorUndecided, &AcceptOffer},
    {kSuspect, kOffer, kSuspect, &DirectionAgrees, &PublishOffer},
    {kSuspect, kOffer, kSuspect, &SpreadSmall, &PublishOffer},
    {kProvisional, kFlagged, kStart, TZStateMachine::Always, &RestartPublishing},
    {kAccepted, kFlagged, kStart, TZStateMachine::Always, &RestartPublishing},
    {kSuspect, kFlagged, kStart, TZStateMachine::Always, &RestartPublishing},
    {kStart, kFlagged, kStart, TZStateMachine::Always, &Restart},
    {kStart, kReset, kStart, TZStateMachine::Always, &Restart},
    {kSuspect, kReset, kStart, TZStateMachine::Always, &RestartPublishing},
    {kProvisional, kReset, kStart, TZStateMachine::Always, &RestartPublishing},
    {kAccepted, kReset, kStart, TZStateMachine::Always, &RestartPublishing},
};

// Events.

void M::offer(const CalibrationRecord& record, uint64_t time, bool direction) {
  const Offer offer{.record = &record, .time = time, .direction = direction};
  (void)machine_.post(kOffer, &offer);
}

void M::flagged(uint8_t level, uint64_t time) {
  const Timed flagged{.record = nullptr, .level = level, .time = time};
  (void)machine_.post(kFlagged, &flagged);
}

void M::vehicleChanged(bool in_vehicle) {
  // The argument is inverted: 0 means in a vehicle, which is what VehicleStarted tests for.
  // Leaving the vehicle posts 1 and passes no guard.
  const uint8_t argument = in_vehicle ? 0 : 1;
  (void)machine_.post(kVehicle, &argument);
}

void M::reset(uint64_t time) {
  // Level 2 makes the history drop its confidence to zero and not keep the selection as a
  // candidate.
  const Timed reset{.record = nullptr, .level = kResetLevel, .time = time};
  (void)machine_.post(kReset, &reset);
}

// The table has a row for a seed in kStart alone; a seed does not displace a calibration already
// published.
void M::seed(const CalibrationRecord& record) { (void)machine_.post(kSeed, &record); }

// What the guards and actions share.

/// The record with its quality computed in `mode` against the expected magnitude.
CalibrationRecord M::WithQuality(const CalibrationRecord& record, uint8_t mode) const {
  CalibrationRecord copy = record;
  ComputeQuality(copy, mode, magnitude_);
  return copy;
}

/// The current calibration is the history's selection, which may differ from what was last
/// published: a provisional record is published before any candidate is accepted.
float M::CurrentResidual() const { return ResidualOf(history_.selection(), sampler_.stored()); }

float M::CurrentQuality() const { return history_.selection().quality; }

void M::Publish(const CalibrationRecord& record, bool seed) {
  // Stored before the owner is called, so a hook that reads published() or quality() sees the new
  // record. Publishing anything but a seed also ends the seeded condition.
  published_ = record;
  quality_ = record.quality;
  present_ = record.valid;
  seed_current_ = seed ? 1 : 0;
  if (owner_ != nullptr) owner_->publish(published_);
}

/// True when the history moved the selection; event 2 then publishes it.
bool M::TakeIntoHistory(const Offer& offer) {
  const CalibrationRecord record = WithQuality(*offer.record, kQualityWithMagnitude);
  if (!history_.offer(record, offer.time)) return false;
  accepted_ = offer.time;
  // Points at the history's selection rather than the offer, because the consensus may have picked
  // an older entry. kTaken is handled only in kAccepted, where the rows of both callers end.
  const Timed taken{.record = &history_.selection(), .level = 0, .time = offer.time};
  (void)machine_.post(kTaken, &taken);
  return true;
}

// Both timers start here: after a restart at 100 s no fit is offered before 105 s, and
// LongUndecided stays false up to 190 s. accepted_ keeps its value, so the waits measured from the
// last acceptance run on across restarts.
void M::RestartWith(uint8_t level, uint64_t time, bool publish) {
  history_.restart(level);
  sampler_.setSelection(TZFieldSampler::kStrictSpacing, TZFieldSampler::kStrictCrowding);
  sampler_.clearCounters();
  hold_off_ = time + kHoldOff;
  last_restart_ = time;
  seed_taken_ = 0;
  seed_current_ = 0;
  reference_ = {};
  // In kStart the owner is not told and published_, quality_ and present_ keep their values.
  if (!publish) return;
  if (owner_ != nullptr) owner_->restarted(time);
  Publish(DefaultCalibration());
}

// Guards.

bool M::StillFits(TZStateMachine& m, const void* a) {
  const M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  // A small residual confirms the calibration for one hour after the last acceptance; later,
  // another guard has to pass.
  if (self.present_ == 0 || offer.time > self.accepted_ + kOneHour || self.BothSeeded()) {
    return false;
  }
  return self.CurrentResidual() < kFits;
}

bool M::OfferBetter(TZStateMachine& m, const void* a) {
  const M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  if (self.BothSeeded() || offer.direction) return false;
  const CalibrationRecord record = self.WithQuality(*offer.record, kQualityWithMagnitude);
  // A fit of 0.95 wins whatever its radius error. Below that it must beat the selection: with a
  // selection at 0.6, an offer of 0.7 passes at radius error 0.1 but not at 0.25.
  if (record.fit_quality >= kBetter) return true;
  return record.fit_quality > self.CurrentQuality() && record.radius_error < kLargestRadiusError &&
         record.fit_quality >= kLeastFit;
}

bool M::NoLongerFits(TZStateMachine& m, const void* a) {
  const M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  return offer.direction && self.CurrentResidual() >= kFits && self.BothSeeded();
}

// Unlike StillFits this has no one-hour limit, but it refuses directional offers.
bool M::FitsNewest(TZStateMachine& m, const void* a) {
  const M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  if (self.BothSeeded() || offer.direction) return false;
  return self.CurrentResidual() < kFits;
}

// Ends an undecided spell by accepting what is offered. Both waits must be over: with a restart at
// 100 s and an acceptance at 170 s, it passes after 200 s.
bool M::LongUndecided(TZStateMachine& m, const void* a) {
  const M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  return !offer.direction && offer.time > self.last_restart_ + kLongSinceRestart &&
         offer.time > self.accepted_ + kSinceAcceptance;
}

// With a nearly worthless selection the wait after a restart falls from 90 s to 20 s; the wait
// after an acceptance stays.
bool M::PoorUndecided(TZStateMachine& m, const void* a) {
  const M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  return !offer.direction && self.CurrentQuality() < kPoor &&
         offer.time > self.last_restart_ + kPoorSinceRestart &&
         offer.time > self.accepted_ + kSinceAcceptance;
}

bool M::DirectionAgrees(TZStateMachine& m, const void* a) {
  const M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  if (!offer.direction) return false;
  if (Dot(self.reference_, self.reference_) == 0.0f) return true;
  const Vector3 direction{offer.record->direction[0], offer.record->direction[1],
                          offer.record->direction[2]};
  const float norms = Norm(self.reference_) * Norm(direction);
  // The absolute value ignores the sign of the axis, so 15° and 165° both agree while 25° does
  // not. A zero direction fails the norm test instead of dividing by zero. PublishOffer then makes
  // the direction the new reference, so the comparison follows the latest one published.
  return norms > 0.0f && std::fabs(Dot(self.reference_, direction)) / norms >= kDirectionAgreement;
}

/// The stored field keeps to one cone about the reference, and the offer is good enough for it.
bool M::SpreadSmall(TZStateMachine& m, const void* a) {
  const M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  if (Dot(self.reference_, self.reference_) == 0.0f) return false;
  const Vector3 axis = Normalized(self.reference_);
  const std::span<const Vector3> samples = self.sampler_.stored();
  if (samples.empty()) return false;
  float sum = 0.0f, sum2 = 0.0f;
  for (const Vector3& sample : samples) {
    const float p = Dot(sample, axis);
    sum += p;
    sum2 += p * p;
  }
  const float n = static_cast<float>(samples.size());
  const float mean = sum / n;
  // This is the variance of the field along the reference axis. Projections of 30 and 38 µT give
  // 16 and pass; 30 and 42 give 36 and fail.
  if (sum2 / n - mean * mean > kLargestSpread) return false;
  const float quality = self.WithQuality(*offer.record, kQualityWithoutMagnitude).quality;
  // The bar is the last published quality, capped so that a very good record does not shut out
  // later ones: after 0.9, an offer of 0.825 is enough.
  return quality >= std::fmin(self.quality_, kGoodDirectional);
}

bool M::GoodEnough(TZStateMachine& m, const void* a) {
  const M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  const float quality = self.WithQuality(*offer.record, kQualityWithMagnitude).quality;
  // Same capped bar as in SpreadSmall, at 0.95 here. Tighten zeroes quality_, so after a vehicle
  // start an offer of any non-negative quality passes.
  return quality >= std::fmin(self.quality_, kBetter);
}

bool M::VehicleStarted(TZStateMachine&, const void* a) {
  return *static_cast<const uint8_t*>(a) == 0;
}

// Actions.

int M::PublishProvisional(TZStateMachine& m, const void* a) {
  M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  CalibrationRecord record = self.WithQuality(*offer.record, kQualityWithMagnitude);
  // Set after the quality computation so that the provisional level is what gets published. The
  // history is bypassed, so residuals are still measured against its selection.
  record.level = kProvisionalLevel;
  self.Publish(record);
  return 0;
}

int M::PublishSeed(TZStateMachine& m, const void* a) {
  M& self = Of(m);
  self.seed_taken_ = 1;
  self.Publish(*static_cast<const CalibrationRecord*>(a), true);
  return 0;
}

int M::AcceptOffer(TZStateMachine& m, const void* a) {
  M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  self.sampler_.setSelection(TZFieldSampler::kLooseSpacing, TZFieldSampler::kLooseCrowding);
  // A moved selection is published through kTaken. Otherwise the existing selection is published
  // again, unless its quality is below kPoor; the state becomes kAccepted in either case.
  if (self.TakeIntoHistory(offer)) return 0;
  if (self.CurrentQuality() < kPoor) return 0;
  self.Publish(self.history_.selection());
  return 0;
}

/// Published as fitted, without the magnitude; its direction becomes the reference.
int M::PublishOffer(TZStateMachine& m, const void* a) {
  M& self = Of(m);
  const auto& offer = *static_cast<const Offer*>(a);
  const CalibrationRecord record = self.WithQuality(*offer.record, kQualityWithoutMagnitude);
  if (offer.direction) {
    // SpreadSmall can let a non-directional offer through, and that must leave the reference as it
    // was.
    self.reference_ = {record.direction[0], record.direction[1], record.direction[2]};
  }
  self.Publish(record);
  return 0;
}

int M::Tighten(TZStateMachine& m, const void*) {
  M& self = Of(m);
  self.sampler_.setSelection(TZFieldSampler::kStrictSpacing, TZFieldSampler::kStrictCrowding);
  self.sampler_.clearCounters();
  // Only the bar for replacement is cleared; the published record and the history stay in use
  // until a new offer arrives.
  self.quality_ = 0.0f;
  return 0;
}

int M::OfferToHistory(TZStateMachine& m, const void* a) {
  (void)Of(m).TakeIntoHistory(*static_cast<const Offer*>(a));
  return 0;
}

int M::PublishTaken(TZStateMachine& m, const void* a) {
  M& self = Of(m);
  const auto& taken = *static_cast<const Timed*>(a);
  // The quality is computed again here, against the magnitude known at publication.
  self.Publish(self.WithQuality(*taken.record, kQualityWithMagnitude));
  return 0;
}

int M::RestartPublishing(TZStateMachine& m, const void* a) {
  const auto& event = *static_cast<const Timed*>(a);
  Of(m).RestartWith(event.level, event.time, true);
  return 0;
}

int M::Restart(TZStateMachine& m, const void* a) {
  const auto& event = *static_cast<const Timed*>(a);
  Of(m).RestartWith(event.level, event.time, false);
  return 0;
}

}  // namespace tz
