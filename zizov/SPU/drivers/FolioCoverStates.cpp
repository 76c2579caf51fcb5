// The cover's seven states: how the lid sensor, the proximity confirmation and its time-out move
// between them, what each transition reports, and where the service waits for a confirmation.
#include "zizov/SPU/drivers/FolioCover.h"
#include "zizov/SPU/profile/profile.h"

namespace {

using State = FolioCover::State;

constexpr const char* kStateNames[] = {
    "Detached",         "Open",          "Wait for Close", "Closed", "Wait for Open (Unknown)",
    "Closed (Unknown)", "Wait (Unknown)"};
constexpr const char* kEventNames[] = {"AttachHES", "CoverHES", "Brevant", "Timeout", "CaseHES"};

constexpr uint32_t kStateProfileEvent = 406;

}  // namespace

/// Columns: lid sensor 1, lid sensor 0, presence 1, presence 0, time-out.
FolioCover::Transition FolioCover::TransitionFor(uint32_t state, uint32_t event, uint8_t value) {
  constexpr Transition kNone{-1, Report::kNone};
  constexpr Transition kTable[7][5] = {
      /* Detached */ {kNone, kNone, kNone, kNone, kNone},
      /* Open */ {{kWaitForClose, Report::kNone}, kNone, kNone, kNone, kNone},
      /* Wait for Close */
      {kNone, {kOpen, Report::kNone}, {kClosed, Report::kClosed}, kNone, {kOpen, Report::kNone}},
      /* Closed */ {kNone, {kWaitForOpenUnknown, Report::kClosedUnknown}, kNone, kNone, kNone},
      /* Wait for Open (Unknown) */
      {{kClosed, Report::kClosed},
       kNone,
       kNone,
       {kOpen, Report::kOpen},
       {kClosedUnknown, Report::kNone}},
      /* Closed (Unknown) */ {{kWaitUnknown, Report::kNone}, kNone, kNone, kNone, kNone},
      /* Wait (Unknown) */
      {kNone, {kWaitForOpenUnknown, Report::kNone}, kNone, kNone, {kClosed, Report::kClosed}},
  };
  size_t column = 0;
  switch (event) {
    case kCoverHes:
      column = value != 0 ? 0 : 1;
      break;
    case kBrevant:
      column = value != 0 ? 2 : 3;
      break;
    case kTimeout:
      column = 4;
      break;
    default:
      return kNone;
  }
  return kTable[state][column];
}

void FolioCover::Feed(uint32_t event, uint8_t value) {
  const uint32_t previous = state_;
  if (state_ > kWaitUnknown) {
    SPU_ERROR("Unexpected state:%d", static_cast<int>(state_));
    state_ = kOpen;
    Subscribe(false);
  } else if (const Transition transition = TransitionFor(state_, event, value);
             transition.next >= 0) {
    state_ = static_cast<uint32_t>(transition.next);
    switch (transition.report) {
      case Report::kClosed:
        SendCoverReport(1, 0);
        break;
      case Report::kClosedUnknown:
        SendCoverReport(1, 1);
        break;
      case Report::kOpen:
        SendCoverReport(0, 0);
        break;
      case Report::kNone:
        break;
    }
    FollowSubscription(previous, state_);
  }
  if (verbose_ != 0) {
    SPU_INFO("New state:%s ts:%llu cover:0x%x brevant:0x%x, event:%u", StateName(state_),
             static_cast<unsigned long long>(SPU_get_current_timestamp().count()), cover_hes_,
             brevant_present_, static_cast<unsigned>(event));
  }
  SPU_sshb_profile_event(kStateProfileEvent, previous, state_, event);
}

/// Subscribed while waiting: in states 2, 4 and 6. Moving between two of them subscribes again,
/// which restarts the time-out.
void FolioCover::FollowSubscription(uint32_t, uint32_t next) {
  const bool waiting = next == kWaitForClose || next == kWaitForOpenUnknown || next == kWaitUnknown;
  Subscribe(waiting);
}

const char* FolioCover::StateName(uint32_t state) {
  return state < std::size(kStateNames) ? kStateNames[state] : "?";
}

const char* FolioCover::EventName(uint32_t event) {
  return event < std::size(kEventNames) ? kEventNames[event] : "?";
}
