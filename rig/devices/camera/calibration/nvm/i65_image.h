// The I65 module's whole image: build bytes from 0, the tele module's extrinsic translation at
// 1056, the distortion calibration from 1440, in the layout's big-endian fixed point.
#pragma once

#include <cstdint>

#include "rig/devices/camera/calibration/nvm/module_image.h"

namespace rig::camera::calibration {

class I65Image : public ModuleImage {
 public:
  static constexpr size_t kDistortion = 1440, kExtrinsic = 1056;

  /// Byte 0 0xF3 for the wide module, 0x14 for the tele one; byte 4 (the build) 'P'.
  explicit I65Image(bool wide);

  /// `value` at `offset` of the distortion area, in format `integerBits`/`fractionBits`.
  void PutDistortion(size_t offset, double value, unsigned integerBits, unsigned fractionBits);
  /// A two's-complement big-endian word at `offset` of the distortion area.
  void PutDistortionWord(size_t offset, int16_t value);
  void PutTransX(double value);
};

}  // namespace rig::camera::calibration
