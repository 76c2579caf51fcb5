/*
 * Translates host memory addresses into one processor's view, adding a bus mapping for a second
 * view and removing it on destruction.
 */
#include "rig/hosts/camera/host_window.h"

#include <utility>

#include "rig/board/failure.h"

namespace rig {

HostWindow::HostWindow(HostMemory& memory) : memory_(memory), base_(memory.base()) {}

HostWindow::HostWindow(Board& board, HostMemory& memory, uint64_t base, std::string name)
    : board_(&board), memory_(memory), base_(base), name_(std::move(name)) {
  board.bus().AddMemory(name_, base_, memory.Bytes(memory.base(), memory.size()));
}

HostWindow::~HostWindow() {
  if (board_ != nullptr) board_->bus().Remove(name_);
}

uint64_t HostWindow::AddressOf(uint32_t host_address) const {
  // Testing against the base first keeps the unsigned subtraction from wrapping for an address
  // below the memory.
  if (host_address < memory_.base() || host_address - memory_.base() >= memory_.size())
    Fail("host address 0x%08x lies outside the host memory", host_address);
  return base_ + (host_address - memory_.base());
}

}  // namespace rig
