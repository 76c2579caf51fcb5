// The phase-detection register records that the focus code computes for the ISP's blocks: the
// phase-detect pixel (PDP) record and its input, and the phase-detect correction (PDC) record.
// Only the words that the drivers read are fixed; their order is the drivers' reading order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFSensor.h"

namespace PDAF::ISP {

struct PDP {
  /// What the focus code needs of the frame to fill the record; zero-filled first.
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

  uint32_t w0, w1, w2, w3, w4;
  uint32_t table[1156];
  uint32_t w5, w6;
  uint32_t a[16], b[16], c[16];
  uint32_t w7, w8, w9;
};
static_assert(sizeof(PDP::Input) == 80 && offsetof(PDP::Input, flags) == 32);
static_assert(sizeof(PDP) == 1214 * 4);

struct PDC {
  uint32_t flags;
  uint32_t tableA[1296];
  uint32_t w0, w1, w2, w3;
  uint32_t config;
  uint32_t tableB[33];
  uint32_t a1[25], a2[25], a3[25], a4[25];
  uint32_t w4;
  uint32_t unused;
  uint32_t w5;
  uint32_t w6[5];
};

}  // namespace PDAF::ISP
