// The GPU's side of the parameter buffers: the slots that the firmware acquires, the read-back of
// a buffer's pointers into its descriptor and the reload from it, the pages that vertex work takes
// and that pixel work gives back. The GPU keeps a buffer's head, tail and full flag while it holds
// the buffer: it loads them from the descriptor on a reload or at the first use, writes them back
// on a read-back and then forgets them, so that the next use reads what the firmware wrote.
//
// A page is a number in the buffer's page list, which lies in a context's GPU address space: the
// GPU reads it at the head through the context's translation tables, and pixel work writes every
// page that it consumed back at the tail. A page number that the GPU takes while it already
// holds it would be memory that two parts of one render write at once: the run fails.
//
//   ParamBuffers buffers(registers, bus);
//   buffers.SetDescriptors(table);             // the bus address of the descriptor table
//   buffers.SetSpace(context_table, 7);        // where the page lists are reached
//   const uint32_t taken = buffers.Take(index, 8);
//   buffers.Return(index);                     // pixel work on the buffer finished
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "rig/board/bus.h"
#include "rig/board/storage.h"

namespace rig {

class ParamBuffers {
 public:
  ParamBuffers(Storage& registers, Bus& bus) : registers_(registers), bus_(bus) {}

  /// Where the descriptors lie, 16 bytes by buffer index; until it is set nothing is loaded.
  void SetDescriptors(uint64_t bus_address) { descriptors_ = bus_address; }
  /// The context table (bus address) and the context whose space holds the page lists.
  void SetSpace(uint64_t context_table, uint32_t context) {
    context_table_ = context_table;
    context_ = context;
  }

  /// Answers a write to one of the buffer registers; false for any other register.
  bool Written(uint64_t offset, uint64_t value);
  /// Takes up to `wanted` pages of the buffer loaded under `index`; answers how many it got.
  uint32_t Take(uint32_t index, uint32_t wanted);
  /// Pixel work on the buffer loaded under `index` finished: the pages taken from it go back to
  /// its list. Answers how many.
  uint32_t Return(uint32_t index);
  /// The next return keeps `pages` of them, as a GPU that loses track of them would.
  void Lose(uint32_t pages) { lose_ = pages; }

  /// Pages taken and given back so far, and slot grants.
  uint64_t taken() const { return taken_; }
  uint64_t returned() const { return returned_; }
  uint64_t grants() const { return grants_; }
  /// The page numbers that the GPU holds of the buffer under `index`, oldest first.
  std::vector<uint32_t> held(uint32_t index) const;

 private:
  struct Pointers {
    uint64_t list = 0;  ///< GPU virtual.
    uint32_t pages = 0;
    uint32_t head = 0;
    uint32_t tail = 0;
    bool full = false;
  };

  Pointers* Load(uint32_t index);
  void WriteBack(uint32_t index, const Pointers& pointers);
  /// Entry `position` of the page list, as a bus address; fails the run when it is not mapped.
  uint64_t Entry(uint32_t index, const Pointers& pointers, uint32_t position);
  /// The GPU's walk of the context's tables.
  std::optional<uint64_t> Translate(uint64_t address);

  Storage& registers_;
  Bus& bus_;
  uint64_t descriptors_ = 0;
  uint64_t context_table_ = 0;
  uint32_t context_ = 0;
  std::map<uint32_t, Pointers> loaded_;
  /// By buffer index, the pages taken and not given back; and all of them.
  std::map<uint32_t, std::vector<uint32_t>> out_;
  std::set<uint32_t> holding_;
  uint32_t lose_ = 0;
  uint64_t taken_ = 0;
  uint64_t returned_ = 0;
  uint64_t grants_ = 0;
};

}  // namespace rig
