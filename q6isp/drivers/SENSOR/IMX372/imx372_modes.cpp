// The IMX372's two mode tables, read-out windows, fine integration times, link frequencies and
// lens-shading grid positions.
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX372/imx372_mode_records.h"
#include "q6isp/drivers/SENSOR/IMX372/imx372_tables.h"

namespace imx372 {

using records::Record;

// Lays out the per-mode tables that the driver indexes directly with a mode number, so their rows
// must stay in the same order. Both window tables are built from the same rows and therefore
// cannot disagree. The link-frequency table is indexed by the selected link frequency instead.
const sCImageSensorConfig kConfigA[kModes] = {
    Record(0, 0), Record(1, 0), Record(2, 0), Record(3, 0), Record(4, 0), Record(5, 0),
    Record(6, 0), Record(7, 0), Record(8, 0), Record(9, 0), Record(10, 0)};
const sCImageSensorConfig kConfigB[kModes] = {
    Record(0, 1), Record(1, 1), Record(2, 1), Record(3, 1), Record(4, 1), Record(5, 1),
    Record(6, 1), Record(7, 1), Record(8, 1), Record(9, 1), Record(10, 1)};

const ReadoutWindow kReadoutWindows[kModes] = {
    records::kWindows[0], records::kWindows[1], records::kWindows[2], records::kWindows[3],
    records::kWindows[4], records::kWindows[5], records::kWindows[6], records::kWindows[7],
    records::kWindows[8], records::kWindows[9], records::kWindows[10]};

namespace {
// Drops the last two columns, which the family's window type has no place for; ReadOutSizeSet
// takes the row alignment from kReadoutWindows instead.
constexpr imx343::ReadoutWindow FamilyRow(const ReadoutWindow& w) {
  return {w.xStart, w.xEnd, w.yStart, w.yEnd, w.cropX, w.cropY};
}
}  // namespace

const imx343::ReadoutWindow kFamilyWindows[kModes] = {
    FamilyRow(records::kWindows[0]), FamilyRow(records::kWindows[1]),
    FamilyRow(records::kWindows[2]), FamilyRow(records::kWindows[3]),
    FamilyRow(records::kWindows[4]), FamilyRow(records::kWindows[5]),
    FamilyRow(records::kWindows[6]), FamilyRow(records::kWindows[7]),
    FamilyRow(records::kWindows[8]), FamilyRow(records::kWindows[9]),
    FamilyRow(records::kWindows[10])};

// The value goes with the line length: 724 for 4128, 366 for the binned 2216, and 0 for 2592 and
// 2496.
const uint32_t kFineIntegration[kModes] = {724, 724, 724, 366, 0, 0, 724, 0, 366, 0, 0};

// One unit is 200,000 Hz in LpdpFreqGet and 100,000 Hz in MipiFreqGet, so 31080 gives 6.216 GHz
// and 3.108 GHz. An entry above 42,949 would overflow MipiFreqGet's 32-bit result.
const uint16_t IMX372_ALPDP_Freq[kLinkFrequencies] = {31080, 30500, 30020, 29950};

// Positions are fractions that rise from 0.01 to 0.99 and mirror about 0.5, in this grid and the
// larger one.
const float kSmallGridX[kSmallColumns] = {0.01F, 0.04F, 0.12F, 0.20F, 0.28F, 0.36F, 0.43F, 0.50F,
                                          0.57F, 0.64F, 0.72F, 0.80F, 0.88F, 0.96F, 0.99F};
const float kSmallGridY[kSmallRows] = {0.01F, 0.05F, 0.17F, 0.28F, 0.40F, 0.50F,
                                       0.60F, 0.72F, 0.83F, 0.95F, 0.99F};
const float kLargeGridX[kLargeColumns] = {0.01F, 0.03F, 0.05F, 0.08F, 0.12F, 0.18F, 0.26F,
                                          0.34F, 0.42F, 0.50F, 0.58F, 0.66F, 0.74F, 0.82F,
                                          0.88F, 0.92F, 0.95F, 0.97F, 0.99F};
const float kLargeGridY[kLargeRows] = {0.01F, 0.03F, 0.06F, 0.10F, 0.14F, 0.26F, 0.38F, 0.50F,
                                       0.62F, 0.74F, 0.86F, 0.90F, 0.94F, 0.97F, 0.99F};

}  // namespace imx372
