/*
 * Computes pictures from coordinates alone, so the same arguments give the same bytes on each
 * call. MovingBox and BoxOnBackground build planar pictures, and SemiPlanar repacks such a picture
 * by interleaving its two chroma planes. The plane sizes assume an even width and height.
 */
#include "rig/hosts/cendro2/test_picture.h"

#include <cstring>

namespace rig {

std::vector<uint8_t> MovingBox(uint32_t width, uint32_t height, uint32_t number) {
  constexpr uint32_t kBox = 24;
  std::vector<uint8_t> frame(width * height * 3 / 2);
  // Both dimensions must exceed 24, or the remainder is by zero or by a wrapped value. At width
  // 128 the box wraps after column 103: frame 21 gives 105 % 104 = 1.
  const uint32_t box_x = (5 * number) % (width - kBox), box_y = (3 * number) % (height - kBox);
  const auto in_box = [&](uint32_t x, uint32_t y) {
    return x >= box_x && x < box_x + kBox && y >= box_y && y < box_y + kBox;
  };
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Luma in the box falls by 4 a column, from 235 to 143, while the background wraps at 256.
      frame[y * width + x] =
          static_cast<uint8_t>(in_box(x, y) ? 235 - (x - box_x) * 4 : (x * 3 + y * 5) & 0xFF);
    }
  }
  uint8_t* const cb = frame.data() + width * height;
  uint8_t* const cr = cb + width * height / 4;
  for (uint32_t y = 0; y < height / 2; ++y) {
    for (uint32_t x = 0; x < width / 2; ++x) {
      // A chroma sample takes its side from the top left of its four luma samples.
      const bool box = in_box(2 * x, 2 * y);
      cb[y * width / 2 + x] = static_cast<uint8_t>(box ? 90 : 128 + (x & 7));
      cr[y * width / 2 + x] = static_cast<uint8_t>(box ? 200 : 128 - (y & 7));
    }
  }
  return frame;
}

std::vector<std::byte> SemiPlanar(std::span<const uint8_t> planar, uint32_t width,
                                  uint32_t height) {
  const size_t luma = size_t{width} * height, quarter = luma / 4;
  std::vector<std::byte> packed(luma + 2 * quarter);
  std::memcpy(packed.data(), planar.data(), luma);
  for (size_t i = 0; i < quarter; ++i) {
    packed[luma + 2 * i] = std::byte{planar[luma + i]};
    packed[luma + 2 * i + 1] = std::byte{planar[luma + quarter + i]};
  }
  return packed;
}

std::vector<uint8_t> BoxOnBackground(uint32_t width, uint32_t height, uint8_t box,
                                     uint8_t background) {
  // 128 fills all three planes and the loop then replaces only the luma.
  std::vector<uint8_t> picture(width * height * 3 / 2, 128);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const bool inside = x >= 32 && x < 96 && y >= 32 && y < 64;
      picture[y * width + x] = inside ? box : background;
    }
  return picture;
}

}  // namespace rig
