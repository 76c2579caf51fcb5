// The focus-map frames of the focus test image: the scenario lends host memory holding one AFE
// buffer of phase records, and the "fmframe" step posts it with its metadata to the phase-detection
// filter's AFE input of channel 0 and writes back what the filter posted for the frame.
//
// The buffer covers the AFE window `kCrop` of a kind-3 sensor (grid steps 8 x 4, two phase rows a
// cell row); the window lies on the grid, its first column an H0 site.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/pdaf.h"

namespace focus_test {

struct FocusMapExchange {
  static constexpr uint32_t kCropX = 18 + 16 * 100, kCropY = 13 + 4 * 300;
  static constexpr uint32_t kColumns = 128, kCellRows = 128;
  static constexpr uint32_t kGridStepX = 8, kGridStepY = 4;
  static constexpr size_t kPlaneBytes = size_t{kColumns} * kCellRows * 2 * 8;

  base::Le<uint32_t> frameNumber;
  base::Le<uint16_t> lens;
  base::Le<uint16_t> results;  ///< Out: the results the filter posted for the frame.
  base::Le<uint32_t> status;   ///< Out: of the last result.
  base::Le<uint32_t> resultFrame;
  q6isp::wire::FocusMap focusMap;  ///< Out: the last result's.
  std::byte plane[kPlaneBytes];
};

/// Bits of the "fmframe" step's answer.
namespace fmframe {
inline constexpr uint64_t kPosted = 1u << 0;
inline constexpr uint64_t kNoFilter = 1u << 30;
inline constexpr uint64_t kRefused = 1u << 31;
}  // namespace fmframe

}  // namespace focus_test
