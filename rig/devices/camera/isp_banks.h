// The ISP's three register banks. Bank 0 holds the configuration block; banks 1 and 2 repeat the
// double-banked units and keep what is written to them. A loss of power brings back the reset
// image.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/camera/configuration_block.h"

namespace rig::camera {

class IspBanks {
 public:
  static constexpr unsigned kBanks = q6isp::wire::kBankCount;
  static constexpr uint64_t kBankSize = q6isp::wire::kBankSize;

  static constexpr uint64_t BankBase(unsigned bank) { return q6isp::wire::BankBase(bank); }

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
