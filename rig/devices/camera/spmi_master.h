// An SPMI master of the ISP with its slaves. Requests written to the request port (a request
// word, then the data words of the two write commands) are carried one at a time, 2 us and 1 us a
// data byte each, on the slaves of the bus; each answer goes into the response queue (the command
// byte as sent with the slave id, then the data words of a read), raising the response vector
// when the request asked for it, and each failure into the fault queue with its fault vector.
// The line is high while a vector is pending and enabled. A master carries requests only while
// the block and the master are enabled.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"

namespace rig::camera {

class SpmiMaster : public Storage {
 public:
  /// Words that the request queue holds. Synthetic: room for the most that a bridge posts at
  /// once, a full 192-byte LP command FIFO, which in its densest packing (five-byte write packets,
  /// each an extended write of a request word and two data words, and a closing read) takes 115
  /// words. It reports full while a longest request (a 16-byte extended write) would not fit.
  static constexpr size_t kRequestQueueWords = 128;

  SpmiMaster(Board& board, std::string name, uint64_t base);

  /// `id` is the slave id, 0-15. The slave stays the caller's.
  void Attach(uint8_t id, SpmiSlave& slave) { slaves_[id] = &slave; }
  void Detach(uint8_t id) { slaves_.erase(id); }
  /// A slave raises interrupt line `line` (0-255).
  void RaiseSlaveLine(unsigned line);
  Line& line() { return line_; }
  /// The answer to the next request that the master carries reaches the response queue only
  /// `delay` later, as from a slave that is slow to respond.
  void HoldNextAnswer(Duration delay) { hold_ = delay; }
  /// The requests carried, for a scenario to judge.
  const std::vector<uint32_t>& carried() const { return carried_; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  /// As after a loss of power.
  void Reset();

 private:
  /// The request at the head of the queue, once all its words are there.
  struct Request {
    uint32_t word;
    std::vector<uint8_t> data;  ///< Of a write.
    size_t words;
  };

  std::optional<Request> Head() const;
  bool enabled() const;
  void TryStart();
  void Finish();
  /// Carries the request on its slave: the response words, or a fault vector.
  void Carry(const Request& request);
  void Respond(uint32_t header, std::span<const uint8_t> data, bool notify);
  void Fault(uint32_t word, unsigned vector, uint32_t error);
  void Raise(unsigned vector);
  void Update();
  void ResetQueues();
  void Deliver();

  Board& board_;
  const std::string name_;
  std::map<uint8_t, SpmiSlave*> slaves_;
  std::deque<uint32_t> requests_;
  std::deque<uint32_t> responses_;
  std::deque<uint32_t> faults_;
  std::vector<uint32_t> carried_;
  rig::Timer carrying_;
  Duration hold_ = Duration::zero();
  /// A held answer: its words and whether it raises the response vector.
  std::vector<uint32_t> held_;
  bool held_notify_ = false;
  rig::Timer holding_;
  Line line_;
};

}  // namespace rig::camera
