// The wrapper's mailbox block: a FIFO each way, with level interrupts for room and for data.
//
// The registers are the co-processor's face. The host's driver uses the plain calls.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "kernel/wire/mailbox.h"
#include "rig/board/board.h"
#include "rig/board/device.h"

namespace rig {

class Mailbox final : public Device {
 public:
  struct Message {
    uint32_t endpoint;
    uint64_t word;
    friend bool operator==(const Message&, const Message&) = default;
  };

  /// Gives the level of one of the block's interrupts, by its identifier, to the interrupt unit.
  using InterruptSink = std::function<void(uint32_t id, bool level)>;

  static constexpr size_t kDepth = 16;

  /// Puts the block into the wrapper's window. The doorbell block beside it is plain storage.
  Mailbox(Board& board, uint64_t wrapper_base, InterruptSink sink);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  bool inbound_is_full() const { return inbound_.is_full(); }
  /// Into a full FIFO this loses the message and raises the overflow error.
  void Push(Message message);
  std::optional<Message> Pop();

  /// The host's interrupts: there is something to pop; there is room to push.
  Line& host_data() { return host_data_; }
  Line& host_space() { return host_space_; }

  /// As after a loss of power.
  void Reset();

 private:
  class Fifo {
   public:
    Fifo(const kernel::wire::mailbox::Fifo& layout,
         const kernel::wire::mailbox::Interrupts& interrupts, const InterruptSink& sink);

    bool is_full() const { return entries_.size() == kDepth; }
    bool is_empty() const { return entries_.empty(); }

    /// Nothing for an offset that is not this FIFO's.
    std::optional<uint64_t> Read(uint64_t offset);
    bool Write(uint64_t offset, uint64_t value);

    void Push(Message message);
    Message Pop();
    void Clear();
    void UpdateLines(uint32_t mask);

   private:
    uint32_t Control() const;

    const kernel::wire::mailbox::Fifo& layout_;
    std::deque<Message> entries_;
    uint64_t first_word_ = 0;
    bool enabled_ = false;
    Line data_, space_, overflow_, underflow_;
  };

  void UpdateLines();

  Fifo inbound_;
  Fifo outbound_;
  uint32_t mask_ = UINT32_MAX;
  Line host_data_;
  Line host_space_;
};

}  // namespace rig
