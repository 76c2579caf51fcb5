// The IMX403's mode records, read-out windows, fine integration times, agile link frequencies,
// link-training list and lens-shading grid positions.
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX403/imx403_mode_records.h"
#include "q6isp/drivers/SENSOR/IMX403/imx403_tables.h"

namespace imx403 {

using records::Record;
// Defines the chip's constant tables, which the class reaches through its accessors and
// agileArrays. The first three are indexed by mode number and must keep one order.
const sCImageSensorConfig IMX403_Configs[kModes] = {Record(0), Record(1), Record(2),
                                                    Record(3), Record(4), Record(5),
                                                    Record(6), Record(7), Record(8)};

const imx343::ReadoutWindow kReadoutWindows[kModes] = {
    records::kWindows[0], records::kWindows[1], records::kWindows[2],
    records::kWindows[3], records::kWindows[4], records::kWindows[5],
    records::kWindows[6], records::kWindows[7], records::kWindows[8]};

// FineIntegrationGet reads this by mode and answers 0 past the end, the same value that mode 3
// holds.
const uint32_t kFineIntegration[kModes] = {6496, 6496, 6496, 0, 6456, 6496, 6456, 6456, 6496};

// Callers select a rate by its position here, so the order matters and the codes need not be
// sorted. Position 0 is what an array switch selects: 7.51 GHz in this array, 4.146 GHz in the
// next, at 200 kHz a unit.
const uint16_t IMX403_ALPDP_Freq[kArray0Codes] = {37550, 37820, 38200, 38500, 39130, 39240};
const uint16_t IMX403_ALPDP_Freq2[kArray1Codes] = {20730, 20890, 20180, 20380, 20630, 20920, 19910};

// Sent in this order by FullLinkTraining, just before it polls the receiver.
const imx343::RegPair kLpdpLinkList[kLpdpLinkPairs] = {
    {0x051D, 0x00}, {0x052C, 0x21}, {0x0524, 0x01}, {0x0500, 0x01}, {0x0510, 0x01},
};

// Grid positions rise from 0.01 to 0.99, closer together at the edges than in the middle.
const float kSmallGridX[kSmallColumns] = {0.01F, 0.04F, 0.12F, 0.20F, 0.28F, 0.36F, 0.43F, 0.50F,
                                          0.57F, 0.64F, 0.72F, 0.80F, 0.88F, 0.96F, 0.99F};
const float kSmallGridY[kSmallRows] = {0.01F, 0.05F, 0.17F, 0.28F, 0.40F, 0.50F,
                                       0.60F, 0.72F, 0.83F, 0.95F, 0.99F};
const float kLargeGridX[kLargeColumns] = {0.01F, 0.03F, 0.05F, 0.10F, 0.18F, 0.26F,
                                          0.34F, 0.42F, 0.50F, 0.58F, 0.66F, 0.74F,
                                          0.82F, 0.90F, 0.95F, 0.97F, 0.99F};
const float kLargeGridY[kLargeRows] = {0.01F, 0.04F, 0.07F, 0.14F, 0.26F, 0.38F, 0.50F,
                                       0.62F, 0.74F, 0.86F, 0.93F, 0.96F, 0.99F};

}  // namespace imx403
