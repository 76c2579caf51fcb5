// Bits per pixel of the front end's, the host's and the DMAs' formats, and the raw frame size
// formula that sizes every raw buffer.
#include "base/bits.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"

namespace {

/// Raw rows are padded to this many bytes.
constexpr uint64_t kRowAlignment = 64;
/// The largest statistics frame.
constexpr uint32_t kMaxStatSize = 11'643'480;

}  // namespace

uint32_t BayerFirstPixelConvert(eFEFirstPixelType type) {
  switch (type) {
    case 1:
      return 0;
    case 2:
      return 3;
    case 3:
      return 2;
    default:
      return 1;
  }
}

uint32_t RawPixelCountGet(eFEPixelFormat format) {
  switch (format) {
    case kFEPixelFormatRaw8:
      return 8;
    case kFEPixelFormatRaw10:
      return 10;
    case kFEPixelFormatRaw12:
      return 12;
    case kFEPixelFormatRaw14:
      return 14;
    case kFEPixelFormatRaw16:
      return 16;
  }
  return 0;
}

uint32_t PixelBitCountGet(eCIspOutputFormats format) {
  switch (format) {
    case 0:
    case 1:
      return 8;
    case 18:
    case 19:
    case 25:
    case 26:
      return 10;
    default:
      return 0;
  }
}

uint32_t DMAPixelCountGet(eDMAPixelFormat format) {
  switch (format) {
    case kDMARaw8:
    case kDMAYCC4228_1Plane:
    case kDMAYCC4228_2Plane:
    case kDMAYCC4208_2Plane:
      return 8;
    case kDMARaw10:
    case kDMAYCC42210_1Plane:
    case kDMAYCC42210_2Plane:
    case kDMAYCC42010_2Plane:
      return 10;
    case kDMARaw12:
      return 12;
    case kDMARaw14:
      return 14;
    case kDMARaw16:
      return 16;
    default:
      return 0;
  }
}

uint64_t RawImageBufferSizeGet(uint64_t width, uint64_t height, eFEPixelFormat format,
                               eFEPixelPackType pack) {
  const uint32_t bits = RawPixelCountGet(format);
  uint64_t row = 0;
  if (pack != 0) {
    // A whole number of bytes a pixel.
    row = ((bits >> 3) + ((bits & 6) != 0 ? 1 : 0)) * width;
  } else {
    // Bit-packed; the product is taken as a signed 32-bit value.
    const auto packed = static_cast<int32_t>(static_cast<uint32_t>(bits * width));
    row = static_cast<uint64_t>(static_cast<int64_t>((packed >> 3) + ((packed & 6) != 0 ? 1 : 0)));
  }
  const uint64_t padded = (row + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  return padded * height;
}

uint32_t MaxStatSizeGet() { return kMaxStatSize; }
