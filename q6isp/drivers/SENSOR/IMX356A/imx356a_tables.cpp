// The IMX356A's `IMX356A_ALPDP_Freq` record: link-frequency words, both lens-shading grids and
// the register-snapshot search list.
#include "q6isp/drivers/SENSOR/IMX356A/imx356a_tables.h"

namespace imx356a {

// Holds the IMX356A's constant table record, which the header's extern declaration makes visible
// to other files. Designated initialisers must follow the struct's member order, and the header
// asserts the byte offsets. An array given too few values is silently filled with zeros. The grid
// coordinates rise and mirror about 0.5, and the second number of a search entry is its position,
// 0 to 19.
const AlpdpFreq IMX356A_ALPDP_Freq = {
    .words = {31080, 30500, 30020, 29950},
    .smallX = {0.01F, 0.04F, 0.12F, 0.2F, 0.28F, 0.36F, 0.43F, 0.5F, 0.57F, 0.64F, 0.72F, 0.8F,
               0.88F, 0.96F, 0.99F},
    .smallY = {0.01F, 0.05F, 0.17F, 0.28F, 0.4F, 0.5F, 0.6F, 0.72F, 0.83F, 0.95F, 0.99F},
    .largeX = {0.01F, 0.03F, 0.05F, 0.1F, 0.18F, 0.26F, 0.34F, 0.42F, 0.5F, 0.58F, 0.66F, 0.74F,
               0.82F, 0.9F, 0.95F, 0.97F, 0.99F},
    .largeY = {0.01F, 0.04F, 0.07F, 0.14F, 0.26F, 0.38F, 0.5F, 0.62F, 0.74F, 0.86F, 0.93F, 0.96F,
               0.99F},
    .search = {{0x0174, 0, 0x00},  {0x0175, 1, 0x00},  {0x0176, 2, 0x00},  {0x0177, 3, 0x00},
               {0x015C, 4, 0x00},  {0x015D, 5, 0x00},  {0x015E, 6, 0x0F},  {0x015F, 7, 0xFF},
               {0x0160, 8, 0x00},  {0x0161, 9, 0x00},  {0x0162, 10, 0x08}, {0x0163, 11, 0xFF},
               {0x0178, 12, 0x10}, {0x0179, 13, 0x00}, {0x017A, 14, 0x0C}, {0x017B, 15, 0x00},
               {0x0164, 16, 0x00}, {0x0165, 17, 0x00}, {0x0166, 18, 0x0B}, {0x0167, 19, 0xFF}},
};

}  // namespace imx356a
