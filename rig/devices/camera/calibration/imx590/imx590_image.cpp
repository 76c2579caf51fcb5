#include "rig/devices/camera/calibration/imx590/imx590_image.h"

#include <bit>
#include <span>

namespace rig::camera::calibration {

namespace {

class Placer {
 public:
  explicit Placer(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void Byte(size_t at, uint8_t value) { bytes_.at(at) = value; }
  void Bytes(size_t at, std::span<const uint8_t> values) {
    for (size_t i = 0; i < values.size(); ++i) Byte(at + i, values[i]);
  }
  void Le32(size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) Byte(at + i, static_cast<uint8_t>(value >> (8 * i)));
  }
  void Float(size_t at, float value) { Le32(at, std::bit_cast<uint32_t>(value)); }
  void Be16(size_t at, uint16_t value) {
    Byte(at, static_cast<uint8_t>(value >> 8));
    Byte(at + 1, static_cast<uint8_t>(value));
  }

 private:
  std::vector<uint8_t>& bytes_;
};

}  // namespace

std::vector<uint8_t> EncodeImx590Calibration(const Imx590Calibration& f, uint8_t fill) {
  std::vector<uint8_t> bytes(kImx590CalibrationBytes, fill);
  Placer at(bytes);
  at.Byte(0, f.memory_version);
  at.Bytes(1, f.project);
  at.Byte(4, f.layout);
  at.Byte(5, f.configuration);
  constexpr size_t kVendor[] = {7, 8, 9, 11, 12, 13};
  for (size_t i = 0; i < 6; ++i) at.Byte(kVendor[i], f.vendor[i]);

  for (size_t i = 0; i < 3; ++i) at.Le32(329 + 4 * i, f.words[i]);
  at.Byte(341, f.calibration_byte);
  for (size_t i = 0; i < 3; ++i) at.Float(342 + 4 * i, f.coefficients[i]);
  at.Be16(354, f.mask);
  at.Bytes(356, f.spots);
  at.Byte(382, f.coefficient_version);
  constexpr size_t kPrinted[] = {386, 4775, 4776, 4777};
  for (size_t i = 0; i < 4; ++i) at.Byte(kPrinted[i], f.printed[i]);

  at.Be16(2680, f.mask2);
  at.Bytes(2682, f.spots2);
  for (size_t i = 0; i < 3; ++i) at.Float(2686 + 4 * i, f.coefficients2[i]);
  at.Byte(2698, f.coefficient_version2);
  constexpr size_t kPrinted2[] = {2699, 2700, 2701, 2727, 2728};
  for (size_t i = 0; i < 5; ++i) at.Byte(kPrinted2[i], f.printed2[i]);
  at.Bytes(2702, f.spots3);
  at.Bytes(15340, f.spots4);
  at.Be16(15357, f.vset);
  return bytes;
}

}  // namespace rig::camera::calibration
