// The wrapper's mailbox block.
#include "rig/devices/kernel/mailbox.h"

#include <algorithm>
#include <cinttypes>

#include "rig/board/failure.h"

namespace rig {

namespace regs = kernel::wire::mailbox;
namespace fifo_control = regs::fifo_control;

// bind_front stores a copy of the sink with the interrupt's identifier in each line, so a line
// only has to report its level.
Mailbox::Fifo::Fifo(const regs::Fifo& layout, const regs::Interrupts& interrupts,
                    const InterruptSink& sink)
    : layout_(layout) {
  data_.Connect(std::bind_front(sink, interrupts.receive));
  space_.Connect(std::bind_front(sink, interrupts.space));
  overflow_.Connect(std::bind_front(sink, interrupts.overflow));
  underflow_.Connect(std::bind_front(sink, interrupts.underflow));
}

// Nothing here is stored apart from the enable bit: full and empty follow the entries, and the two
// error bits are the levels of their lines.
uint32_t Mailbox::Fifo::Control() const {
  return fifo_control::kEnable.of(enabled_) | fifo_control::kFull.of(is_full()) |
         fifo_control::kEmpty.of(is_empty()) | fifo_control::kOverflow.of(overflow_.level()) |
         fifo_control::kUnderflow.of(underflow_.level());
}

// The first word only peeks, and reading the second word removes the message, so the first must be
// read before it. The waiting count is taken after the removal: with 3 messages queued it reads 2,
// capped at what the field holds.
std::optional<uint64_t> Mailbox::Fifo::Read(uint64_t offset) {
  if (offset == layout_.control) return Control();
  if (offset == layout_.read) return is_empty() ? 0 : entries_.front().word;
  if (offset != layout_.read + regs::kSecondWord) return std::nullopt;
  const uint32_t endpoint = Pop().endpoint;
  const uint64_t waiting = std::min<uint64_t>(entries_.size(), regs::tag::kWaiting.max());
  return regs::tag::kEndpoint.of(endpoint) | regs::tag::kWaiting.of(waiting);
}

// The first word is only held back; writing the second supplies the endpoint and queues the
// message. False tells the caller that the offset belongs to another FIFO.
bool Mailbox::Fifo::Write(uint64_t offset, uint64_t value) {
  if (offset == layout_.control) {
    enabled_ = fifo_control::kEnable.in(value);
  } else if (offset == layout_.write) {
    first_word_ = value;
  } else if (offset == layout_.write + regs::kSecondWord) {
    Push({regs::tag::kEndpoint.as<uint32_t>(value), first_word_});
  } else {
    return false;
  }
  return true;
}

void Mailbox::Fifo::Push(Message message) {
  // With 16 messages queued the 17th is dropped, and the overflow line stays high until Clear.
  if (is_full()) return overflow_.Set(true);
  entries_.push_back(message);
}

Mailbox::Message Mailbox::Fifo::Pop() {
  if (is_empty()) {
    underflow_.Set(true);
    return {};
  }
  const Message message = entries_.front();
  entries_.pop_front();
  return message;
}

void Mailbox::Fifo::Clear() {
  entries_.clear();
  enabled_ = false;
  overflow_.Set(false);
  underflow_.Set(false);
}

// A set mask bit silences its interrupt. Data also needs the FIFO enabled, space does not, and the
// two error lines are not masked at all.
void Mailbox::Fifo::UpdateLines(uint32_t mask) {
  data_.Set(enabled_ && !is_empty() && (mask & layout_.data_bit) == 0);
  space_.Set(!is_full() && (mask & layout_.space_bit) == 0);
}

Mailbox::Mailbox(Board& board, uint64_t wrapper_base, InterruptSink sink)
    : inbound_(regs::kInbound, regs::kInboundInterrupts, sink),
      outbound_(regs::kOutbound, regs::kOutboundInterrupts, sink) {
  board.bus().AddDevice("mailbox", wrapper_base + regs::kBlockOffset, regs::kWindowSize, *this);
  // Raises the host's space line from the start, since the inbound FIFO is empty.
  UpdateLines();
}

uint64_t Mailbox::Read(uint64_t offset, unsigned) {
  if (offset == regs::kMaskSet || offset == regs::kMaskClear) return mask_;
  std::optional<uint64_t> value = inbound_.Read(offset);
  if (!value) value = outbound_.Read(offset);
  if (!value) Fail("the mailbox has no register to read at %#" PRIx64, offset);
  // A read can remove a message or raise underflow, so the lines are recomputed here as after a
  // write.
  UpdateLines();
  return *value;
}

void Mailbox::Write(uint64_t offset, unsigned, uint64_t value) {
  if (offset == regs::kMaskSet) {
    mask_ |= value;
  } else if (offset == regs::kMaskClear) {
    // Evaluation stops at the first FIFO that accepts the offset, so the outbound one is tried
    // only when the inbound one refuses.
    mask_ &= ~value;
  } else if (!inbound_.Write(offset, value) && !outbound_.Write(offset, value)) {
    Fail("the mailbox has no register to write at %#" PRIx64, offset);
  }
  UpdateLines();
}

void Mailbox::Push(Message message) {
  inbound_.Push(message);
  UpdateLines();
}

std::optional<Mailbox::Message> Mailbox::Pop() {
  // Checked here so that a host polling an empty FIFO gets nothing back and does not raise the
  // co-processor's underflow error.
  if (outbound_.is_empty()) return std::nullopt;
  const Message message = outbound_.Pop();
  UpdateLines();
  return message;
}

void Mailbox::Reset() {
  inbound_.Clear();
  outbound_.Clear();
  // All interrupts start masked, so after a reset the data and space lines to the co-processor are
  // low.
  mask_ = UINT32_MAX;
  UpdateLines();
}

void Mailbox::UpdateLines() {
  inbound_.UpdateLines(mask_);
  outbound_.UpdateLines(mask_);
  // The host's lines depend on the entries alone, whatever the mask or the enable bits say.
  host_data_.Set(!outbound_.is_empty());
  host_space_.Set(!inbound_.is_full());
}

}  // namespace rig
