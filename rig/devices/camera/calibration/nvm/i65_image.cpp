#include "rig/devices/camera/calibration/nvm/i65_image.h"

#include <span>

#include "rig/devices/camera/calibration/nvm/number_forms.h"

namespace rig::camera::calibration {

I65Image::I65Image(bool wide) {
  Put8(0, wide ? 0xF3 : 0x14);
  Put8(4, 'P');
}

void I65Image::PutDistortion(size_t offset, double value, unsigned integerBits,
                             unsigned fractionBits) {
  const auto bytes = EncodeI65Value(value, integerBits, fractionBits);
  PutBytes(kDistortion + offset, std::span(bytes).first((1 + integerBits + fractionBits) / 8));
}

void I65Image::PutDistortionWord(size_t offset, int16_t value) {
  PutBe16(kDistortion + offset, static_cast<uint16_t>(value));
}

void I65Image::PutTransX(double value) {
  const auto bytes = EncodeI65Value(value, 7, 24);
  PutBytes(kExtrinsic, std::span(bytes).first(4));
}

}  // namespace rig::camera::calibration
