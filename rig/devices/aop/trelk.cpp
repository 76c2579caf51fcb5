/*
 * Sets up the device's register window, a second plain storage region and its data FIFOs, and puts
 * them on the board's bus. The window acts on one register only, the parking port, whose request
 * is answered later by a timer.
 */
#include "rig/devices/aop/trelk.h"

#include <string>

#include "zizov/wire/trelk.h"

namespace rig {
namespace {

namespace tw = spu::trelk;

constexpr uint32_t kIdentityWord = 0x7E1C'0002;
constexpr uint32_t kCores = 2;
/// Channel slots of each core, in its capability word.
constexpr uint32_t kSlots[kCores] = {2, 4};

}  // namespace

TrelkWindow::TrelkWindow(Board& board)
    : Storage(tw::kWindowSize), park_timer_(board, [this] { Park(); }) {
  Poke32(tw::kIdentity, kIdentityWord);
  Poke32(tw::kCoreCount, kCores);
  for (uint32_t core = 0; core < kCores; ++core)
    Poke32(core * tw::core::kStride + tw::core::kCapability, kSlots[core]);
}

// The value is stored first, whatever the offset. A nonzero parking request with a delay
// configured starts the timer; zero, or no delay, cancels a pending parking and clears both status
// and interrupt.
void TrelkWindow::Write(uint64_t offset, unsigned size, uint64_t value) {
  Poke(offset, size, value);
  if (offset != tw::PortWord(tw::kParkingPort)) return;
  if (value != 0 && parking_delay_) {
    park_timer_.Start(*parking_delay_);
    return;
  }
  park_timer_.Stop();
  Poke32(tw::PortWord(tw::kParkingStatusPort), 0);
  parking_interrupt_.Set(false);
}

void TrelkWindow::Park() {
  ++parkings_;
  // The status is set before the interrupt rises, so whoever responds to the line already finds
  // it.
  Poke32(tw::PortWord(tw::kParkingStatusPort), kParkedStatus);
  parking_interrupt_.Set(true);
}

Trelk::Trelk(Board& board) : window_(board), misc_(tw::kMiscSize) {
  board.bus().AddDevice("trelk", tw::kWindowBase, tw::kWindowSize, window_);
  board.bus().AddDevice("trelk-w misc", tw::kMiscBase, tw::kMiscSize, misc_);
  for (size_t index = 0; index < data_fifos_.size(); ++index) {
    data_fifos_[index] = std::make_unique<Storage>(tw::kDataFifoSize);
    board.bus().AddDevice("trelk data fifo " + std::to_string(index), tw::kDataFifoBase[index],
                          tw::kDataFifoSize, *data_fifos_[index]);
  }
}

}  // namespace rig
