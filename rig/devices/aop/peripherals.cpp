#include "rig/devices/aop/peripherals.h"

#include <algorithm>
#include <string>

#include "rig/board/failure.h"
#include "zizov/wire/board.h"

namespace rig {
namespace {

namespace board = spu::board;

std::vector<kernel::wire::pmgr::Domain> Domains() {
  std::vector<kernel::wire::pmgr::Domain> domains;
  for (uint32_t index = 0; index < std::size(board::kDomainKeys); ++index)
    domains.push_back(board::DomainRow(index));
  return domains;
}

}  // namespace

AopPeripherals::AopPeripherals(Board& board)
    : power_manager_(board, "aop power manager", board::kPowerManagerBase, board::kPowerManagerSize,
                     Domains()),
      wake_controls_(board, "aop wake controls", board::kWakeControlBase, board::kWakeRequestOffset,
                     board::kWakeStatusOffset) {
  for (size_t block = 0; block < gpio_.size(); ++block) {
    gpio_[block] = std::make_unique<GpioController>(board, "aop gpio " + std::to_string(block),
                                                    board::kGpioBase[block]);
  }
  std::vector<uint64_t> bases(std::begin(board::kTunableBases), std::end(board::kTunableBases));
  // The page at kSpareWindow is the system management controller's doorbells: its peer answers.
  bases.insert(bases.end(), {board::kAlwaysOnRegisters, board::kScmRegisterBlocks[0],
                             board::kScmRegisterBlocks[1]});
  for (const uint64_t base : bases) {
    auto storage = std::make_unique<Storage>(board::kWindowSize);
    board.bus().AddDevice("aop registers", base, board::kWindowSize, *storage);
    windows_.push_back({base, std::move(storage)});
  }
  for (size_t index = 0; index < uarts_.size(); ++index) {
    uarts_[index] = std::make_unique<Uart>(board, "aop uart " + std::to_string(index),
                                           board::kUartBases[index]);
  }
  board.bus().AddDevice("camera doorbells", board::kCameraDoorbellPage, board::kWindowSize,
                        camera_doorbells_);
}

bool AopPeripherals::HostForcedAwake() const {
  return (wake_controls_.requests() >> board::kWakeBitOf(2) & 1) != 0;
}

Storage& AopPeripherals::window(uint64_t base) {
  const auto found = std::ranges::find(windows_, base, &Window::base);
  if (found == windows_.end())
    Fail("no register window at %#llx", static_cast<unsigned long long>(base));
  return *found->storage;
}

void AopPeripherals::LosePower() {
  for (Window& window : windows_) window.storage->Wipe();
}

}  // namespace rig
