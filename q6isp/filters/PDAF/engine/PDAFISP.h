// The register records that the focus code computes for the ISP's focus-pixel blocks: the
// phase-detect pixel (PDP) record and its per-frame input, the crosstalk (FPX), focus-pixel
// correction (FPC) and extraction (AFE) records, the raw-processing set-up PDC (FPX + FPC + AFE)
// and the offline set-up AFEProc. Each record is a register image of 32-bit words whose order is
// the order in which the block drivers read them; layouts are asserted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFSensor.h"

namespace PDAF::ISP {

/// The phase-detect pixel block: header, four 17 x 17 gain lattices, area list, lattice steps.
struct PDP {
  /// What the focus code needs of a frame to fill the record; zero-filled first.
  struct Input {
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
    uint32_t stepX;
    uint32_t stepY;
    uint16_t binning;
    int16_t blackLevel;
    int16_t lensX;
    int16_t lensY;
    uint32_t flags;  ///< 0x01010000.
    uint16_t scale;  ///< 256.
    uint8_t reserved[42];
  };

  /// Fills `record` from the sensor description and the input.
  static void Gen(PDP& record, const Sensor& sensor, const Input& input);

  uint32_t w0;  ///< Bit 0 the bypass bit, bits 2/3 unbinned/binned.
  uint32_t w1;  ///< Minus the black level, 17 bits.
  uint32_t w2;  ///< The black level, 17 bits.
  uint32_t w3;
  uint32_t w4;
  uint32_t table[1156];  ///< Four lattices of 289 words.
  uint32_t w5;
  uint32_t w6;
  uint32_t a[16];  ///< Area word A: valid, slot, steps.
  uint32_t b[16];  ///< Area word B: origin x, y.
  uint32_t c[16];  ///< Area word C: counts.
  uint32_t w7;     ///< Horizontal lattice step.
  uint32_t w8;     ///< Vertical lattice step.
  uint32_t w9;     ///< Lattice start.
};
static_assert(sizeof(PDP::Input) == 80 && offsetof(PDP::Input, flags) == 32);
static_assert(sizeof(PDP) == 4856 && offsetof(PDP, w5) == 0x1224 && offsetof(PDP, w7) == 0x12EC);

/// Crosstalk correction: 16 lattices of 9 x 9 (four phases, four neighbour directions).
struct FPX {
  uint32_t enable;  ///< Control, bits 0-2.
  uint32_t tables[16 * 81];
  uint32_t control2;  ///< Bits 0-3.
  uint32_t stepX;
  uint32_t stepY;
  uint32_t start;
};
static_assert(sizeof(FPX) == 5204 && offsetof(FPX, control2) == 0x1444);

/// Focus-pixel replacement by interpolation.
struct FPC {
  uint32_t control;
  uint32_t thresholds[33];
  uint32_t kernel1[25];
  uint32_t kernel2[25];
  uint32_t kernel3[25];
  uint32_t kernel4[25];
  uint32_t blend;  ///< Bits 0-13.
  uint32_t unused;
  uint32_t limit;  ///< Bits 0-5.
  uint32_t tail[5];
  uint32_t pixelCount;  ///< Focus pixels x 4.
  uint32_t areaList[63];
  uint32_t geometry[3];  ///< 16-bit x, y, width, height, binX, binY.
};
static_assert(sizeof(FPC) == 836 && offsetof(FPC, blend) == 0x218 && offsetof(FPC, tail) == 0x224);

/// Focus-pixel extraction into a buffer of its own.
struct AFE {
  uint32_t control;
  uint32_t windowStart;
  uint32_t windowEnd;
  uint32_t bandStart;
  uint32_t bandEnd;
  uint32_t bandStep;
  uint32_t level0;
  uint32_t level1;
  uint32_t coefficientsK0[4];
  uint32_t coefficientsM0[4];
  uint32_t coefficientsK1[4];
  uint32_t coefficientsM1[4];
  uint32_t w60;
  uint32_t inverseNoise0;
  uint32_t w68;
  uint32_t scale;
  uint32_t inverseNoise[65];  ///< Loaded through the block's table port.
};
static_assert(sizeof(AFE) == 93 * 4 && offsetof(AFE, inverseNoise) == 28 * 4);

/// The raw-processing set-up: the raw-scale driver reads the FPX and the head of the FPC.
struct PDC {
  FPX fpx;
  FPC fpc;
  AFE afe;
};
static_assert(sizeof(PDC) == 6412 && offsetof(PDC, fpc) == 0x1454 && offsetof(PDC, afe) == 0x1798);

/// The offline focus-pixel processing set-up.
struct AFEProc {
  uint32_t header[8];
  PDP pdp;
  uint32_t channelWords[24];  ///< Gain, offset and clip words.
  FPX fpx;
  FPC fpc;
  AFE afe;
  uint32_t afeOutputBytes;  ///< Size of the extracted data.
};
static_assert(sizeof(AFEProc) == 11400 && offsetof(AFEProc, pdp) == 0x20 &&
              offsetof(AFEProc, fpx) == 0x1378 && offsetof(AFEProc, fpc) == 0x27CC &&
              offsetof(AFEProc, afe) == 0x2B10 && offsetof(AFEProc, afeOutputBytes) == 0x2C84);

}  // namespace PDAF::ISP
