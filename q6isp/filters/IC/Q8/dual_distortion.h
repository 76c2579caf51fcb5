// The rear pair's answers to the host's distortion queries: a sensor's distortion calibration as
// the info record's scaled words, the extrinsic record with the signs the host expects, and the
// parameter block of the distortion data query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/filters/IC/CICCommand.h"

namespace q6isp {

/// DistortionDataGet's parameter block: words of one lens's `sDistortion` (0, 4, 5), the static
/// record's word 0, further `sDistortion` words (6, 9-14, 17, 18, 7, 33), then the static
/// record's 96 bytes from byte 8 (the extrinsic matrix).
struct sDistortionParams {
  Le<uint32_t> params[3];
  Le<uint32_t> staticWord0;
  Le<uint32_t> moreParams[11];
  std::byte staticValues[96];
};
static_assert(sizeof(sDistortionParams) == 156 && offsetof(sDistortionParams, staticValues) == 60);

}  // namespace q6isp

namespace q6isp::ic {

/// The calibration layout whose coefficients include order 0.
inline constexpr uint32_t kDistortionLayoutC306 = 0xC306;
inline constexpr double kDistortionScale = 1'000'000.0;

/// Words 0 to 38 of the info record from the calibration; words 7, 15, 23, 31 only from 0xC306.
void DistortionInfoFromCalibration(const sDistortionCalData& calibration,
                                   sCICCmdDistortionInfo& info);
/// Words 39 to 50: the static record's twelve extrinsic values × 10^6.
void DistortionInfoFromStatic(const sDistStatic& statics, sCICCmdDistortionInfo& info);
/// Flips the sign bit of the float words that the record's version names.
void ExtrinsicSignsConvert(std::span<std::byte, sizeof(sExtBaseCalData)> record);
/// The parameter block from one lens's parameters and static record.
sDistortionParams DistortionParamsOf(const sDistortion& params, const sDistStatic& statics);

}  // namespace q6isp::ic
