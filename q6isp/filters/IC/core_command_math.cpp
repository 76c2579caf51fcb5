// The core capture commands' arithmetic that needs no filter: the sensor interface's settings
// word and transfer bits (code 42), and the match of a camera calibration to a configuration
// (code 198).
#include <cmath>

#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/core_command_records.h"

namespace q6isp::core_cmd {
namespace {

namespace mode = capture_mode;

/// Bits a pixel of a SIF pixel format, and of its container.
constexpr uint32_t PixelBits(uint32_t format) {
  switch (format) {
    case 0:
      return 8;
    case 1:
      return 10;
    case 2:
      return 12;
    case 15:
      return 16;
    default:
      return 14;
  }
}
constexpr uint32_t ContainerBits(uint32_t format) { return format == 0 ? 8 : 16; }
constexpr uint32_t kUnpacked = 1;
/// A calibration matches a configuration whose width is within this of the aspect's.
constexpr double kCalibrationTolerance = 10.0;

}  // namespace

uint32_t SifTransferBits(uint32_t format, uint32_t pack) {
  return pack == kUnpacked ? ContainerBits(format) : PixelBits(format);
}

uint64_t SifSettingsWord(uint64_t word, uint32_t format, uint32_t pack, uint32_t flag1,
                         uint8_t flag2) {
  word = mode::kPixelFormat.with(word, format & 0xFF);
  word = mode::kPacking.with(word, pack & 0xF);
  word = mode::kCompression.with(word, flag1 & 0xF);
  word = mode::kCompressedRaw.with(word, flag2 & 1);
  return mode::kSifCleared.with(word, 0);
}

int32_t CalibrationConfigurationMatch(std::span<const sCImageSensorConfig* const> configurations,
                                      uint16_t width, uint16_t height) {
  const double aspect = height == 0 ? 0.0 : static_cast<double>(width) / height;
  for (size_t i = 0; i < configurations.size(); ++i) {
    const sCImageSensorConfig* c = configurations[i];
    if (c == nullptr || height == 0) continue;
    const double expected = aspect * c->height;
    if (std::fabs(c->width - expected) <= kCalibrationTolerance && c->hBinning == 0 &&
        c->vBinning == 0) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

}  // namespace q6isp::core_cmd
