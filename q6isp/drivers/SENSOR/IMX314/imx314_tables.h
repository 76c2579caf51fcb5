// The IMX314 and IMX354 constant tables: modes, read-out windows, link and charge-pump
// frequencies, the field maps of the module memory and the register lists. The lists that the
// module maker gives lie in imx314_tables.cpp; the rest are synthetic (imx314_synthetic_lists.cpp,
// imx354_synthetic_lists.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx314 {

inline constexpr size_t kModeCount = 5;
inline constexpr uint32_t kPixelClock = 349'714'284;
inline constexpr uint32_t kInputClock = 12'000'000;
inline constexpr size_t kMipiFreqCount = 17;
inline constexpr size_t kChargePumpCount = 2;
inline constexpr size_t kMapFields = 18;

/// x start, x end, y start, y end, digital crop x and y.
struct sReadoutWindow {
  uint16_t xStart, xEnd, yStart, yEnd, cropX, cropY;
};
static_assert(sizeof(sReadoutWindow) == 12);

/// link frequency = input clock x multiplier / pre-divider.
struct sMipiFreq {
  uint16_t preDivider;  ///< To 0x0305.
  uint16_t multiplier;  ///< To 0x030C-0x030D.
};
static_assert(sizeof(sMipiFreq) == 4);

struct sChargePumpFreq {
  uint8_t value;  ///< To 0x452D and 0x4531.
  uint8_t reserved[3];
  uint32_t frequency;  ///< Hz.
};
static_assert(sizeof(sChargePumpFreq) == 8);

extern const sCImageSensorConfig _IMX314_Configs[kModeCount];
extern const sCImageSensorConfig _IMX314_ES2_Configs[kModeCount];
extern const sCImageSensorConfig _IMX354_ES2_Configs[kModeCount];
inline constexpr size_t kEs1Windows = 7;
inline constexpr size_t kEs2Windows = 5;
extern const sReadoutWindow kEs1ReadoutWindows[kEs1Windows];
extern const sReadoutWindow kEs2ReadoutWindows[kEs2Windows];
extern const sMipiFreq _IMX314_MIPI_Freq_10[kMipiFreqCount];
extern const sMipiFreq _IMX354_MIPI_Freq_10[kMipiFreqCount];
extern const sMipiFreq _IMX314_MIPI_Freq_12[1];
extern const sMipiFreq _IMX314_MIPI_Freq_14[1];
extern const sChargePumpFreq _IMX314_ChargePump_Freq[kChargePumpCount];
extern const sChargePumpFreq _IMX354_ChargePump_Freq[kChargePumpCount];

/// Module-memory offsets of the 18 map fields, by layout version (3; 240 and above).
extern const uint16_t kMapVersion3[kMapFields];
extern const uint16_t kMapVersion240[kMapFields];

/// Register lists: (register, value) pairs.
struct ModeSettings {
  const unsigned short* pairs;
  size_t count;
};
inline constexpr size_t kEs2CommonPairs = 144;
inline constexpr size_t kEs1CommonPairs = 59;
inline constexpr size_t kTableAPairs = 11;
inline constexpr size_t kTable4Pairs = 11;
inline constexpr size_t kTableBPairs = 26;
inline constexpr size_t kCropTablePairs = 16;
inline constexpr size_t kImx354CommonPairs = 138;
inline constexpr size_t kImx354ModePairs = 24;
inline constexpr size_t kImx354RevisionPairs = 8;
extern const unsigned short kEs2Common[kEs2CommonPairs * 2];
extern const unsigned short kEs1Common[kEs1CommonPairs * 2];
extern const unsigned short kTableA[kTableAPairs * 2];
extern const unsigned short kTable4[kTable4Pairs * 2];
extern const unsigned short kTableB[kTableBPairs * 2];
extern const unsigned short kTable1[kCropTablePairs * 2];
extern const unsigned short kTable2[kCropTablePairs * 2];
extern const unsigned short kTable3[kCropTablePairs * 2];
extern const unsigned short kImx354Common[kImx354CommonPairs * 2];
extern const ModeSettings kImx354ModeSettings[kModeCount];
/// Sent when the revision byte is 192 or more.
extern const unsigned short kImx354RevisionSettings[kImx354RevisionPairs * 2];

}  // namespace imx314
