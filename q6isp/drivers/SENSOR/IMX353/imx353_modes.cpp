// The IMX353's and IMX353T's mode records, read-out windows, link frequencies with the link
// register list, the register-snapshot search list and the IMX353T's per-mode pairs.
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX353/imx353_mode_records.h"
#include "q6isp/drivers/SENSOR/IMX353/imx353_tables.h"

namespace imx353 {

using records::kTable353T;
using records::kTableA;
using records::kTableB;
using records::kTableC;

// Defines the arrays that the drivers index by mode number, copying the compile-time records
// element by element into plain arrays with external linkage. The initialisers are constants, so
// the tables do not depend on the order in which other objects are constructed. The small register
// tables further down have to stay in step with the mode records and with the code that unpacks
// them.
const sCImageSensorConfig kConfigA[kModes] = {kTableA[0], kTableA[1], kTableA[2], kTableA[3],
                                              kTableA[4], kTableA[5], kTableA[6], kTableA[7],
                                              kTableA[8], kTableA[9]};
const sCImageSensorConfig kConfigB[kModes] = {kTableB[0], kTableB[1], kTableB[2], kTableB[3],
                                              kTableB[4], kTableB[5], kTableB[6], kTableB[7],
                                              kTableB[8], kTableB[9]};
const sCImageSensorConfig kConfigC[kModes] = {kTableC[0], kTableC[1], kTableC[2], kTableC[3],
                                              kTableC[4], kTableC[5], kTableC[6], kTableC[7],
                                              kTableC[8], kTableC[9]};
const sCImageSensorConfig kConfig353T[kModes353T] = {kTable353T[0], kTable353T[1], kTable353T[2],
                                                     kTable353T[3], kTable353T[4], kTable353T[5],
                                                     kTable353T[6], kTable353T[7], kTable353T[8]};

// First and last positions are inclusive: mode 1 reads columns 96 to 4127, which is 4032 columns.
const imx343::ReadoutWindow kReadoutWindows[kModes] = {
    records::kWindows[0], records::kWindows[1], records::kWindows[2], records::kWindows[3],
    records::kWindows[4], records::kWindows[5], records::kWindows[6], records::kWindows[7],
    records::kWindows[8], records::kWindows[9]};

// The unit depends on the reader: 31080 is 3.108 GHz in steps of 100 kHz and 6.216 GHz in steps of
// 200 kHz.
const AlpdpFreq IMX353_ALPDP_Freq = {
    .words = {31080, 30500, 30020, 29950},
    .link = {{0x051D, 0x00}, {0x052C, 0x01}, {0x0524, 0x01}, {0x0500, 0x01}, {0x0510, 0x01}},
};

// The first two bytes form twice the mode's line length, high byte first: 2 x 16512 = 33024 =
// 0x8100, and 2 x 8864 = 17728 = 0x4540. Change them together with the IMX353T's rows.
const ModeExtra kModeExtras353T[kModes353T] = {
    {0x81, 0x00, 0x81}, {0x81, 0x00, 0x81}, {0x81, 0x00, 0x81},
    {0x45, 0x40, 0x81}, {0x51, 0x00, 0x81}, {0x4E, 0x00, 0x81},
    {0x81, 0x00, 0x81}, {0x4E, 0x00, 0x81}, {0x45, 0x40, 0x81},
};

// Positions run 0 to 19 in pairs, high byte at the even one, because GetRegisterValues joins bytes
// 2i and 2i + 1 into value i.
const sRegSearchEntry kRegSearchList[kSearchEntries] = {
    {0x0174, 0, 0x00},  {0x0175, 1, 0x00},  {0x0176, 2, 0x00},  {0x0177, 3, 0x00},
    {0x015C, 4, 0x00},  {0x015D, 5, 0x00},  {0x015E, 6, 0x0F},  {0x015F, 7, 0xFF},
    {0x0160, 8, 0x00},  {0x0161, 9, 0x00},  {0x0162, 10, 0x08}, {0x0163, 11, 0xFF},
    {0x0178, 12, 0x10}, {0x0179, 13, 0x00}, {0x017A, 14, 0x0C}, {0x017B, 15, 0x00},
    {0x0164, 16, 0x00}, {0x0165, 17, 0x00}, {0x0166, 18, 0x0B}, {0x0167, 19, 0xFF},
};

}  // namespace imx353
