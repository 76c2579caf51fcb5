// The last step of the driver's frame: the chosen result in the fixed-point form the local
// tone-mapping hardware reads, the descriptor with the device addresses of the tables inside the
// buffer, and the summary for algorithm control and the host. A descending step of a curve is
// written as it is and logged once.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"
#include "vrn/core/CLogger.h"

namespace q6isp {

namespace {

constexpr char kLogSource[] = "./q6isp/drivers/Algorithm/LTM/ltm_output_buffer";

/// min(max(x × 65535, 0), 65535), fraction dropped.
uint16_t CurveValue(float x) {
  // The inner fmaxf also turns a NaN into 0, so nothing undefined reaches the cast. 0.5 gives
  // 32767.5 and is stored as 32767.
  return base::SaturateCast<uint16_t>(fminf(fmaxf(x * 65535.0f, 0.0f), 65535.0f));
}

/// x × 4096 toward zero; a negative value is stored as v + 65535; limited to 0..65535.
uint16_t MatrixValue(float x) {
  // The work is done in 64 bits so that the offset and the limit come before the narrowing. 1.0 is
  // stored as 4096, and −1.0 as −4096 + 65535 = 61439.
  int64_t v = base::SaturateCast<int64_t>(x * 4096.0f);
  if (v < 0) v += 65535;
  return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
}

/// min(max(x × 32768, 0), 65535), fraction dropped.
uint16_t AuxValue(float x) {
  return base::SaturateCast<uint16_t>(fminf(fmaxf(x * 32768.0f, 0.0f), 65535.0f));
}

// A table without a bus address yields 0, which goes into the descriptor with no log or error.
uint64_t DeviceAddressOf(const void* table) {
  const auto bus = hal::BusAddressOf(table);
  return bus ? bus->value() : 0;
}

// `index` counts 16-bit values, not bytes: index 65 lands at byte 130. The memcpy puts no
// alignment demand on `cell`.
void StoreCell(std::byte* cell, size_t index, uint16_t value) {
  const base::Le<uint16_t> stored(value);
  std::memcpy(cell + index * sizeof stored, &stored, sizeof stored);
}

// Both arrays share kCount, so a table and a curve of different lengths do not compile.
template <size_t kCount>
void StoreCurve(base::Le<uint16_t> (&table)[kCount], const float (&curve)[kCount]) {
  for (size_t i = 0; i < kCount; ++i) table[i] = CurveValue(curve[i]);
}

}  // namespace

void CLTMDrvLTM52::assembleOutputBuffer(const sLtmComputeOutput* result, const sLtmComputeInput* in,
                                        const sLtmDriverMetaData* summary,
                                        sLTMMetaDataBuffer* buffer) const {
  float maxSecondPoint = 0;
  const bool matrix = (summary->flags & ltm_frame_flags::kSpatialCcm) != 0;
  const bool meanCurve = (summary->flags & ltm_frame_flags::kMeanCurve) != 0;
  // Pitch and stride must follow the same switch, since the matrix values lengthen every cell. The
  // pitch is also written to the buffer below, so the reader steps through the rows as they were
  // laid out here.
  const uint32_t rowPitch = matrix ? ltm_cells::kRowPitchMatrix : ltm_cells::kRowPitch;
  const uint32_t cellStride = matrix ? ltm_cells::kStrideMatrix : ltm_cells::kStride;
  for (size_t r = 0; r < ltm_grid::kRows; ++r) {
    for (size_t c = 0; c < ltm_grid::kColumns; ++c) {
      const size_t block = r * ltm_grid::kColumns + c;
      std::byte* cell = buffer->cellTables + r * rowPitch + c * cellStride;
      // In mean-curve mode all 48 cells receive the same curve.
      const float* curve = meanCurve ? result->meanLocalCurve : result->localCurves[block];
      uint16_t previous = 0;
      for (size_t k = 0; k < ltm_grid::kLocalPoints; ++k) {
        const uint16_t value = CurveValue(curve[k]);
        StoreCell(cell, k, value);
        // The comparison uses the stored integers, so a dip in the floats that vanishes in the
        // conversion is not reported. Each point is held against its direct neighbour, not against
        // the highest value so far.
        if (k > 0 && value < previous) {
          VRN_WARNING("LTC (%i,%i:%i) %i %i\n", static_cast<int>(r), static_cast<int>(c),
                      static_cast<int>(k), static_cast<int>(previous), static_cast<int>(value));
        }
        previous = value;
      }
      // Taken from the block's own curve at input 1/64, even when the cell was filled from the
      // mean curve.
      maxSecondPoint = fmaxf(maxSecondPoint, result->localCurves[block][1]);
      if (!matrix) continue;
      for (size_t i = 0; i < ltm_grid::kMatrixValues; ++i) {
        // The matrix follows directly behind the 65 curve points of the same cell.
        StoreCell(cell, ltm_grid::kLocalPoints + i, MatrixValue(result->spatialCcm[block][i]));
      }
    }
  }
  buffer->rowPitch = rowPitch;
  StoreCurve(buffer->globalLut, result->globalLut);
  StoreCurve(buffer->meanLocalCurve, result->meanLocalCurve);
  StoreCurve(buffer->rgbToneCurve, result->rgbToneCurve);
  // The low 16 bits, not limited.
  buffer->floorLevel =
      static_cast<uint16_t>(base::SaturateCast<int64_t>(result->floorLevel * 65535.0f));
  // The addresses point into this very buffer, so a copy of its bytes elsewhere would still refer
  // to the tables here.
  buffer->cellTablesAddress = DeviceAddressOf(buffer->cellTables);
  buffer->descriptorReserved = 0;
  buffer->meanCurveAddress = DeviceAddressOf(buffer->meanLocalCurve);
  buffer->globalLutAddress = DeviceAddressOf(buffer->globalLut);
  buffer->rgbToneCurveAddress = DeviceAddressOf(buffer->rgbToneCurve);
  buffer->descriptorReserved2 = 0;
  // One set bit among the five of kTables is enough for 1.
  buffer->curvesValid = (result->validFlags & ltm_valid::kTables) != 0 ? 1 : 0;
  buffer->fixedWord = sLTMMetaDataBuffer::kFixedWord;
  buffer->reserved174DC = 0;
  // Cleared first, so that without an auxiliary curve the entries of `auxCurve` stay unwritten but
  // are marked as not valid.
  buffer->auxCurveValid = 0;
  if ((result->validFlags & ltm_valid::kAuxCurve) != 0) {
    for (size_t i = 0; i < ltm_grid::kGlobalPoints; ++i)
      buffer->auxCurve[i] = AuxValue(result->auxCurve[i]);
    buffer->auxCurveValid = 1;
  }
  buffer->gainD = base::SaturateCast<uint16_t>(summary->gainD);
  buffer->gridColumns = ltm_grid::kColumns;
  buffer->gridRows = ltm_grid::kRows;
  // Low byte from the frame number, high byte from the capture flags: frame 0x1234 with flags 0x11
  // gives 0x1134. The full frame number is stored at the end.
  buffer->frameAndCapture =
      static_cast<uint16_t>((summary->frameNumber & 0xFF) | uint32_t{summary->captureFlags} << 8);
  buffer->reserved1778E = 0;
  buffer->reserved17790 = 0;
  buffer->gamutBoundaryRatio = in->gamutBoundaryRatio;
  buffer->filterStrength = filterBank.strength;
  buffer->ltmScale = summary->ltmScale;
  buffer->exposureIndex = result->exposureIndex;
  buffer->outputGain = result->outputGain;
  buffer->lutDivisor = result->lutDivisor;
  buffer->hrFactor = summary->hrFactor;
  buffer->summaryMarker = 1;
  buffer->sceneLux = base::SaturateCast<uint16_t>(in->sceneLux);
  // Flags 0x14 masked with 0x1C and shifted by 2 give channel 5.
  buffer->channel = static_cast<uint8_t>((summary->flags & ltm_frame_flags::kChannelMask) >>
                                         ltm_frame_flags::kChannelShift);
  buffer->hlgEnable = hlgEnable;
  buffer->maxSecondPoint = maxSecondPoint;
  // kHrOn is bit 0, so the masked value is already 0 or 1.
  buffer->hrOn = summary->flags & ltm_frame_flags::kHrOn;
  buffer->summaryMarker2 = 1;
  // The same `matrix` that chose the cell stride, so this flag and the table layout cannot
  // disagree.
  buffer->spatialCcmOn = matrix ? 1 : 0;
  buffer->floorLevelOn = (summary->flags & ltm_frame_flags::kFloorLevel) != 0 ? 1 : 0;
  buffer->summaryMarker3 = 1;
  buffer->updateSuspended = updateSuspended;
  buffer->status = 0;
  buffer->frameNumber = summary->frameNumber;
}

}  // namespace q6isp
