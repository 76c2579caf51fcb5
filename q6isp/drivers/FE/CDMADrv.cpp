// The names and sizes of the DMA channels' pixel formats.
#include "q6isp/drivers/FE/CDMADrv.h"

#include <array>

namespace {

// One row per format number: both getters index the same table, so a format's name and size are
// kept together.
struct FormatRow {
  const char* name;
  uint8_t bitsPerPixel;
};

constexpr std::array<FormatRow, kDMAPixelFormatCount> kFormats = [] {
  std::array<FormatRow, kDMAPixelFormatCount> rows{};
  // Fills the gaps in the numbering, such as 5-7 and 22-31; without it their names would be null
  // pointers rather than a printable string.
  for (FormatRow& row : rows) row = {"UNKNOWN", 0};
  rows[kDMARaw8] = {"RAW8", 8};
  rows[kDMARaw10] = {"RAW10", 10};
  rows[kDMARaw12] = {"RAW12", 12};
  rows[kDMARaw14] = {"RAW14", 14};
  rows[kDMARaw16] = {"RAW16", 16};
  rows[kDMAARGB565] = {"ARGB565", 16};
  rows[kDMAARGB8888] = {"ARGB8888", 32};
  rows[kDMAARGB16] = {"ARGB16", 64};
  rows[kDMAYCC4228_1Plane] = {"YCC4228_1Plane", 16};
  rows[kDMAYCC42210_1Plane] = {"YCC42210_1Plane", 32};
  rows[kDMAYCC4228_2Plane] = {"YCC4228_2Plane", 16};
  // Each 10-bit sample counts as 16 bits here: 4:2:2 averages two samples a pixel, so 2 * 16 = 32,
  // not 20.
  rows[kDMAYCC42210_2Plane] = {"YCC42210_2Plane", 32};
  // 4:2:0 averages one and a half samples a pixel: 8 * 1.5 = 12, and 16 * 1.5 = 24 for the 10-bit
  // row below.
  rows[kDMAYCC4208_2Plane] = {"YCC4208_2Plane", 12};
  rows[kDMAYCC42010_2Plane] = {"YCC42010_2Plane", 24};
  rows[kDMAStatsRGB] = {"Stats_RGB", 32};
  rows[kDMAStatsSRGBLinear] = {"Stats_sRGBlinear", 32};
  rows[kDMAStatsSRGB] = {"Stats_sRGB", 32};
  rows[kDMAStatsYCC] = {"Stats_YCC", 32};
  rows[kDMAStatsCamYCC] = {"Stats_camYCC", 32};
  rows[kDMAStatsAFBayerYF0] = {"Stats_AFBayerYF0", 8};
  rows[kDMAStatsAFBayerYF1] = {"Stats_AFBayerYF1", 8};
  rows[kDMAStatsAFCamYF0] = {"Stats_AFCamYF0", 8};
  rows[kDMAStatsAFCamYF1] = {"Stats_AFCamYF1", 8};
  return rows;
}();

}  // namespace

const char* CDMADrv::GetDMAPixelFormatString(eDMAPixelFormat format) {
  return kFormats[format].name;
}

uint8_t CDMADrv::GetBitsPerPixel(eDMAPixelFormat format) { return kFormats[format].bitsPerPixel; }
