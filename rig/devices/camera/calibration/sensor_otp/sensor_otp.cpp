// The sensors' one-time-programmable images: see sensor_otp.h.
#include "rig/devices/camera/calibration/sensor_otp/sensor_otp.h"

#include <cstddef>

namespace rig::camera::calibration {
namespace {

void Place(std::vector<uint8_t>& image, const std::vector<std::pair<uint16_t, uint8_t>>& bytes) {
  for (const auto& [offset, value] : bytes) image.at(offset) = value;
}

/// Appends `bits` of `value` to a most-significant-first stream at `bit`.
void PutBits(std::vector<uint8_t>& image, size_t& bit, uint32_t value, unsigned bits) {
  for (unsigned i = bits; i-- > 0; ++bit) {
    if (((value >> i) & 1) != 0) image.at(bit / 8) |= static_cast<uint8_t>(0x80 >> (bit % 8));
  }
}

}  // namespace

std::vector<uint8_t> EncodeImx229Otp(const Imx229Otp& spec) {
  std::vector<uint8_t> image(688, 0);
  Place(image, spec.bytes);
  image[0x60] = spec.shadingFlags;
  unsigned sum = 0;
  for (size_t i = 0; i < 396; ++i) {
    image[0x63 + i] = spec.grid.empty() ? static_cast<uint8_t>(i & 0xFF) : spec.grid.at(i);
    sum += image[0x63 + i];
  }
  if (spec.shadingChecksum) image[0x1EF] = static_cast<uint8_t>(-sum & 0xFF);
  const auto list = [&](size_t at, const std::vector<Imx229Defect>& defects, uint8_t count) {
    image[at] = count != 0 ? count : static_cast<uint8_t>(defects.size());
    for (size_t i = 0; i < defects.size(); ++i) {
      const Imx229Defect& d = defects[i];
      image[at + 1 + 3 * i] = static_cast<uint8_t>(d.x >> 4);
      image[at + 2 + 3 * i] = static_cast<uint8_t>((d.x & 0x0F) << 4 | (d.y >> 8 & 0x0F));
      image[at + 3 + 3 * i] = static_cast<uint8_t>(d.y);
    }
  };
  list(0x200, spec.list1, 0);
  list(0x220, spec.list2, spec.list2Count);
  return image;
}

std::vector<uint8_t> EncodeImx314Otp(const Imx314Otp& spec) {
  std::vector<uint8_t> image(2176, 0);
  image[0] = spec.version;
  Place(image, spec.bytes);
  // The shading block of the newer layout: flags, two header bytes, 468 grid bytes, checksum.
  constexpr size_t kShading = 96;
  image[kShading] = spec.shadingFlags;
  image[kShading + 1] = spec.shadingHeader[0];
  image[kShading + 2] = spec.shadingHeader[1];
  unsigned sum = spec.shadingFlags + spec.shadingHeader[0] + spec.shadingHeader[1];
  for (size_t i = 0; i < 468; ++i) {
    image[kShading + 3 + i] =
        spec.grid.empty() ? static_cast<uint8_t>(7 * i & 0xFF) : spec.grid.at(i);
    sum += image[kShading + 3 + i];
  }
  image[kShading + 471] = static_cast<uint8_t>(-sum & 0xFF);
  image[0x866] = spec.defectLayout;
  // Count byte, then entries of (x + 8, y + 56, type) packed most significant bit first.
  struct Layout {
    uint16_t offset[2];
    unsigned bits, xShift, yShift;
  };
  constexpr Layout kLayouts[7] = {{{0x3C0, 0x600}, 26, 14, 2}, {{0x402, 0x642}, 24, 12, 0},
                                  {{0x412, 0x652}, 24, 12, 0}, {{0x48B, 0x6CB}, 24, 12, 0},
                                  {{0x53D, 0x77D}, 26, 14, 2}, {{0x572, 0x7B2}, 25, 13, 1},
                                  {{0, 0x5E0}, 24, 12, 0}};
  const size_t layout = (spec.defectLayout & 7) == 1 ? 0 : 1;
  for (size_t c = 0; c < 7; ++c) {
    const Layout& l = kLayouts[c];
    if (l.offset[layout] == 0 || spec.categories[c].empty()) continue;
    image[l.offset[layout]] = static_cast<uint8_t>(spec.categories[c].size());
    size_t bit = size_t{l.offset[layout] + 1u} * 8;
    for (const Imx314Defect& d : spec.categories[c]) {
      const uint32_t entry =
          uint32_t{d.x + 8u} << l.xShift | uint32_t{d.y + 56u} << l.yShift | d.type;
      PutBits(image, bit, entry, l.bits);
    }
  }
  return image;
}

}  // namespace rig::camera::calibration
