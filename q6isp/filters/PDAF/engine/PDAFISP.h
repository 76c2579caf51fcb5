// The register records that the focus code computes for the ISP's focus-pixel blocks: the
// phase-detect pixel gain (PDP), the crosstalk (FPX), focus-pixel correction (FPC) and extraction
// (AFE) records, the raw-processing set-up PDC (FPX + FPC + AFE) and the offline set-up AFEProc.
// Each record is a register image of little-endian 32-bit words whose bit fields are the block's
// register fields, in the order the block drivers read them; layouts are asserted. The generators
// are pure: they read a sensor description, a per-frame input and a noise table, keep no state,
// and write only the fields they own (the other bits of a word stay as they were).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFGrid.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"

namespace PDAF {
struct SensorUnit;
}

namespace PDAF::ISP {

/// Entries of the noise table: noise by signal level, in 1/64 units.
inline constexpr int kNoiseEntries = 65;
using NoiseTable = uint32_t[kNoiseEntries];

/// The input window as the FPC and AFE blocks read it.
struct Window16 {
  uint16_t x;
  uint16_t y;
  uint16_t width;
  uint16_t height;
  uint16_t binX;
  uint16_t binY;
};
static_assert(sizeof(Window16) == 12);

/// One focus-pixel area of an FPC or AFE area list: seven 16-bit values.
struct Area16 {
  uint16_t phase;
  uint16_t originX;
  uint16_t originY;
  uint16_t countX;
  uint16_t countY;
  uint16_t stepX;
  uint16_t stepY;
};
static_assert(sizeof(Area16) == 14);

/// The phase-detect pixel block: header, four 17 × 17 gain lattices, area list, lattice steps.
struct PDP {
  struct Input {
    int32_t x;  ///< The sensor window, full-resolution pixels.
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t binX;
    int32_t binY;
    uint16_t weightMode;
    int16_t blackLevel;
    int16_t oisShiftX;
    int16_t oisShiftY;
    int16_t focusDistance;
    uint8_t bypass;  ///< 0 sets the record's bypass bit; 1 leaves the block working.
    uint8_t forceBinned;
    uint8_t distanceCorrection;
    uint8_t oisCorrection;
  };

  static constexpr int kTables = 4;
  static constexpr int kTableWords = 289;
  static constexpr int kAreas = 16;

  uint32_t w0;                            ///< Bit 0 bypass, bit 2 unbinned mode, bit 3 binned mode.
  uint32_t w1;                            ///< Bits 0-16: minus the black level.
  uint32_t w2;                            ///< Bits 0-16: the black level.
  uint32_t w3;                            ///< Bits 0-16: 0.
  uint32_t w4;                            ///< Bits 0-15: all set.
  uint32_t table[kTables * kTableWords];  ///< Two 10-bit gains a word, bits 0-9 and 10-19.
  uint32_t w5;                            ///< The 16-bit area-list end 0xFFFE.
  uint32_t w6;                            ///< Bits 0-9 and 16-25: 0.
  uint32_t a[kAreas];  ///< Area word A: bit 0 valid, bits 1-2 table slot, stepX, stepY.
  uint32_t b[kAreas];  ///< Area word B: originX bits 0-12, originY bits 16-28.
  uint32_t c[kAreas];  ///< Area word C: countX bits 0-10, countY bits 16-26.
  uint32_t w7;         ///< Bits 0-25: horizontal lattice step per output pixel.
  uint32_t w8;         ///< Bits 0-25: vertical lattice step.
  uint32_t w9;         ///< Lattice start: x bits 0-15, y bits 16-31.

  void Gen(const Sensor& sensor, const Input& input);
};
static_assert(sizeof(PDP) == 4856 && offsetof(PDP, w4) == 0x010 && offsetof(PDP, table) == 0x014 &&
              offsetof(PDP, w5) == 0x1224 && offsetof(PDP, w6) == 0x1228 &&
              offsetof(PDP, a) == 0x122C && offsetof(PDP, b) == 0x126C &&
              offsetof(PDP, c) == 0x12AC && offsetof(PDP, w7) == 0x12EC &&
              offsetof(PDP, w9) == 0x12F4);

/// Crosstalk correction: 16 lattices of 9 × 9 (four phases, four neighbour directions).
struct FPX {
  struct Input {
    int32_t x;
    int32_t y;
    int32_t binX;
    int32_t binY;
    uint8_t enable;
    uint8_t rebuildTables;
  };

  static constexpr int kTables = 16;
  static constexpr int kTableWords = 81;

  uint32_t enable;  ///< Bits 0-2: control; bit 0 correction on, bit 2 always set.
  uint32_t tables[kTables * kTableWords];  ///< Table 4·phase + direction; value in bytes 0-2.
  uint32_t control2;                       ///< Bits 0-3: 10.
  uint32_t stepX;                          ///< Bits 0-25.
  uint32_t stepY;                          ///< Bits 0-25.
  uint32_t start;                          ///< x bits 0-13, y bits 16-29.

  void Gen(const Sensor& sensor, const Input& input);
  /// The 16 tables from the unit's crosstalk maps; all zero for a null unit.
  void GenTables(const SensorUnit* unit);
  void GenBypass();
};
static_assert(sizeof(FPX) == 5204 && offsetof(FPX, tables) == 0x004 &&
              offsetof(FPX, control2) == 0x1444 && offsetof(FPX, start) == 0x1450);

/// Focus-pixel replacement by interpolation from the neighbours.
struct FPC {
  struct Input {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t binX;
    int32_t binY;
    uint8_t cfaPhase;      ///< 0 to 3.
    uint32_t gain;         ///< Total sensor gain, 1 = unity.
    uint16_t gainFactor1;  ///< 256 = 1.0.
    uint16_t gainFactor2;
    uint32_t gainFactor3;
    uint16_t wbGainR;
    uint16_t wbGainG;
    uint16_t wbGainB;
    uint8_t enable;
    uint8_t areaList;
    uint8_t forceClip;
  };

  /// The focus-pixel area list at 0x23C.
  struct AreaList {
    uint32_t word0;  ///< 0 while the list is on.
    uint32_t word1;
    uint32_t word2;
    uint16_t listWidth;  ///< The output size, while the list is on.
    uint16_t listHeight;
    uint32_t word3;
    uint32_t word4;
    uint16_t outputWidth;  ///< Always.
    uint16_t outputHeight;
    Area16 areas[16];
  };

  static constexpr int kKernelWords = 25;

  uint32_t control;
  uint32_t thresholds[33];         ///< Bits 0-15: detection thresholds.
  uint32_t kernel1[kKernelWords];  ///< 5 × 5, bits 0-11 signed, 256 = 1.0.
  uint32_t kernel2[kKernelWords];  ///< Identity.
  uint32_t kernel3[kKernelWords];
  uint32_t kernel4[kKernelWords];  ///< Kernel 1 transposed.
  uint32_t blend;                  ///< Bits 0-13 signed; bits 16-29: 0.
  uint32_t unused;                 ///< Bits 0-10: 0.
  uint32_t limit;                  ///< Bits 0-5: gain-dependent limit.
  uint32_t tail[5];                ///< Bits 0-7: 0.
  uint32_t pixelCount;             ///< Focus pixels × 4; 0 with the area list off.
  AreaList areaList;
  Window16 geometry;  ///< The input window.

  void Gen(const Sensor& sensor, const Input& input, const NoiseTable& noise);
  void GenBypass();
};
static_assert(sizeof(FPC::AreaList) == 252 && offsetof(FPC::AreaList, areas) == 0x258 - 0x23C);
static_assert(sizeof(FPC) == 836 && offsetof(FPC, kernel1) == 0x088 &&
              offsetof(FPC, kernel2) == 0x0EC && offsetof(FPC, kernel3) == 0x150 &&
              offsetof(FPC, kernel4) == 0x1B4 && offsetof(FPC, blend) == 0x218 &&
              offsetof(FPC, limit) == 0x220 && offsetof(FPC, tail) == 0x224 &&
              offsetof(FPC, pixelCount) == 0x238 && offsetof(FPC, areaList) == 0x23C &&
              offsetof(FPC, geometry) == 0x338);

/// Focus-pixel extraction into a buffer of its own.
struct AFE {
  struct Input {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t binX;
    int32_t binY;
    uint32_t gain;
    int16_t blackLevel;    ///< 1/16 units.
    uint16_t digitalGain;  ///< 4096 = 1.0.
    uint8_t enable;
    uint8_t areaList;
    Rect roi;               ///< A width or height below 1: none.
    uint16_t verticalMode;  ///< Not 0: vertical mode, and the tuning's second ROI mode.
    uint16_t alignX;
    uint16_t marginX;
    uint16_t marginY;
    uint32_t bytesPerPixel;
    uint32_t sizeAlign;
  };

  /// The extraction's area list at 0x178.
  struct AreaList {
    uint32_t word0;     ///< 0.
    uint16_t word1;     ///< 0.
    uint16_t rowCount;  ///< 9 in vertical mode, else 17.
    uint16_t x0;        ///< The extraction window.
    uint16_t y0;
    uint16_t x1;
    uint16_t y1;
    uint16_t gridStepX;
    uint16_t gridStepY;
    uint16_t fullX0;  ///< The window without ROI and size limit.
    uint16_t fullY0;
    uint16_t fullX1;
    uint16_t fullY1;
    Area16 areas[16];
  };

  static constexpr int kCoefficients = 4;

  uint32_t control;      ///< Bit 0 horizontal, bit 1 vertical, 2-3 fpw ≠ 1, 4 set, 6 vertical mode.
  uint32_t windowStart;  ///< x0 bits 0-12, y0 bits 16-28.
  uint32_t windowEnd;    ///< x1, y1.
  uint32_t bandStart;    ///< Vertical band: x, y − 17.
  uint32_t bandEnd;      ///< Last x, last y + 17.
  uint32_t bandStep;     ///< Bits 0-12.
  uint32_t level0;       ///< Bit 0 set, bits 16-27 the first level.
  uint32_t level1;       ///< Bits 0-11 the second level.
  uint32_t coefficientsK0[kCoefficients];  ///< Byte 0: signed k.
  uint32_t coefficientsM0[kCoefficients];  ///< Byte 0: unsigned m.
  uint32_t coefficientsK1[kCoefficients];
  uint32_t coefficientsM1[kCoefficients];
  uint32_t w60;                          ///< Bits 0-8: 128.
  uint32_t inverseNoise0;                ///< 16-bit inverse of the first noise value.
  uint32_t w68;                          ///< Byte: 16.
  uint32_t scale;                        ///< Byte: gain-dependent scale.
  uint32_t inverseNoise[kNoiseEntries];  ///< Loaded through the block's table port.
  uint32_t dataSize;                     ///< Bytes of extracted data.
  AreaList areaList;
  Window16 geometry;              ///< The input window.
  uint32_t noise[kNoiseEntries];  ///< Written by the AFEProc and PDC generators.

  /// Everything but `noise`.
  void Gen(const Sensor& sensor, const Input& input, const NoiseTable& noiseTable);
  void GenBypass();
};
static_assert(sizeof(AFE::AreaList) == 252 && offsetof(AFE::AreaList, areas) == 0x194 - 0x178);
static_assert(sizeof(AFE) == 900 && offsetof(AFE, level0) == 0x018 &&
              offsetof(AFE, coefficientsK0) == 0x020 && offsetof(AFE, coefficientsM0) == 0x030 &&
              offsetof(AFE, coefficientsK1) == 0x040 && offsetof(AFE, coefficientsM1) == 0x050 &&
              offsetof(AFE, w60) == 0x060 && offsetof(AFE, scale) == 0x06C &&
              offsetof(AFE, inverseNoise) == 0x070 && offsetof(AFE, dataSize) == 0x174 &&
              offsetof(AFE, areaList) == 0x178 && offsetof(AFE, geometry) == 0x274 &&
              offsetof(AFE, noise) == 0x280);

/// The raw-processing set-up: the raw-scale driver reads the FPX and the head of the FPC.
struct PDC {
  struct Input {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t binX;
    int32_t binY;
    uint8_t cfaPhase;
    uint32_t gain;
    uint32_t noiseFloorA;  ///< 16.16.
    uint32_t noiseFloorB;  ///< 16.16.
    uint32_t noiseScale;   ///< 16.16.
    uint16_t gainFactor1;
    uint16_t gainFactor2;
    uint32_t gainFactor3;
    int16_t blackLevel;  ///< Of the AFE, 1/16 units.
    uint16_t digitalGain;
    uint16_t wbGainR;
    uint16_t wbGainG;
    uint16_t wbGainB;
    struct {
      uint8_t enable;
    } fpx;
    struct {
      uint8_t enable;
      uint8_t areaList;
    } fpc;
    struct {
      uint8_t enable;
      uint8_t areaList;
      uint8_t on;  ///< 0: the AFE is bypassed.
      Rect roi;
      uint16_t verticalMode;
    } afe;
  };

  FPX fpx;
  FPC fpc;
  AFE afe;

  void Gen(const Sensor& sensor, const Input& input);
  void GenBypass();
};
static_assert(sizeof(PDC) == 6940 && offsetof(PDC, fpc) == 0x1454 && offsetof(PDC, afe) == 0x1798);

/// The offline focus-pixel processing set-up.
struct AFEProc {
  struct Input {
    uint32_t valueA;
    uint32_t valueB;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t binX;
    int32_t binY;
    uint16_t weightMode;
    uint8_t cfaPhase;
    uint32_t gain;
    uint32_t noiseFloorA;  ///< 16.16.
    uint32_t noiseFloorB;
    uint32_t noiseScale;
    uint16_t gainFactor1;
    uint16_t gainFactor2;
    uint32_t gainFactor3;
    int16_t blackLevel;
    uint16_t digitalGain;
    int16_t oisShiftX;
    int16_t oisShiftY;
    int16_t focusDistance;
    uint16_t wbGainR;
    uint16_t wbGainG;
    uint16_t wbGainB;
    struct {
      uint8_t bypass;
      uint8_t forceBinned;
      uint8_t distanceCorrection;
      uint8_t oisCorrection;
    } pdp;
    struct {
      uint8_t enable;
      uint8_t rebuildTables;
    } fpx;
    struct {
      uint8_t enable;
    } fpc;
    struct {
      uint8_t enable;
      uint8_t areaList;
      Rect roi;
      uint16_t verticalMode;
    } afe;
  };

  uint32_t header[8];  ///< Colour-filter phase, values A to F.
  PDP pdp;
  uint32_t channelWords[24];  ///< Gain, offset and clip words of the four colour channels.
  FPX fpx;
  FPC fpc;
  AFE afe;

  /// Header and channel words; FPX, FPC and AFE bypassed.
  void GenDefault(uint8_t cfaPhase, uint32_t valueA, uint32_t valueB, uint32_t valueC,
                  uint32_t valueD, uint32_t valueE, uint32_t valueF, int16_t blackLevel,
                  uint16_t digitalGain);
  void Gen(const Sensor& sensor, const Input& input);
};
static_assert(sizeof(AFEProc) == 11924 && offsetof(AFEProc, pdp) == 0x20 &&
              offsetof(AFEProc, channelWords) == 0x1318 && offsetof(AFEProc, fpx) == 0x1378 &&
              offsetof(AFEProc, fpc) == 0x27CC && offsetof(AFEProc, afe) == 0x2B10);

}  // namespace PDAF::ISP

namespace PDAF {

/// A PDP record built from the module memory of an infrared module of the VD56G0 kind: the gain
/// block and the crosstalk block with the bytes that remain of each; mode 0 or 1.
void GetPDPPreset_CV_VD56G0_1x1HV(const uint8_t* gainBlock, size_t gainLength,
                                  const uint8_t* xtalkBlock, size_t xtalkLength, uint32_t mode,
                                  int16_t* scratch, ISP::PDP* pdp);

}  // namespace PDAF
