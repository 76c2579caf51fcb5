/*
 * Puts plain storage on the board's bus for as long as the object lives, and lets callers look a
 * register up by its absolute bus address.
 */
#include "rig/devices/camera/isp_window.h"

#include "rig/board/failure.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig::camera {
namespace {

constexpr char kName[] = "ISP register window";
constexpr uint64_t kBase = bsp::wire::kIspRegistersBase;
constexpr uint64_t kSize = bsp::wire::kIspRegistersSize;

}  // namespace

IspWindow::IspWindow(Board& board) : Storage(kSize), board_(board) {
  board_.bus().AddDevice(kName, kBase, kSize, *this);
}

IspWindow::~IspWindow() { board_.bus().Remove(kName); }

uint32_t IspWindow::Register(uint64_t address) const {
  // The lower bound is tested first because the unsigned subtraction would wrap below kBase;
  // adding 4 makes the whole word fit.
  if (address < kBase || address - kBase + sizeof(uint32_t) > kSize) {
    Fail("%#lx lies outside the ISP's register window", address);
  }
  return Peek32(address - kBase);
}

}  // namespace rig::camera
