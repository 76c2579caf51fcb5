// A DMA shim with its FIFOs. The peripheral's side of each FIFO is a pair of plain calls.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "kernel/dev/wire/shim.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig {

class Shim : public Storage {
 public:
  using Direction = kernel::wire::shim::Direction;

  /// The transmit and the receive FIFO of one index, which share a window. Disabling one empties
  /// it.
  class FifoPair : public Storage {
   public:
    FifoPair(Shim& shim, uint32_t index);

    /// The peripheral delivers bytes. What finds no room is lost, with an event.
    void Push(std::span<const uint8_t> bytes);
    /// The peripheral takes up to `count` bytes. Getting fewer is an event.
    std::vector<uint8_t> Pull(size_t count);
    size_t BytesHeld(Direction direction) const { return contents_[Side(direction)].size(); }
    bool IsEnabled(Direction direction) const;
    /// One of the FIFO's own registers.
    uint32_t Register(Direction direction, uint32_t offset) const;
    bool WantsService(Direction direction) const;

    uint64_t Read(uint64_t offset, unsigned size) override;
    void Write(uint64_t offset, unsigned size, uint64_t value) override;

   private:
    size_t Capacity(Direction direction) const;
    size_t Level(Direction direction) const;
    bool CheckPortAccess(Direction direction, unsigned size);

    Shim& shim_;
    const base::Bit bit_;
    std::array<std::deque<uint8_t>, 2> contents_;
  };

  /// Only the interrupt registers of `block` are modelled.
  Shim(Board& board, const std::string& name, uint64_t base, uint64_t size, uint32_t block = 0);

  FifoPair& AddFifos(uint32_t index, uint64_t base);
  Line& data_interrupt() { return data_interrupt_; }
  Line& event_interrupt() { return event_interrupt_; }
  Line& error_interrupt() { return error_interrupt_; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  /// One bit a FIFO.
  struct Flags {
    uint32_t data_enabled = 0;
    uint32_t events_enabled = 0;
    uint32_t events = 0;
    uint32_t unavailable = 0;
  };

  static size_t Side(Direction direction) { return static_cast<size_t>(direction); }
  uint32_t DataStatus(Direction direction) const;
  uint32_t EventStatus(Direction direction) const;
  void Update();

  Board& board_;
  const std::string name_;
  const uint32_t block_;
  std::map<uint32_t, FifoPair> fifos_;
  std::array<Flags, 2> flags_;
  Line data_interrupt_;
  Line event_interrupt_;
  Line error_interrupt_;
};

}  // namespace rig
