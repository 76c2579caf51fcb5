// The records that algorithm control and the defect-pixel filter hand to the raw processing and
// raw-scale drivers. Fields that the drivers do not read keep a role name; layouts are asserted
// where another party fills the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/sensor_tuning_records.h"

/// One raw-scale path's geometry: the frame it receives or sends.
struct sRawProcIOConfig {
  uint16_t width;
  uint16_t height;
  uint32_t firstPixel;  ///< `eFEFirstPixelType`.
};

/// The defect-pixel settings of one frame, filled by the defect-pixel filter.
struct sRawProcDPCQ4Settings {
  uint32_t staticCount;  ///< Static defect entries in the buffer before the record.
  uint32_t control;      ///< The DPC configuration word.
  uint32_t reserved0;
  uint16_t curves[6][4][33];  ///< Curve group, colour plane, point.
  uint8_t pA[4];
  uint8_t pB[4];
  uint8_t pC[4];
  uint16_t limits[4];
  uint16_t coefficients[4][24];  ///< The 5 x 5 neighbourhood without its centre, per plane.
  uint16_t seventhCurve[4][33];
  uint8_t q[7];
  uint8_t reserved1;
};
static_assert(sizeof(sRawProcDPCQ4Settings) == 2080 &&
              offsetof(sRawProcDPCQ4Settings, pA) == 1596 &&
              offsetof(sRawProcDPCQ4Settings, coefficients) == 1616 &&
              offsetof(sRawProcDPCQ4Settings, seventhCurve) == 1808 &&
              offsetof(sRawProcDPCQ4Settings, q) == 2072);

struct sRawProcDPCQ4Config {
  uint32_t c;  ///< Configuration word.
};

/// Source size and the two paths' crops.
struct sDualRsclCropConfigInfo {
  uint32_t srcWidth;
  uint32_t srcHeight;
  uint32_t x0, y0, width0, height0;
  uint32_t x1, y1, width1, height1;
};

/// The merge sizes: a0-a3, then b0, b1 of path 0 and b2, b3 of path 1.
struct sDualRsclMergeConfigInfo {
  uint32_t value[8];
};

/// Highlight recovery: filled by the caller, completed by `HRParamSet`.
struct sHRout {
  uint8_t enable;
  uint16_t clipLevel[4];
  uint16_t blendWeight[3];
  uint16_t scaledMax;
  uint32_t hrWord0;
  uint32_t hrWord1;
  uint32_t gridStepX;
  uint32_t gridStepY;
  uint16_t gridCellsX;
  uint16_t gridCellsY;
  uint16_t width;
  uint16_t height;
};

/// Purple-fringe correction.
struct sHRDConfig {
  uint8_t enable;
  uint8_t kernelMode;
  uint16_t coeff[15];  ///< `coeff`[1] to [14]; entry 0 unused.
};

struct sRVFConfig {
  uint16_t enable;
  uint16_t rvf[9];  ///< `rvf`[1] to [8]; entry 0 unused.
};

/// The register image of the raw noise filter's fixed fields.
struct sRNFSTSParam {
  uint8_t gainA[4];
  uint8_t gainB[4];
  uint16_t lvl[3];
  uint16_t thrA[14];
  uint8_t selA;
  uint8_t selB;
  uint16_t thrB[14];
  uint16_t thrC[14];
  uint16_t thrD[14];
  uint8_t shiftB[14];
  uint8_t shiftC[14];
  uint8_t shiftD[14];
  uint8_t wA[14];
  uint8_t wB[14];
  uint8_t wC[14];
  uint16_t p0, p1, p2;
  uint16_t p3, p4, p5;
  uint16_t p6;
  uint8_t p7;
  uint16_t p8, p9;
  uint16_t gainSlope;
  uint16_t p10;
};

/// The demosaic's GNU mode-2 settings.
struct sRGBProcGNUMode2Settings {
  uint32_t mode;
  uint32_t reserved0[2];
  uint16_t curve[17];
  uint16_t reserved1;
  uint32_t reserved2[2];
  uint16_t secondCurve[17];
  uint16_t reserved3;
};

struct sRGBProcDemosaicRegSettings {
  uint32_t reserved;
  sRGBProcGNUMode2Settings gnu;
};

/// The full-size scaler's mode.
using eFSCLMode = uint32_t;
