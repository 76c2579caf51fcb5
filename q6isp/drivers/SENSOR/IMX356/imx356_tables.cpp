// The IMX356's `IMX356_ALPDP_Freq` record: link-frequency words, read-out windows with their
// alignment, the link register list, tables A and B, fine integration and the register-snapshot
// search list; and the windows as the family's base algorithms read them.
#include "q6isp/drivers/SENSOR/IMX356/imx356_tables.h"

#include "q6isp/drivers/SENSOR/IMX353/imx353_mode_records.h"

namespace imx356 {

using imx353::records::kTable356A;
using imx353::records::kTable356B;

// Holds the IMX356's per-mode constants in one record and derives from it the narrower window list
// that the base algorithms read. The windows, tables A and B and the fine integration times are
// indexed by the same mode number, 0 to 9, so a mode has to be changed in step in all of them; a
// row left out would silently become zeros. View turns a row into the base type, and
// kReadoutWindows applies it to each mode, so a window is edited here alone.
const AlpdpFreq IMX356_ALPDP_Freq = {
    .words = {31080, 30500, 30020, 29950},
    .windows = {{0, 4223, 0, 3023, 0, 0, 4, 4},
                {96, 4127, 0, 3023, 0, 0, 4, 4},
                {0, 4223, 324, 2699, 0, 0, 4, 4},
                {0, 4223, 320, 2703, 0, 2, 8, 16},
                {0, 4223, 320, 2703, 0, 4, 4, 16},
                {0, 4223, 320, 2703, 0, 4, 4, 16},
                {96, 4127, 0, 3023, 0, 0, 4, 16},
                {0, 4223, 320, 2703, 0, 0, 4, 16},
                {0, 4223, 0, 3023, 0, 0, 4, 4},
                {0, 4223, 0, 3023, 0, 0, 4, 16}},
    .link = {{0x051D, 0x00}, {0x052C, 0x01}, {0x0524, 0x01}, {0x0500, 0x01}, {0x0510, 0x01}},
    .tableA = {kTable356A[0], kTable356A[1], kTable356A[2], kTable356A[3], kTable356A[4],
               kTable356A[5], kTable356A[6], kTable356A[7], kTable356A[8], kTable356A[9]},
    .tableB = {kTable356B[0], kTable356B[1], kTable356B[2], kTable356B[3], kTable356B[4],
               kTable356B[5], kTable356B[6], kTable356B[7], kTable356B[8], kTable356B[9]},
    .fineIntegration = {724, 724, 724, 366, 0, 0, 724, 0, 366, 724},
    .search = {{0x0174, 0, 0x00},  {0x0175, 1, 0x00},  {0x0176, 2, 0x00},  {0x0177, 3, 0x00},
               {0x015C, 4, 0x00},  {0x015D, 5, 0x00},  {0x015E, 6, 0x0F},  {0x015F, 7, 0xFF},
               {0x0160, 8, 0x00},  {0x0161, 9, 0x00},  {0x0162, 10, 0x08}, {0x0163, 11, 0xFF},
               {0x0178, 12, 0x10}, {0x0179, 13, 0x00}, {0x017A, 14, 0x0C}, {0x017B, 15, 0x00},
               {0x0164, 16, 0x00}, {0x0165, 17, 0x00}, {0x0166, 18, 0x0B}, {0x0167, 19, 0xFF}},
};

namespace {
// Drops columnAlign and lineAlign, which the base type has no place for. The casts are needed
// because braces reject a narrowing from int16_t to uint16_t; the rows hold no negative number, so
// values pass unchanged.
constexpr imx343::ReadoutWindow View(const WindowRow& row) {
  return {static_cast<uint16_t>(row.xStart), static_cast<uint16_t>(row.xEnd),
          static_cast<uint16_t>(row.yStart), static_cast<uint16_t>(row.yEnd),
          static_cast<uint16_t>(row.cropX),  static_cast<uint16_t>(row.cropY)};
}
}  // namespace

// Stands below the record so that the record is initialised first. Entry 3, for example, becomes
// {0, 4223, 320, 2703, 0, 2}, without its alignment of 8 and 16.
const imx343::ReadoutWindow kReadoutWindows[kModes] = {
    View(IMX356_ALPDP_Freq.windows[0]), View(IMX356_ALPDP_Freq.windows[1]),
    View(IMX356_ALPDP_Freq.windows[2]), View(IMX356_ALPDP_Freq.windows[3]),
    View(IMX356_ALPDP_Freq.windows[4]), View(IMX356_ALPDP_Freq.windows[5]),
    View(IMX356_ALPDP_Freq.windows[6]), View(IMX356_ALPDP_Freq.windows[7]),
    View(IMX356_ALPDP_Freq.windows[8]), View(IMX356_ALPDP_Freq.windows[9])};

}  // namespace imx356
