// A ring of events that one interrupt handler fills and one task drains, without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "vrn/core/CObject.h"
#include "vrn/core/heap_array.h"

class CInterruptBuffer : public CObject {
 public:
  /// What the fields mean is between the handler and the task.
  struct Node {
    uint32_t word0;
    uint32_t word1;
    uint64_t value;
    uint32_t flag;
  };
  static_assert(sizeof(Node) == 24);

  /// Holds `depth` nodes.
  CInterruptBuffer(const char* name, CObject* parent, uint32_t depth);

  /// False when the ring is full: the node is dropped and the overflow noted.
  bool Put(const Node& node);
  [[nodiscard]] std::optional<Node> Take();

  bool IsEmpty() const { return read_index_.load() == write_index_.load(); }
  bool HasOverflowed() const { return overflowed_.load(); }
  void OverflowClear() { overflowed_.store(false); }
  /// Nodes offered, dropped ones too, and nodes taken.
  uint32_t WriteCountGet() const { return write_count_; }
  uint32_t ReadCountGet() const { return read_count_; }
  int Info() const override;

 private:
  uint32_t Next(uint32_t index) const { return index + 1 == nodes_.size() ? 0 : index + 1; }

  vrn::HeapArray<Node> nodes_;
  std::atomic<uint32_t> write_index_ = 0;
  std::atomic<uint32_t> read_index_ = 0;
  std::atomic<bool> overflowed_ = false;
  uint32_t write_count_ = 0;
  uint32_t read_count_ = 0;
};
