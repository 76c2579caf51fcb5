// The calibration of one camera module's focus pixels, decoded from its non-volatile memory: a
// gain map per phase on the 17 × 17 calibration lattice and a crosstalk map per phase and
// neighbour direction on the 9 × 9 lattice. The sensor driver owns it; it is written only while
// decoding, before any `Sensor` that points at it is handed out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFGrid.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"

namespace PDAF {

/// Neighbour directions of the crosstalk maps.
enum XtalkDirection : int { ABOVE = 0, LEFT = 1, RIGHT = 2, BELOW = 3 };
inline constexpr int kXtalkSide = 9;
inline constexpr int kXtalkPoints = kXtalkSide * kXtalkSide;

struct SensorUnit {
  int16_t gain[kPhaseCount][kLatticeSide][kLatticeSide];  ///< "nvm.gain".
  int16_t xtalk[kPhaseCount][4][kXtalkSide][kXtalkSide];  ///< "nvm.xtalk".
  int16_t scratch[kLatticeSide][kLatticeSide];  ///< The decoders' working area; 0 after `Decode`.

  /// Runs the descriptor's decoder on the module's gain block and crosstalk block, each with the
  /// bytes that remain of it in the module memory, then clears `scratch`. A block shorter than
  /// the descriptor's family reads leaves the unit all zero (uncalibrated).
  static void Decode(const SensorDescr* descr, const uint8_t* gainBlock, size_t gainLength,
                     const uint8_t* xtalkBlock, size_t xtalkLength, SensorUnit* unit);
  /// Prints the unit with the tag "SENSORUNIT".
  void log(size_t channel) const;

  /// Crosstalk block storage formats, each expanded on `src` and resampled onto `dst`: signed
  /// bytes in grid order; signed 5-bit values packed from bit 5·`slot` of a 5-byte group; signed
  /// bytes in reverse grid order.
  static void DecodeXtalk0(Grid src, Grid dst, const uint8_t* nvm, int16_t* scratch, int16_t* out);
  static void DecodeXtalk1(Grid src, Grid dst, uint32_t slot, const uint8_t* nvm, int16_t* scratch,
                           int16_t* out);
  static void DecodeXtalk3(Grid src, Grid dst, const uint8_t* nvm, int16_t* scratch, int16_t* out);
};
static_assert(sizeof(SensorUnit) == 5482 && offsetof(SensorUnit, xtalk) == 2312 &&
              offsetof(SensorUnit, scratch) == 4904);

/// The block sizes that a family's decoder reads: gain block, crosstalk block.
struct UnitBlockSizes {
  size_t gain;
  size_t xtalk;
};
/// Of the descriptor's family; {0, 0} for an unknown descriptor.
UnitBlockSizes UnitBlockSizesOf(int32_t id);

/// The per-descriptor decoders that `SensorUnit::Decode` chooses from.
using UnitDecoder = void (*)(const SensorDescr* descr, const uint8_t* gainBlock, size_t gainLength,
                             const uint8_t* xtalkBlock, size_t xtalkLength, SensorUnit* unit);
void DecodeUnit_KA_IMX343_1x1HVC(const SensorDescr*, const uint8_t*, size_t, const uint8_t*, size_t,
                                 SensorUnit*);
void DecodeUnit_RE_IMX353_2x1HHC(const SensorDescr*, const uint8_t*, size_t, const uint8_t*, size_t,
                                 SensorUnit*);
void DecodeUnit_CV_VD56G0_1x1HV(const SensorDescr*, const uint8_t*, size_t, const uint8_t*, size_t,
                                SensorUnit*);
void DecodeUnit_LI_IMX403_1x1HVD(const SensorDescr*, const uint8_t*, size_t, const uint8_t*, size_t,
                                 SensorUnit*);
void DecodeUnit_PA_IMX405_2x1HHC(const SensorDescr*, const uint8_t*, size_t, const uint8_t*, size_t,
                                 SensorUnit*);
void DecodeUnit_RE_IMX353_2x1HHC_Q6(const SensorDescr*, const uint8_t*, size_t, const uint8_t*,
                                    size_t, SensorUnit*);
void DecodeUnit_BU_IMX503_1x1HVD(const SensorDescr*, const uint8_t*, size_t, const uint8_t*, size_t,
                                 SensorUnit*);
void DecodeUnit_GO_IMX714_2x1HVC(const SensorDescr*, const uint8_t*, size_t, const uint8_t*, size_t,
                                 SensorUnit*);

}  // namespace PDAF
