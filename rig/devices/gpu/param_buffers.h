// The GPU's side of the parameter buffers: the slots that the firmware acquires, the read-back of
// a buffer's pointers into its descriptor and the reload from it, and the pages that vertex work
// takes. The GPU keeps a buffer's head, tail and full flag while it holds the buffer: it loads
// them from the descriptor on a reload or at the first use, writes them back on a read-back and
// then forgets them, so that the next use reads what the firmware wrote. Pages are counted, not
// read: pixel work returns none here.
//
//   ParamBuffers buffers(registers, bus);
//   buffers.SetDescriptors(table);            // the bus address of the descriptor table
//   const uint32_t taken = buffers.Take(index, 8);
#pragma once

#include <cstdint>
#include <map>

#include "rig/board/bus.h"
#include "rig/board/storage.h"

namespace rig {

class ParamBuffers {
 public:
  ParamBuffers(Storage& registers, Bus& bus) : registers_(registers), bus_(bus) {}

  /// Where the descriptors lie, 16 bytes by buffer index; until it is set nothing is loaded.
  void SetDescriptors(uint64_t bus_address) { descriptors_ = bus_address; }

  /// Answers a write to one of the buffer registers; false for any other register.
  bool Written(uint64_t offset, uint64_t value);
  /// Takes up to `wanted` pages of the buffer loaded under `index`; answers how many it got.
  uint32_t Take(uint32_t index, uint32_t wanted);

  /// Pages taken so far, and slot grants.
  uint64_t taken() const { return taken_; }
  uint64_t grants() const { return grants_; }

 private:
  struct Held {
    uint32_t pages = 0;
    uint32_t head = 0;
    uint32_t tail = 0;
    bool full = false;
  };

  Held* Load(uint32_t index);
  void WriteBack(uint32_t index, const Held& held);

  Storage& registers_;
  Bus& bus_;
  uint64_t descriptors_ = 0;
  std::map<uint32_t, Held> held_;
  uint64_t taken_ = 0;
  uint64_t grants_ = 0;
};

}  // namespace rig
