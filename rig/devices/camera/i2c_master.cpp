/*
 * Models an I2C controller whose bus traffic happens at once but shows its outcome later. Entries
 * queue in the transmit FIFO; when one with a stop is there, Carry() plays the transaction on the
 * bus model, holds the results in pending_ and starts a timer for the computed end. Complete()
 * then publishes received bytes, status bits and log entry together. Register writes that can
 * unblock a waiting transaction end in TryStart(), and status changes end in Update(), which
 * drives the interrupt line.
 */
#include "rig/devices/camera/i2c_master.h"

#include <algorithm>
#include <utility>

#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::i2c_master;

constexpr uint32_t kSetupFirst = kSetup, kSetupLast = kTiming3;

}  // namespace

I2cMaster::I2cMaster(Board& board, std::string name, uint64_t base, I2cBus& bus)
    : board_(board), name_(std::move(name)), bus_(bus), completion_(board, [this] { Complete(); }) {
  board.bus().AddDevice(name_, base, kSize, *this);
}

// With the words at 0x2C-0x3C, offset 0x34 gives index 2. The range check must come first, since
// the subtraction is unsigned.
size_t I2cMaster::SetupIndex(uint64_t offset) const {
  if (offset < kSetupFirst || offset > kSetupLast || offset % 4 != 0) {
    Fail("%s has no register at %#lx", name_.c_str(), offset);
  }
  return (offset - kSetupFirst) / 4;
}

// kReceiveNotEmpty follows the FIFO instead of being stored, so clearing status bits cannot clear
// it; only emptying the FIFO does.
uint32_t I2cMaster::Status() const { return kReceiveNotEmpty.with(status_, !receive_.empty()); }

// Timing fields of 2, 3 and 4 make 12 steps; with a divisor of 5 the period is 6 + 5 * 12 = 66
// clocks.
uint64_t I2cMaster::ClocksPerScl() const {
  const uint32_t timing = setup_[(kTiming - kSetupFirst) / 4];
  const uint64_t steps = kTimingT28.in(timing) + kTimingT24.in(timing) + kTimingT20.in(timing) + 3;
  return 6 + kDivisor.in(control_)*steps;
}

uint64_t I2cMaster::Read(uint64_t offset, unsigned) {
  switch (offset) {
    case kReceive: {
      if (receive_.empty()) return kReceiveEmpty.mask();
      const uint8_t byte = receive_.front();
      receive_.pop_front();
      // Taking the last byte drops kReceiveNotEmpty, which may lower the line.
      Update();
      return byte;
    }
    case kFifoCounts: {
      // Entries stay queued until Complete(), so the transaction under way is still counted.
      const size_t waiting = transmit_.size();
      return kPendingEntries.of(waiting) | kQueuedEntries.of(waiting);
    }
    case kTransferStatus:
      return kTransferState.of(busy_ ? kTransferBusy : 0);
    case kLineSample:
      return line_sample_;
    case kStatus:
      return Status();
    case kInterruptEnable:
      return enable_;
    case kControl:
      return control_;
    default:
      return setup_[SetupIndex(offset)];
  }
}

void I2cMaster::Write(uint64_t offset, unsigned, uint64_t value) {
  switch (offset) {
    case kTransmit:
      return Push(value);
    case kLineSample:
      line_sample_ = value;
      if (value & kSampleLines) SampleLines();
      return;
    case kStatus:
      // Writing a 1 clears that bit. Clearing kTransferComplete is what lets the next queued
      // transaction start.
      status_ &= ~value;
      Update();
      return TryStart();
    case kInterruptEnable:
      enable_ = value;
      return Update();
    case kControl:
      control_ = kClearFifos.with(value, 0);
      if (kClearFifos.in(value) != 0) Abort();
      return TryStart();
    default:
      setup_[SetupIndex(offset)] = value;
  }
}

void I2cMaster::Push(uint32_t word) {
  if (transmit_.size() == kFifoEntries) {
    Fail("%s: the transmit FIFO overflows with entry %#x", name_.c_str(), word);
  }
  transmit_.push_back({word, board_.Counter()});
  // A busy controller may still be waiting for its stop, and this entry may be it.
  if (busy_) return Carry();
  TryStart();
}

void I2cMaster::TryStart() {
  if (busy_ || kTransferComplete.in(status_) || !kRun.in(control_) || transmit_.empty()) return;
  busy_ = true;
  started_ = board_.Counter();
  Carry();
}

void I2cMaster::Carry() {
  // A running timer means the current transaction is already played; what arrives now belongs to
  // the next one.
  if (completion_.running()) return;
  const auto stop =
      std::ranges::find_if(transmit_, [](const Entry& entry) { return kEntryStop.in(entry.word); });
  if (stop == transmit_.end()) return;
  // A stop at index 2 gives 3 entries. All of them leave the FIFO at the end, even when a failure
  // breaks off the loop below earlier.
  carried_entries_ = stop - transmit_.begin() + 1;

  pending_ = {.started = board_.TimeOf(started_)};
  Clock clock{.at = started_, .scl = ClocksPerScl()};
  bool addressed = false;
  uint32_t failure = 0;
  for (size_t index = 0; index < carried_entries_ && failure == 0; ++index) {
    pending_.entries.push_back(transmit_[index].word);
    failure = CarryEntry(transmit_[index], addressed, clock);
  }
  clock.at += base::Ticks(kClocksPerCondition * clock.scl);
  bus_.Stop();
  pending_.status = kTransferComplete.mask() | failure;
  completion_.StartAt(board_.TimeOf(clock.at));
}

uint32_t I2cMaster::CarryEntry(const Entry& entry, bool& addressed, Clock& clock) {
  const uint8_t byte = kEntryByte.in(entry.word);
  if (kEntryStart.in(entry.word)) {
    clock.Spend(entry, kClocksPerCondition + kClocksPerByte);
    addressed = true;
    if (data_held_) return kJammed.mask() | kTransmitFailed.mask();
    // A held clock short-circuits the exchange, so stretch_next_ stays armed for a later start.
    if (clock_held_ || std::exchange(stretch_next_, false)) {
      clock.at += base::Ticks(kClockTimeout / 1us * base::kTicksPerMicro);
      return kTimeout.mask();
    }
    return bus_.Start(byte) ? 0 : kNack.mask();
  }
  if (!addressed) return kTransmitFailed.mask();
  // In a read entry the byte is a count: 4 receives four bytes and spends 36 SCL periods.
  if (kEntryRead.in(entry.word)) {
    clock.Spend(entry, uint64_t{kClocksPerByte} * byte);
    for (unsigned count = 0; count < byte; ++count) pending_.received.push_back(bus_.Read());
    return 0;
  }
  clock.Spend(entry, kClocksPerByte);
  return bus_.Write(byte) ? 0 : kNack.mask();
}

// Update() comes last, so the interrupt finds everything in place. Nothing new starts here,
// because kTransferComplete is now set.
void I2cMaster::Complete() {
  transmit_.erase(transmit_.begin(), transmit_.begin() + carried_entries_);
  receive_.insert(receive_.end(), pending_.received.begin(), pending_.received.end());
  status_ |= pending_.status;
  busy_ = false;
  pending_.ended = board_.now();
  log_.push_back(std::move(pending_));
  Update();
}

void I2cMaster::Abort() {
  // The timer must stop before the FIFO is emptied: Complete() would otherwise erase entries that
  // are gone.
  completion_.Stop();
  if (busy_) bus_.Stop();
  busy_ = false;
  transmit_.clear();
  receive_.clear();
  Update();
}

void I2cMaster::SampleLines() {
  status_ = kSclHigh.with(status_, !clock_held_);
  status_ = kSdaHigh.with(status_, !data_held_);
  Update();
}

void I2cMaster::LatchJam() {
  status_ |= kJammed.mask();
  Update();
}

void I2cMaster::StartDirty(uint32_t smsta, unsigned entries) {
  status_ |= smsta;
  // A zero word has neither start nor stop, so these entries wait. A transaction queued behind
  // them without a clear fails at the first one with kTransmitFailed.
  for (unsigned i = 0; i < entries; ++i) transmit_.push_back({0, board_.Counter()});
  Update();
}

void I2cMaster::Reset() {
  Abort();
  status_ = enable_ = control_ = line_sample_ = 0;
  setup_ = {};
  stretch_next_ = false;
  Update();
}

}  // namespace rig::camera
