#include "rig/devices/camera/calibration/dual_module_images.h"

#include <array>

namespace rig::camera::calibration {

uint8_t DualModuleShadingByte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

BlockImage DualModuleImage505(uint16_t shadingOffset) {
  BlockImage image(6144, 2);
  image.Byte(4, 0x40);  // Read as the capacity byte by an EEPROM that holds the image.
  Block build(39);
  build.U8(0, 0x01).U16(2, 54).U8(4, 3).U8(5, 0x28).U8(6, 0x32).U8(7, 0x41);
  image.Place(header2::kBuildInfo, 0x40, build);
  Block colour(66);
  colour.U8(0, 0x01)
      .U16(2, 0x0240)
      .U16(4, 0x0170)
      .U16(6, 0x01A0)
      .U16(8, 0x0200)
      .U16(14, 0x00C0)
      .U16(16, 0x0300)
      .U16(20, 0x00A0)
      .U16(22, 0x0320)
      .U16(24, 0x0210);
  image.Place(header2::kColorAFCal, 0x80, colour);
  std::array<uint8_t, 660> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = DualModuleShadingByte(i);
  image.Place(header2::kColorShading, shadingOffset, ShadingBlock(0x07, 0, 0, table));
  return image;
}

}  // namespace rig::camera::calibration
