// The host-visible records of the global tone curve: its section of the host metadata (also read
// back when the host supplies custom parameters), the RGBY histogram section, and the lux
// adaptation tables that the host's tone-curve commands carry unchanged. Values are 8.8 (256 =
// 1.0) unless said otherwise; lux points are in the table's lux scale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

using base::Le;

/// The host metadata's tone-curve section, 24 bytes.
struct sCIspMetaDataSharedToneCurve {
  Le<uint16_t> changed;     ///< 1 when the curve was rebuilt for this frame.
  Le<uint16_t> blackLevel;  ///< The BLACKLEVEL parameter in use.
  Le<uint16_t> black;       ///< 1/256 of the input range.
  Le<uint16_t> scale;
  Le<uint16_t> slope0;
  Le<uint16_t> slope1;
  Le<uint32_t> freeze;  ///< Written by the filter, not the engine.
  Le<uint16_t> whiteWeight;
  Le<uint16_t> linearityWhite;
  Le<uint16_t> maxAdjustment;
  Le<uint16_t> linearityBlack;
};
static_assert(sizeof(sCIspMetaDataSharedToneCurve) == 24 &&
              offsetof(sCIspMetaDataSharedToneCurve, slope1) == 10 &&
              offsetof(sCIspMetaDataSharedToneCurve, freeze) == 12 &&
              offsetof(sCIspMetaDataSharedToneCurve, whiteWeight) == 16 &&
              offsetof(sCIspMetaDataSharedToneCurve, linearityBlack) == 22);

/// The RGBY histogram section, 4100 bytes; Y is each bin's R + G + B count.
struct sCIspHistMetaData {
  static constexpr uint32_t kHeader = 0x01000101;
  static constexpr size_t kBins = 256;

  Le<uint32_t> header;
  Le<uint32_t> r[kBins];
  Le<uint32_t> g[kBins];
  Le<uint32_t> b[kBins];
  Le<uint32_t> y[kBins];
};
static_assert(sizeof(sCIspHistMetaData) == 4100 && offsetof(sCIspHistMetaData, r) == 4 &&
              offsetof(sCIspHistMetaData, g) == 1028 && offsetof(sCIspHistMetaData, b) == 2052 &&
              offsetof(sCIspHistMetaData, y) == 3076);
/// The host's histogram section holds the record after a header of this size.
inline constexpr size_t kHostHistogramSectionHead = 8;

/// One parameter's lux table: 1 to 8 points, ascending.
struct sToneCurveLuxAdapationTable {
  static constexpr size_t kPoints = 8;

  Le<uint16_t> count;
  Le<uint16_t> lux[kPoints];
  Le<int16_t> value[kPoints];
};
static_assert(sizeof(sToneCurveLuxAdapationTable) == 34 &&
              offsetof(sToneCurveLuxAdapationTable, value) == 18);

/// How a table's input or result is biased.
enum eToneCurveBiasMode : uint32_t {
  kBiasNone = 0,
  kBiasAddLux = 1,       ///< Signed bias added to the lux input, clamped to 0..65535.
  kBiasScaleLux = 2,     ///< Lux x unsigned bias >> 8.
  kBiasAddResult = 3,    ///< Signed bias added to the result, clamped to a signed 16-bit value.
  kBiasScaleResult = 4,  ///< Result x unsigned bias >> 8.
};

struct sToneCurveLuxAdapationTableBias {
  Le<uint32_t> mode;  ///< eToneCurveBiasMode.
  Le<uint16_t> value;
  Le<uint16_t> reserved;
};
static_assert(sizeof(sToneCurveLuxAdapationTableBias) == 8 &&
              offsetof(sToneCurveLuxAdapationTableBias, value) == 4);

}  // namespace q6isp::wire
