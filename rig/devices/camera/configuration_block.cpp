#include "rig/devices/camera/configuration_block.h"

#include <algorithm>

namespace rig::camera {
namespace {

constexpr uint64_t kIdentificationWord = 0x000;
constexpr uint64_t kTimeCodeControl = 0x0F0, kTimeCodeLow = 0x0F4, kTimeCodeHigh = 0x0F8;

}  // namespace

ConfigurationBlock::ConfigurationBlock(Board& board, uint64_t size)
    : Storage(size), time_code_(board) {}

uint64_t ConfigurationBlock::Read(uint64_t offset, unsigned size) {
  switch (offset) {
    case kIdentificationWord:
      return kIdentification;
    case kTimeCodeControl:
      return time_code_.control();
    case kTimeCodeLow:
      return time_code_.ReadLow();
    case kTimeCodeHigh:
      return time_code_.latched_high();
    default:
      return Peek(offset, size);
  }
}

void ConfigurationBlock::Write(uint64_t offset, unsigned size, uint64_t value) {
  switch (offset) {
    case kIdentificationWord:
    case kTimeCodeLow:
    case kTimeCodeHigh:
      return;
    case kTimeCodeControl:
      return time_code_.Control(value);
    default:
      return Poke(offset, size, value);
  }
}

void ConfigurationBlock::Reset(std::span<const std::byte> image) {
  Wipe();
  std::ranges::copy(image.first(std::min(image.size(), bytes().size())), bytes().begin());
  time_code_.Reset();
}

}  // namespace rig::camera
