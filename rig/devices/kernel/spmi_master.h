// One channel of the SoC's SPMI master. It gathers commands until one is marked as the last, plays
// them to the slaves, queues their responses and raises the completion interrupt.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"

namespace rig {

class SpmiMaster : public Storage {
 public:
  SpmiMaster(Board& board, const std::string& name, uint64_t base, uint32_t channel = 0);

  /// The chip stays the caller's.
  void Attach(uint8_t id, SpmiSlave& slave) { slaves_[id] = &slave; }
  Line& interrupt() { return interrupt_; }
  /// A slave asks for an interrupt, by its bit in the pending words.
  void RaiseInterrupt(uint32_t bit);

  /// Lets the next `count` commands go unanswered.
  void RefuseNext(unsigned count = 1) { refusals_ = count; }
  /// Gives the first byte of the next read a parity error.
  void SpoilNextRead() { spoil_next_read_ = true; }
  /// Gives the first byte of the next extended read command at `address` a parity error.
  void SpoilReadAt(uint16_t address) { spoiled_address_ = address; }
  /// Forgets the enables and all that is queued.
  void LosePower();
  /// The command words of the sequence played last.
  const std::vector<uint32_t>& last_sequence() const { return last_sequence_; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  struct Command {
    uint32_t word;
    std::vector<uint8_t> data;  ///< To write, or room for what is read.
    size_t bytes_due = 0;       ///< Of the data, from the command FIFO.
    bool reads = false;
  };

  static Command Decode(uint32_t word);
  void Push(uint32_t word);
  void PlaySequence();
  bool Play(Command& command);
  void Respond(const Command& command, bool acknowledged);
  void EmptyFifos();
  void UpdateInterrupt();

  Board& board_;
  const uint32_t channel_;
  const uint32_t block_;
  std::map<uint8_t, SpmiSlave*> slaves_;
  Line interrupt_;
  std::vector<Command> commands_;
  std::deque<uint32_t> responses_;
  std::vector<uint32_t> last_sequence_;
  unsigned refusals_ = 0;
  bool spoil_next_read_ = false;
  std::optional<uint16_t> spoiled_address_;
  Timer sequence_timer_;
};

}  // namespace rig
