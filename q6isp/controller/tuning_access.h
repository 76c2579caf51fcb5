// The channel's sensor tuning parameters, reached through the tuning service, for the files that
// cannot take the tuning's headers beside the filters'.
#pragma once

#include <cstddef>
#include <cstdint>

namespace q6isp::controller {

/// Nothing when the channel has no tuning parameters.
void TuningPropertyWrite(uint32_t channel, uint32_t id, uint32_t value);
void TuningPropertyRead(uint32_t channel, uint32_t id, uint32_t* value);

/// The tone curve's lux-adaptation tables and their biases, one after the other in the tuning's
/// two tables; false when the channel's tuning lacks either.
struct ToneCurveLuxTables {
  const std::byte* tables;
  size_t tablesSize;
  const std::byte* biases;
  size_t biasesSize;
};
bool ToneCurveLuxTablesGet(uint32_t channel, ToneCurveLuxTables* out);
/// The tuning's least and greatest HDR exposure ratio (8.8); false when it gives none.
bool ExposureRatioLimitsGet(uint32_t channel, int* lowest, int* highest);

}  // namespace q6isp::controller
