#include "rig/devices/camera/calibration/nvm/module_image.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "rig/devices/camera/calibration/nvm/number_forms.h"

namespace rig::camera::calibration {

void ModuleImage::Put16(size_t offset, uint16_t value) {
  Put8(offset, static_cast<uint8_t>(value));
  Put8(offset + 1, static_cast<uint8_t>(value >> 8));
}

void ModuleImage::PutBe16(size_t offset, uint16_t value) {
  Put8(offset, static_cast<uint8_t>(value >> 8));
  Put8(offset + 1, static_cast<uint8_t>(value));
}

void ModuleImage::Put32(size_t offset, uint32_t value) {
  Put16(offset, static_cast<uint16_t>(value));
  Put16(offset + 2, static_cast<uint16_t>(value >> 16));
}

void ModuleImage::PutBe32(size_t offset, uint32_t value) {
  PutBe16(offset, static_cast<uint16_t>(value >> 16));
  PutBe16(offset + 2, static_cast<uint16_t>(value));
}

void ModuleImage::PutF16(size_t offset, double value) { PutBytes(offset, EncodeF16(value)); }
void ModuleImage::PutF24(size_t offset, double value) { PutBytes(offset, EncodeF24(value)); }
void ModuleImage::PutFixed8_8(size_t offset, double value) {
  PutBytes(offset, EncodeFixed8_8(value));
}
void ModuleImage::PutF32(size_t offset, float value) {
  Put32(offset, std::bit_cast<uint32_t>(value));
}
void ModuleImage::PutF64(size_t offset, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  Put32(offset, static_cast<uint32_t>(bits));
  Put32(offset + 4, static_cast<uint32_t>(bits >> 32));
}

void ModuleImage::PutBytes(size_t offset, std::span<const uint8_t> values) {
  if (offset > bytes_.size() || values.size() > bytes_.size() - offset) {
    throw std::out_of_range("module image field past the end");
  }
  std::ranges::copy(values, bytes_.begin() + static_cast<ptrdiff_t>(offset));
}

}  // namespace rig::camera::calibration
