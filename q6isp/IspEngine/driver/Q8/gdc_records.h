// The records of the back-end warp's geometric distortion correction: the lens model that
// algorithm control fills (`sGdcCfg`), the picture geometry from the sensor to the output
// (`sGdcMetaInfo`), and what the warp co-processor reads (`GDCHeader`, `GDCTable`). Radii are in
// millimetres where the lens model speaks, in pixels of the named frame elsewhere; 12.4 means
// signed fixed point with four fraction bits.
#pragma once

#include <cstddef>
#include <cstdint>

/// The lens model. D1(r) = sum (A_k + t B_k) u^k and D2(r) = sum (A_(8+k) + t B_(8+k)) u^k with
/// u = r^2, in percent; at strength s a radius r moves to r / (1 + s D(r) / 100).
struct sGdcCfg {
  float centerOffsetX;  ///< Optical centre from the sensor centre, millimetres.
  float centerOffsetY;
  double coeffA[16];  ///< A0..A7 the first polynomial, A8..A15 the second.
  uint8_t reserved0[8];
  double coeffB[16];  ///< Blended in with `blend`.
  uint8_t reserved1[8];
  float pixelPitch;  ///< Micrometres.
  uint8_t reserved2[8];
  float strength;
  float blend;
  uint8_t reserved3[4];
};
static_assert(offsetof(sGdcCfg, coeffA) == 8 && offsetof(sGdcCfg, coeffB) == 144);
static_assert(offsetof(sGdcCfg, pixelPitch) == 280 && offsetof(sGdcCfg, strength) == 292 &&
              offsetof(sGdcCfg, blend) == 296 && sizeof(sGdcCfg) == 304);

/// One pass of the warp: the window of the scaled frame that it reads and the size it writes.
struct sGdcPassWindow {
  float x;
  float y;
  float width;
  uint32_t height;
  uint32_t outWidth;
  uint32_t outHeight;
};
static_assert(sizeof(sGdcPassWindow) == 24);

/// The picture geometry. Frames: the sensor frame at full resolution; the scaled frame, into which
/// the sensor crop is scaled; the output frame, into which the second crop of the scaled frame is
/// scaled.
struct sGdcMetaInfo {
  uint32_t cropX;  ///< Sensor crop, binned sensor pixels.
  uint32_t cropY;
  uint32_t cropWidth;
  uint32_t cropHeight;
  int32_t secondCropX;  ///< In the scaled frame.
  int32_t secondCropY;
  uint32_t secondCropWidth;
  uint32_t secondCropHeight;
  uint32_t scaledWidth;
  uint32_t scaledHeight;
  uint32_t outWidth;
  uint32_t outHeight;
  uint32_t sensorWidth;  ///< Binned.
  uint32_t sensorHeight;
  uint16_t binShiftX;  ///< Full resolution = binned value << shift.
  uint16_t binShiftY;
  // The valid output rectangle (CalculateBesOutValidRect).
  uint32_t validMarginX;
  uint32_t validMarginY;
  uint32_t validWidth;
  uint32_t validHeight;
  // The two-pass split (CalculateScalerInfo).
  uint32_t rightInputStart;
  uint32_t rightInputWidth;
  uint32_t inputOverlap;
  uint32_t outputOverlap;
  uint32_t leftOutWidth;
  uint32_t rightOutWidth;
  uint32_t passes;  ///< 1 or 2.
  float centerX;    ///< Optical centre in the scaled frame.
  float centerY;
  sGdcPassWindow pass[2];
};
static_assert(offsetof(sGdcMetaInfo, binShiftX) == 56 &&
              offsetof(sGdcMetaInfo, validMarginX) == 60);
static_assert(offsetof(sGdcMetaInfo, rightInputStart) == 76 &&
              offsetof(sGdcMetaInfo, passes) == 100);
static_assert(offsetof(sGdcMetaInfo, centerX) == 104 && offsetof(sGdcMetaInfo, pass) == 112 &&
              sizeof(sGdcMetaInfo) == 160);

/// What the warp co-processor reads before its table.
struct GDCHeader {
  int32_t centerX;  ///< Pass 0, scaled frame, 12.4.
  int32_t centerY;
  uint8_t radiusStep;  ///< 8.
  uint8_t valueStep;   ///< 8.
  uint8_t radiusShift;
  uint8_t valueShift;
  int32_t pass1CenterX;  ///< 12.4.
  int32_t pass1CenterY;
  uint8_t pass1Bytes[4];  ///< A copy of bytes 8-11.
};
static_assert(sizeof(GDCHeader) == 24 && offsetof(GDCHeader, radiusShift) == 10 &&
              offsetof(GDCHeader, pass1CenterX) == 12 && offsetof(GDCHeader, pass1Bytes) == 20);

/// 256 radial corrections, scaled by the header's value shift.
struct GDCTable {
  int16_t entry[256];
};
static_assert(sizeof(GDCTable) == 512);

enum eGdcPassId : uint32_t {
  kGdcPass0 = 0,
  kGdcPass1 = 1,
};
