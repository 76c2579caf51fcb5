// How one processor of a board sees the host's memory: the same bytes at a base of its own.
#pragma once

#include <cstdint>
#include <string>

#include "rig/board/board.h"
#include "rig/hosts/vrn/host_memory.h"

namespace rig {

/// How one processor sees the board's host memory: the same bytes at `base` of the bus, a second
/// view unless `base` is where the memory lies.
class HostWindow {
 public:
  /// The processor sees host memory where it lies.
  explicit HostWindow(HostMemory& memory);
  /// A second view of the same bytes at `base`.
  HostWindow(Board& board, HostMemory& memory, uint64_t base, std::string name);
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  ~HostWindow();

  uint64_t base() const { return base_; }
  /// The address that this processor is given for `host_address` of the host memory.
  uint64_t AddressOf(uint32_t host_address) const;

 private:
  Board* board_ = nullptr;  ///< Set for a second view, which goes with the window.
  HostMemory& memory_;
  uint64_t base_;
  std::string name_;
};

}  // namespace rig
