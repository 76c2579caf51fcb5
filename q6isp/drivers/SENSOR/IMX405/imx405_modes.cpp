// The IMX405's modes, readout windows, fine integration and link rates.
#include "q6isp/drivers/SENSOR/IMX405/imx405_modes.h"

#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/IMX405/wire/imx405.h"

namespace {

// The first argument repeats the row's position, and kWindows and kFineIntegration follow the same
// order. The maximum rates fit units of 1/256 frame per second: mode 0 has 15344 / 256 = 59.94,
// and 1,020 MHz / (4712 x 3608) is about 60.
constexpr sCImageSensorConfig kModes[9] = {
    Imx405Mode(0, 4224, 3176, 0, 15344, 256, 4712, 3608, 0, 0),
    Imx405Mode(1, 4224, 3176, 0, 7672, 256, 4712, 7216, 0, 0),
    Imx405Mode(2, 4224, 2376, 0, 15344, 256, 4712, 3608, 0, 400),
    Imx405Mode(3, 4224, 2376, 0, 7672, 256, 4712, 7216, 0, 400),
    Imx405Mode(4, 4224, 6336, 0, 7672, 256, 4712, 7216, 0, 4),
    Imx405Mode(5, 4224, 4768, 0, 7672, 256, 4712, 7216, 0, 396),
    Imx405Mode(6, 2112, 1188, 1, 61440, 512, 2556, 1664, 0, 400),
    Imx405Mode(7, 2112, 1588, 1, 30720, 512, 2556, 3328, 0, 0),
    Imx405Mode(8, 4032, 3024, 0, 15344, 256, 4712, 3608, 96, 80)};

using Window = CImageSensorIMX405::sIMX405ReadoutWindow;
constexpr Window kFull{0, 4223, 0, 3175, 0, 0};
// The bounds are inclusive: 400 to 2775 is 2376 rows, the height of modes 2 and 3, and twice the
// 1188 rows of binned mode 6.
constexpr Window kBand{0, 4223, 400, 2775, 0, 0};
constexpr Window kWindows[9] = {kFull,
                                kFull,
                                kBand,
                                kBand,
                                {0, 4223, 0, 3175, 0, 4},
                                {0, 4223, 384, 2791, 0, 12},
                                kBand,
                                kFull,
                                {0, 4223, 80, 3111, 96, 0}};

constexpr uint32_t kFineIntegration[9] = {6128, 6128, 6128, 6128, 6128, 6128, 6632, 6632, 6128};

}  // namespace

// The position is the index MipiFreqConfigSet takes, so the order matters; with an agile.count of
// 1, just the first rate can be selected by index.
const uint16_t _IMX405_ALPDP_Freq[CImageSensorIMX405::kAgileRates] = {31050, 30050, 30500, 30800,
                                                                      31350};

// In the mode masks bit n stands for mode n, so binnedModes has to agree with the rows of kModes
// that set binning, 6 and 7. A laneSetup of 0 makes FullLinkTraining skip that register.
const CImageSensorIMX405::Chip CImageSensorIMX405::kIMX405 = {
    .address = imx405::kAddress,
    .identity = {imx405::kIdentity[0], imx405::kIdentity[1]},
    .number = imx405::kChipNumber,
    .modes = kModes,
    .modeCount = 9,
    .windows = kWindows,
    .fineIntegration = kFineIntegration,
    .linkRates = _IMX405_ALPDP_Freq,
    .binnedModes = 1U << 6 | 1U << 7,
    .photoModes = 1U << 0 | 1U << 1 | 1U << 4 | 1U << 8,
    .sifrModes = 1U << 4 | 1U << 5,
    .receiverMode = 6,
    .centreX = 0,
    .centreY = 0,
    .defectRowOffset = 44,
    .defectColumnOffset = 8,
    .laneSetup = 0};
