#include "rig/devices/camera/isp_banks.h"

#include <algorithm>
#include <string>

namespace rig::camera {

IspBanks::IspBanks(Board& board, std::vector<std::byte> reset_image)
    : reset_image_(std::move(reset_image)),
      configuration_(board, kBankSize),
      others_{Storage(kBankSize), Storage(kBankSize)} {
  for (unsigned index = 0; index < kBanks; ++index) {
    board.bus().AddDevice("ISP bank " + std::to_string(index), BankBase(index), kBankSize,
                          bank(index));
  }
  Reset();
}

Storage& IspBanks::bank(unsigned index) {
  return index == 0 ? configuration_ : others_.at(index - 1);
}

void IspBanks::Reset() {
  configuration_.Reset(reset_image_);
  const auto image = std::span(reset_image_).first(std::min(reset_image_.size(), kBankSize));
  for (Storage& storage : others_) {
    storage.Wipe();
    std::ranges::copy(image, storage.bytes().begin());
  }
}

}  // namespace rig::camera
