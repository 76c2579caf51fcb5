// The IMX505's modes, readout windows and fine integration: the modes are centred in the
// 4224 x 3176 array (x + 32, y + 184 for mode 0's 4160 x 2808).
#include "q6isp/drivers/SENSOR/IMX405/imx405_modes.h"
#include "q6isp/drivers/SENSOR/IMX505/CImageSensorIMX505.h"
#include "q6isp/drivers/SENSOR/IMX505/wire/imx505.h"

namespace {

constexpr sCImageSensorConfig Mode(uint32_t index, uint16_t width, uint16_t height, uint8_t binned,
                                   uint16_t maxRate, uint16_t minRate, uint32_t lineLength,
                                   uint32_t frameLength, uint16_t x, uint16_t y) {
  return Imx405FamilyMode(imx505::kChipNumber, index, width, height, binned, maxRate, minRate,
                          lineLength, frameLength, x, y);
}

constexpr sCImageSensorConfig kModes[8] = {Mode(0, 4160, 2808, 0, 15360, 256, 4712, 3608, 0, 0),
                                           Mode(1, 3840, 2808, 0, 15360, 256, 4712, 3608, 160, 0),
                                           Mode(2, 4160, 2336, 0, 15360, 256, 4712, 3608, 0, 236),
                                           Mode(3, 2080, 1168, 1, 61440, 512, 2556, 1664, 0, 236),
                                           Mode(4, 3840, 5600, 0, 7680, 256, 4712, 7216, 160, 4),
                                           Mode(5, 4160, 4672, 0, 7680, 256, 4712, 7216, 0, 236),
                                           Mode(6, 1920, 1404, 1, 15360, 512, 2556, 6648, 160, 0),
                                           Mode(7, 3840, 2760, 0, 15344, 256, 4712, 3608, 160, 24)};

constexpr CImageSensorIMX405::sIMX405ReadoutWindow kWindows[8] = {
    {32, 4191, 176, 2999, 0, 8},  {192, 4031, 176, 2999, 0, 8},   {32, 4191, 416, 2759, 0, 4},
    {32, 4191, 416, 2759, 0, 2},  {32, 4191, 176, 2999, 160, 12}, {32, 4191, 416, 2759, 0, 4},
    {192, 4031, 176, 2999, 0, 4}, {0, 4223, 208, 2967, 160, 0}};

constexpr uint32_t kFineIntegration[8] = {6128, 6128, 6128, 6128, 6128, 6128, 6128, 6128};

}  // namespace

/// The IMX405's five codes.
const uint16_t _IMX505_ALPDP_Freq[CImageSensorIMX405::kAgileRates] = {31050, 30050, 30500, 30800,
                                                                      31350};

const CImageSensorIMX405::Chip CImageSensorIMX505::kIMX505 = {
    .address = imx505::kAddress,
    .identity = {imx505::kIdentity[0], imx505::kIdentity[1]},
    .number = imx505::kChipNumber,
    .modes = kModes,
    .modeCount = 8,
    .windows = kWindows,
    .fineIntegration = kFineIntegration,
    .linkRates = _IMX505_ALPDP_Freq,
    .binnedModes = 1U << 3 | 1U << 6,
    .photoModes = 1U << 0 | 1U << 1 | 1U << 4 | 1U << 6,
    .sifrModes = 1U << 4 | 1U << 5,
    .receiverMode = 3,
    .centreX = (imx505::kArrayWidth - 4160) / 2,
    .centreY = (imx505::kArrayHeight - 2808) / 2,
    .defectRowOffset = 228,
    .defectColumnOffset = 40,
    .laneSetup = 0x18};
