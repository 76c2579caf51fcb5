// A camera module's calibration image as its maker lays it down: bytes at offsets, in the image's
// number forms, little-endian unless a field says otherwise. Builders of each layout derive from
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rig::camera::calibration {

class ModuleImage {
 public:
  static constexpr size_t kWholeImageSize = 4096;

  explicit ModuleImage(size_t size = kWholeImageSize) : bytes_(size) {}

  std::span<uint8_t> bytes() { return bytes_; }
  std::span<const uint8_t> bytes() const { return bytes_; }
  uint8_t* data() { return bytes_.data(); }
  uint8_t& operator[](size_t offset) { return bytes_.at(offset); }

  void Put8(size_t offset, uint8_t value) { bytes_.at(offset) = value; }
  void Put16(size_t offset, uint16_t value);
  void PutBe16(size_t offset, uint16_t value);
  void Put32(size_t offset, uint32_t value);
  void PutBe32(size_t offset, uint32_t value);
  void PutF16(size_t offset, double value);
  void PutF24(size_t offset, double value);
  void PutFixed8_8(size_t offset, double value);
  void PutF32(size_t offset, float value);
  void PutF64(size_t offset, double value);
  void PutBytes(size_t offset, std::span<const uint8_t> values);

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace rig::camera::calibration
