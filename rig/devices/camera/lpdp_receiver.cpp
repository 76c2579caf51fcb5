// The LPDP receiver's power words and lane acknowledgements.
#include "rig/devices/camera/lpdp_receiver.h"

#include <chrono>

#include "q6isp/drivers/LPDP/wire/lpdp.h"

namespace rig::camera {
namespace {

namespace lpdp = q6isp::wire::lpdp;

constexpr auto kResetDelay = std::chrono::microseconds(10);
constexpr auto kAcknowledgeDelay = std::chrono::microseconds(1);
constexpr auto kResetStatus = static_cast<uint32_t>(lpdp::power::kResetStatus.mask());

}  // namespace

LpdpReceiver::LpdpReceiver(Board& board) : Storage(lpdp::kEnd - lpdp::kBase), board_(board) {
  // Offsets here are wire addresses minus the class's own kBase, so the two constants have to
  // agree.
  static_assert(kBase == lpdp::kBase);
  board.bus().AddDevice("LPDP receiver", lpdp::kBase, lpdp::kEnd - lpdp::kBase, *this);
}

// Matches the exact offset of a power word; -1 tells Read and Write to treat the access as
// ordinary storage.
int LpdpReceiver::ReceiverOf(uint64_t offset) const {
  for (unsigned receiver = 0; receiver < lpdp::kReceivers; ++receiver) {
    if (offset == lpdp::PowerControl(receiver) - kBase) return static_cast<int>(receiver);
  }
  return -1;
}

int LpdpReceiver::LaneOfControl(uint64_t offset) const {
  for (unsigned lane = 0; lane < lpdp::kLanes; ++lane) {
    if (offset == lpdp::LaneControl(lane) - kBase) return static_cast<int>(lane);
  }
  return -1;
}

uint64_t LpdpReceiver::Read(uint64_t offset, unsigned size) {
  const int receiver = ReceiverOf(offset);
  const uint64_t kept = Storage::Read(offset, size);
  if (receiver < 0) return kept;
  // The status bit comes from reset_status_ alone, whatever the stored word holds.
  return (kept & ~uint64_t{kResetStatus}) | (reset_status_[receiver] ? kResetStatus : 0);
}

void LpdpReceiver::Write(uint64_t offset, unsigned size, uint64_t value) {
  const int receiver = ReceiverOf(offset);
  if (receiver >= 0) {
    const auto word = static_cast<uint32_t>(value);
    Storage::Write(offset, size, word & ~kResetStatus);
    if (lpdp::power::kResetRelease.in(word)) {
      // A repeated release neither restarts the delay nor queues a second event. A release written
      // while the status is held schedules nothing, so lifting the hold later does not complete
      // it; that takes another write.
      if (!reset_status_[receiver] && !reset_pending_[receiver] && !hold_reset_[receiver]) {
        reset_pending_[receiver] = true;
        reset_event_[receiver] = board_.After(kResetDelay, [this, receiver] {
          reset_pending_[receiver] = false;
          // Checked again because the hold may have been set during the delay.
          if (!hold_reset_[receiver]) reset_status_[receiver] = true;
        });
      }
    } else if ((word & kResetStatus) != 0) {
      reset_status_[receiver] = false;
      // Without the cancellation, the pending event would set the status again after the
      // power-off.
      if (reset_pending_[receiver]) board_.Cancel(reset_event_[receiver]);
      reset_pending_[receiver] = false;
    }
    return;
  }
  Storage::Write(offset, size, value);
  const int lane = LaneOfControl(offset);
  if (lane < 0) return;
  const bool enabled = lpdp::lane_control::kEnable.in(value);
  // The event carries the enable bit as it was written, and the hold is looked at when the event
  // runs. A held acknowledgement leaves the lane's status as it was.
  board_.After(kAcknowledgeDelay, [this, lane, enabled] {
    if (hold_ack_[lane]) return;
    const uint64_t status = lpdp::LaneStatus(lane) - kBase;
    Poke32(status, lpdp::kLaneAcknowledge.with(Peek32(status), enabled));
  });
}

void LpdpReceiver::SetErrorCounter(unsigned lane, uint16_t count) {
  Poke32(lpdp::LanePhy(lane) + lpdp::lane_phy::kErrorCounter - kBase, count);
}

}  // namespace rig::camera
