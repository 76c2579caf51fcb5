// The local tone-mapping driver's output buffer: one frame's per-block curve tables and colour
// matrices as the local tone-mapping hardware reads them, the global, mean and RGB tables, the
// descriptor with their addresses and row pitch, and a summary of the frame's tone-mapping state
// for algorithm control and the host.
//
// The hardware reads the tables through the addresses in the descriptor, so every offset below is
// part of the format. Bytes that no field names are not written by the driver: the space between
// the cell tables and 0x17000, and the 48 bytes after the eight cells of a row without the matrix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

using base::Le;

namespace ltm_grid {
inline constexpr size_t kColumns = 8;
inline constexpr size_t kRows = 6;
inline constexpr size_t kBlocks = kColumns * kRows;
/// Points of a local curve (k/64) and of a global curve (i/256).
inline constexpr size_t kLocalPoints = 65;
inline constexpr size_t kGlobalPoints = 257;
/// Coefficients of a block's spatial colour matrix.
inline constexpr size_t kMatrixValues = 27;
}  // namespace ltm_grid

/// Where a row's cells lie: cell c of row r at r × rowPitch + c × cellStride.
namespace ltm_cells {
inline constexpr uint32_t kStride = 130;        ///< 65 curve values.
inline constexpr uint32_t kStrideMatrix = 184;  ///< 65 curve values and 27 matrix values.
inline constexpr uint32_t kRowPitch = 1088;     ///< 8 × 130 rounded up to 64.
inline constexpr uint32_t kRowPitchMatrix = 1472;
}  // namespace ltm_cells

struct sLTMMetaDataBuffer {
  static constexpr size_t kCellTablesSize = 0x17000;
  static constexpr uint16_t kFixedWord = 1024;  ///< The word at 0x174DA.

  std::byte cellTables[kCellTablesSize];  ///< 6 rows of 8 cells of u16 values.
  Le<uint16_t> globalLut[ltm_grid::kGlobalPoints];
  std::byte pad17202[6];
  Le<uint16_t> meanLocalCurve[ltm_grid::kLocalPoints];
  std::byte pad1728A[6];
  Le<uint16_t> rgbToneCurve[ltm_grid::kGlobalPoints];
  Le<uint16_t> floorLevel;  ///< floorLevel × 65535, low 16 bits.
  std::byte pad17494[4];
  // The descriptor the hardware is programmed from: device addresses of this buffer's tables.
  Le<uint64_t> cellTablesAddress;
  std::byte pad174A0[8];
  Le<uint64_t> descriptorReserved;  ///< 0.
  Le<uint64_t> meanCurveAddress;
  Le<uint64_t> globalLutAddress;
  Le<uint64_t> rgbToneCurveAddress;
  Le<uint32_t> rowPitch;             ///< ltm_cells::kRowPitch or kRowPitchMatrix.
  Le<uint32_t> descriptorReserved2;  ///< 0.
  uint8_t curvesValid;               ///< Any of bits 0 to 4 of the output's validFlags.
  std::byte pad174D1[9];
  Le<uint16_t> fixedWord;  ///< kFixedWord.
  uint8_t reserved174DC;   ///< 0.
  std::byte pad174DD[0xA3];
  Le<uint16_t> auxCurve[ltm_grid::kGlobalPoints];  ///< Written only with validFlags bit 0.
  uint8_t auxCurveValid;
  std::byte pad17783[1];
  Le<uint16_t> gainD;
  Le<uint16_t> gridColumns;  ///< 8.
  Le<uint16_t> gridRows;     ///< 6.
  std::byte pad1778A[2];
  Le<uint16_t> frameAndCapture;  ///< Low byte the frame number's, high byte the capture flags.
  Le<uint16_t> reserved1778E;    ///< 0.
  uint8_t reserved17790;         ///< 0.
  std::byte pad17791[1];
  Le<uint16_t> gamutBoundaryRatio;
  Le<uint16_t> filterStrength;  ///< Of this frame's filter bank.
  std::byte pad17796[2];
  Le<float> ltmScale;
  std::byte pad1779C[4];
  Le<uint64_t> exposureIndex;
  Le<float> outputGain;
  Le<float> lutDivisor;
  Le<float> hrFactor;
  uint8_t summaryMarker;  ///< 1.
  std::byte pad177B5[1];
  Le<uint16_t> sceneLux;
  uint8_t channel;
  uint8_t hlgEnable;
  std::byte pad177BA[2];
  Le<float> maxSecondPoint;  ///< The largest value at 1/64 of the 48 local curves.
  uint8_t hrOn;
  uint8_t summaryMarker2;  ///< 1.
  uint8_t spatialCcmOn;
  uint8_t floorLevelOn;
  uint8_t summaryMarker3;  ///< 1.
  uint8_t updateSuspended;
  std::byte pad177C6[2];
  Le<uint32_t> status;  ///< Cleared by the filter before the buffer is posted.
  Le<uint32_t> frameNumber;
};
static_assert(sizeof(sLTMMetaDataBuffer) == 96'208);
static_assert(offsetof(sLTMMetaDataBuffer, globalLut) == 0x17000 &&
              offsetof(sLTMMetaDataBuffer, meanLocalCurve) == 0x17208 &&
              offsetof(sLTMMetaDataBuffer, rgbToneCurve) == 0x17290 &&
              offsetof(sLTMMetaDataBuffer, floorLevel) == 0x17492);
static_assert(offsetof(sLTMMetaDataBuffer, cellTablesAddress) == 0x17498 &&
              offsetof(sLTMMetaDataBuffer, descriptorReserved) == 0x174A8 &&
              offsetof(sLTMMetaDataBuffer, meanCurveAddress) == 0x174B0 &&
              offsetof(sLTMMetaDataBuffer, globalLutAddress) == 0x174B8 &&
              offsetof(sLTMMetaDataBuffer, rgbToneCurveAddress) == 0x174C0 &&
              offsetof(sLTMMetaDataBuffer, rowPitch) == 0x174C8 &&
              offsetof(sLTMMetaDataBuffer, descriptorReserved2) == 0x174CC &&
              offsetof(sLTMMetaDataBuffer, curvesValid) == 0x174D0 &&
              offsetof(sLTMMetaDataBuffer, fixedWord) == 0x174DA &&
              offsetof(sLTMMetaDataBuffer, reserved174DC) == 0x174DC);
static_assert(offsetof(sLTMMetaDataBuffer, auxCurve) == 0x17580 &&
              offsetof(sLTMMetaDataBuffer, auxCurveValid) == 0x17782 &&
              offsetof(sLTMMetaDataBuffer, gainD) == 0x17784 &&
              offsetof(sLTMMetaDataBuffer, gridColumns) == 0x17786 &&
              offsetof(sLTMMetaDataBuffer, gridRows) == 0x17788 &&
              offsetof(sLTMMetaDataBuffer, frameAndCapture) == 0x1778C &&
              offsetof(sLTMMetaDataBuffer, reserved1778E) == 0x1778E &&
              offsetof(sLTMMetaDataBuffer, reserved17790) == 0x17790 &&
              offsetof(sLTMMetaDataBuffer, gamutBoundaryRatio) == 0x17792 &&
              offsetof(sLTMMetaDataBuffer, filterStrength) == 0x17794 &&
              offsetof(sLTMMetaDataBuffer, ltmScale) == 0x17798);
static_assert(offsetof(sLTMMetaDataBuffer, exposureIndex) == 0x177A0 &&
              offsetof(sLTMMetaDataBuffer, outputGain) == 0x177A8 &&
              offsetof(sLTMMetaDataBuffer, lutDivisor) == 0x177AC &&
              offsetof(sLTMMetaDataBuffer, hrFactor) == 0x177B0 &&
              offsetof(sLTMMetaDataBuffer, summaryMarker) == 0x177B4 &&
              offsetof(sLTMMetaDataBuffer, sceneLux) == 0x177B6 &&
              offsetof(sLTMMetaDataBuffer, channel) == 0x177B8 &&
              offsetof(sLTMMetaDataBuffer, hlgEnable) == 0x177B9 &&
              offsetof(sLTMMetaDataBuffer, maxSecondPoint) == 0x177BC &&
              offsetof(sLTMMetaDataBuffer, hrOn) == 0x177C0 &&
              offsetof(sLTMMetaDataBuffer, summaryMarker2) == 0x177C1 &&
              offsetof(sLTMMetaDataBuffer, spatialCcmOn) == 0x177C2 &&
              offsetof(sLTMMetaDataBuffer, floorLevelOn) == 0x177C3 &&
              offsetof(sLTMMetaDataBuffer, summaryMarker3) == 0x177C4 &&
              offsetof(sLTMMetaDataBuffer, updateSuspended) == 0x177C5 &&
              offsetof(sLTMMetaDataBuffer, status) == 0x177C8 &&
              offsetof(sLTMMetaDataBuffer, frameNumber) == 0x177CC);
static_assert(ltm_cells::kRowPitchMatrix * ltm_grid::kRows <= sLTMMetaDataBuffer::kCellTablesSize);

}  // namespace q6isp
