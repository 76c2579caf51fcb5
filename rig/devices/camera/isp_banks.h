// The ISP's three register banks. Bank 0 holds the configuration block; banks 1 and 2 repeat the
// double-banked units and keep what is written to them. A loss of power brings back the reset
// image.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/camera/configuration_block.h"

namespace rig::camera {

class IspBanks {
 public:
  static constexpr unsigned kBanks = 3;
  static constexpr uint64_t kFirstBank = 0x2'2B80'0000;
  static constexpr uint64_t kBankStride = 0x10'0000;
  static constexpr uint64_t kBankSize = 0x9'8000;

  static constexpr uint64_t BankBase(unsigned bank) { return kFirstBank + bank * kBankStride; }

  /// `reset_image` is the bank's contents after power-on, the same for all three.
  IspBanks(Board& board, std::vector<std::byte> reset_image = {});

  ConfigurationBlock& configuration() { return configuration_; }
  Storage& bank(unsigned bank);
  /// As after a loss of power.
  void Reset();

 private:
  std::vector<std::byte> reset_image_;
  ConfigurationBlock configuration_;
  std::array<Storage, kBanks - 1> others_;
};

}  // namespace rig::camera
