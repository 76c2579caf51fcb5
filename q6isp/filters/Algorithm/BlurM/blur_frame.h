// What the blur-metric filter does with a frame's memory: the context's cached view, the pyramid
// levels as the metric reads them, the cache maintenance around the host, and the frame's prints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/blur_metric.h"
#include "vrn/buffer/CBuffer.h"

namespace q6isp {
struct sMetaData;
}

namespace q6isp::blur_frame {

/// Statuses of the host's answers and file writes, and their names.
inline constexpr uint32_t kParameterError = 3;
inline constexpr uint32_t kOtherError = 5;
inline constexpr uint32_t kTearDown = 6;
const char* StatusName(int status);

/// A level's side: the image's halved with rounding up `level` + 1 times.
uint32_t LevelSide(uint32_t imageSide, size_t level);

/// The context at its cached address; null when the memory cannot be reached.
wire::BlurM::Context* CachedContext(uint64_t address);
/// A pyramid plane's luma at its cached address; null for a plane without memory.
const uint8_t* CachedLevel(const vrn::Plane& plane);

/// The input descriptions of levels 0 to 2 of the image's pyramid.
void FillInputs(wire::BlurM::Context& context, const CBuffer& pyramid, uint32_t width,
                uint32_t height);

// Cache maintenance of the context at `address`: the whole record, and its result (the first 12
// bytes and the output).
void CleanContext(uint64_t address);
void CleanResult(uint64_t address);
void InvalidateResult(uint64_t address);

/// The frame's header and windows, for the debug mask.
void PrintFrame(const sMetaData& metaData, size_t workAreaBytes);

}  // namespace q6isp::blur_frame
