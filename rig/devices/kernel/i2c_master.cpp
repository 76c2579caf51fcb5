/*
 * Plays queued command words one at a time, each taking effect on the bus when its computed
 * duration has run out. Register accesses, the timer and the fault calls change the FIFOs, events
 * and flags, then call Update, which starts the next word if nothing blocks it and recomputes the
 * interrupt. Play bypasses the FIFOs and the timer and returns its result directly.
 */
#include "rig/devices/kernel/i2c_master.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "kernel/dev/wire/i2c.h"

namespace rig {
namespace {

using namespace kernel::wire::i2c;

/// Eight data bits and the acknowledge, each of 16 periods of the divided clock.
constexpr int kClocksPerByte = 9 * 16;

}  // namespace

I2cMaster::I2cMaster(Board& board, const std::string& name, uint64_t base)
    : Storage(kWindowSize), word_timer_(board, [this] { OnWordDone(); }) {
  board.bus().AddDevice(name, base, kWindowSize, *this);
}

void I2cMaster::HoldClock(bool held) {
  clock_held_ = held;
  // The word in progress stays at the front of the FIFO, so on release it starts again with its
  // full duration.
  if (held) word_timer_.Stop();
  Update();
}

void I2cMaster::RaiseError(uint32_t status_bits) {
  events_ |= status_bits | status::kEnded.mask();
  // Set before Update so that no further word starts; the remaining commands stay queued until
  // Flush.
  halted_ = true;
  word_timer_.Stop();
  bus_.Stop();
  Update();
}

// A read word carries a byte count, any other word moves one byte. Reading 4 bytes at divider 2
// takes 4 * 2 * 144 = 1152 counter periods. A divider of 0 counts as 1.
Duration I2cMaster::TimeOf(uint32_t word) const {
  const uint64_t bytes = command::kRead.in(word) ? command::kByte.in(word) : 1;
  const uint64_t divider = std::max<uint64_t>(control::kDivider.in(Peek32(kControl)), 1);
  return Duration(1s) * (bytes * divider * kClocksPerByte) / base::kCounterHz;
}

// The start flag is tested before the read flag, so a word with both sends its byte as a start. A
// missing acknowledge also stops the bus, even without the stop flag.
bool I2cMaster::PlayWord(uint32_t word, std::vector<uint8_t>& received) {
  const auto byte = command::kByte.as<uint8_t>(word);
  bool acknowledged = true;
  if (command::kStart.in(word)) {
    acknowledged = bus_.Start(byte);
  } else if (!bus_.busy()) {
    return true;  // Without a start, nothing reaches the bus.
  } else if (command::kRead.in(word)) {
    for (unsigned i = 0; i < byte; ++i) received.push_back(bus_.Read());
  } else {
    acknowledged = bus_.Write(byte);
  }
  if (!acknowledged || command::kStop.in(word)) bus_.Stop();
  return acknowledged;
}

I2cMaster::Outcome I2cMaster::Play(std::span<const uint32_t> words) {
  Outcome outcome;
  for (const uint32_t word : words) {
    // The time is added before the word is played, so a word that is not acknowledged still
    // counts.
    outcome.duration += TimeOf(word);
    outcome.acknowledged = PlayWord(word, outcome.received);
    if (!outcome.acknowledged) break;
  }
  return outcome;
}

void I2cMaster::OnWordDone() {
  const uint32_t word = commands_.front();
  commands_.pop_front();
  std::vector<uint8_t> bytes;
  if (!PlayWord(word, bytes)) return RaiseError(status::kNotAcknowledged.mask());
  received_.insert(received_.end(), bytes.begin(), bytes.end());
  // Only a word with the stop flag reports the end of a transfer; the others just let the next one
  // begin.
  events_ |= status::kEnded.of(command::kStop.in(word));
  Update();
}

// Leaves events_ alone: error bits stay in the status until they are written back as ones.
void I2cMaster::Flush() {
  word_timer_.Stop();
  commands_.clear();
  received_.clear();
  halted_ = false;
  bus_.Stop();
}

void I2cMaster::Update() {
  // Update runs after every register write, so the running() test keeps a word in flight from
  // being restarted.
  if (!commands_.empty() && !halted_ && !clock_held_ && !word_timer_.running()) {
    word_timer_.Start(TimeOf(commands_.front()));
  }
  interrupt_.Set(!interrupt_cut_ && (Status() & Peek32(kInterruptMask)) != 0);
}

void I2cMaster::CutInterrupt(bool cut) {
  interrupt_cut_ = cut;
  Update();
}

// Only events_ is latched; the other bits follow the present state. With a command threshold of 2,
// the threshold bit is set for 0 to 2 queued words and clears at 3.
uint32_t I2cMaster::Status() const {
  using namespace status;
  const uint32_t timing = Peek32(kTiming);
  return events_ | kClockLevel.of(!clock_held_) | kDataLevel.mask() | kBusy.of(bus_.busy()) |
         kReceiveNotEmpty.of(!received_.empty()) |
         kCommandsAtThreshold.of(commands_.size() <= thresholds::kCommands.in(timing)) |
         kReceivedToThreshold.of(received_.size() >= thresholds::kReceived.in(timing));
}

uint64_t I2cMaster::Read(uint64_t offset, unsigned size) {
  if (offset == kStatus) return Status();
  if (offset == kCounts) {
    // Counts stop at 255, so 300 queued words read as 255.
    return counts::kCommandsLeft.of(base::SaturateCast<uint8_t>(commands_.size())) |
           counts::kReceived.of(base::SaturateCast<uint8_t>(received_.size()));
  }
  if (offset != kReceiveFifo || received_.empty()) return Peek(offset, size);
  const uint8_t byte = received_.front();
  received_.pop_front();
  // Taking a byte can lower the receive bits and with them the interrupt.
  Update();
  return byte;
}

void I2cMaster::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (offset == kCommandFifo) {
    commands_.push_back(value);
  } else if (offset == kStatus) {
    events_ &= ~value;
  } else if (offset == kControl) {
    if (control::kFlushFifos.in(value) != 0) Flush();
    // The flush bit is stored as 0, so reading the register back and writing it again does not
    // flush a second time.
    Poke32(kControl, control::kFlushFifos.with(value, 0));
  } else {
    Poke(offset, size, value);
  }
  Update();
}

}  // namespace rig
