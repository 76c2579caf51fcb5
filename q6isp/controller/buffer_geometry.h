// The plane geometry of a channel's pools, computed from the host's output configuration and the
// configuration's sizes: pure arithmetic, with no pool, filter or task behind it.
//
// Sizes are computed in 64 bits. A plane larger than a pool can describe (2^32 − 1 bytes) leaves
// the output without planes: the caller clears the pool's geometry and reports it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// A statistics-pixel output's size: its ratios to the configured raw size and its pixel bytes.
struct sStatPixelOutputInfo {
  uint16_t ratioH;
  uint16_t ratioV;
  uint16_t bytesPerPixel;
  uint16_t width;
  uint16_t height;
};
static_assert(sizeof(sStatPixelOutputInfo) == 10);

namespace q6isp::controller {

/// Planes of one pool, as the pool takes them.
struct PlaneSet {
  struct Plane {
    uint64_t size;
    uint32_t stride;
  };
  uint32_t count = 0;
  std::array<Plane, 3> planes{};
  /// A plane would not fit a pool's 32-bit size.
  bool oversize = false;
};

/// What the host asked of one back-end output.
struct OutputRequest {
  uint32_t format;
  uint32_t height;
  uint32_t bufferHeight;
  uint32_t paddingRows;
  uint32_t stride[3];
};

/// The planes of an output pool by format: rows = pad + H + P, pad = (B − H) / 2 (0 when B ≤ H).
PlaneSet OutputPlanes(const OutputRequest& request);

/// x rounded up to a multiple of 64.
constexpr uint64_t RoundUp64(uint64_t x) { return (x + 63) & ~uint64_t{63}; }

/// The local streaming buffers a channel needs.
struct StreamingBufferInputs {
  bool sifrEnable;
  uint32_t sifrMode;
  uint64_t frameHistoryDepth;
  /// 8.8 frames a second.
  uint32_t frameRate;
  /// The least frame-skipping ratio of the synchronised group.
  uint32_t minFrameSkippingRatio;
};
uint32_t LocalStreamingBufferCount(const StreamingBufferInputs& inputs, bool doubled);

/// One entry of the pool report, or none for a slot that is not reported.
struct PoolReportSizes {
  uint32_t metaDataSize;       ///< The capture filter's, before rounding.
  uint32_t fdOutputSize;       ///< The graph's face-detection output.
  uint32_t depthMetaDataSize;  ///< The graph's, before rounding.
  uint32_t sensorRawWidth;
  uint32_t sensorRawHeight;
  uint32_t secondWidth;  ///< W2 and H2 of the configuration.
  uint32_t secondHeight;
  uint32_t configurationSize;  ///< Slot 23's size field of the configuration.
  uint32_t splitPDSize;
  uint32_t splitPDAlignment;
};
struct PoolReportEntry {
  bool reported;
  uint16_t kind;
  uint16_t alignment;
  uint32_t size;
};
PoolReportEntry PoolReportFor(uint32_t slot, const PoolReportSizes& sizes);

}  // namespace q6isp::controller
