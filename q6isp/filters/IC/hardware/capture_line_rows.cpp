// How the two lines' hardware layers differ.
#include "q6isp/filters/IC/hardware/capture_hardware.h"

namespace {
// Only the classic row points at this table. The core row holds null instead, so the pointer has
// to be tested before it is indexed.
constexpr int8_t kClassicReplayInputs[6] = {2, 3, 1, 2, 3, 3};
}  // namespace

// Designated initialisers must follow the struct's declaration order, and a field left out would
// silently become zero or false. The first conversion in lpdpSizeFormat is %d here and %zu in the
// other row, so the argument's type has to follow the row.
const sCaptureLineRow kCoreLineRow = {
    .lpdpLinkWide = false,
    .lpdpSizeFormat = "#%d: LPDP vs SIF Rcvd wd=[0x%x - 0x%x] ht=[0x%x - 0x%x] Sifr %d",
    .replayDmaInputs = nullptr,
    .sideBandInIgnore = 0x82,
    .sideBandLogLevel = 20,
    .clearSideBandStatus = true,
    .readAxiRegisters = true,
    .replayInputAlways = false,
    .sourceDoneEvent = true,
    .sideBandLogWhileStopping = false,
    .tofOnEverySideBand = false,
    .sdpArmHook = true,
    .warnMissedArm = true,
    .createsMipi = false,
    .checkPoolSizeAlways = true,
    .warnSmallBuffer = true,
    .sifrCropFullReport = true,
    .validateSifDma = true,
    .sideBandDmaSwitching = true,
};

// Ignores only bit 7 of a side-band input status, so 0x02 is reported on this line but dropped on
// the core line, whose mask is 0x82.
const sCaptureLineRow kClassicLineRow = {
    .lpdpLinkWide = true,
    .lpdpSizeFormat = "#%zu: LPDP vs SIF Rcvd wd=[0x%x - 0x%x] ht=[0x%x - 0x%x] Sifr %d",
    .replayDmaInputs = kClassicReplayInputs,
    .sideBandInIgnore = 0x80,
    .sideBandLogLevel = 10,
    .clearSideBandStatus = false,
    .readAxiRegisters = false,
    .replayInputAlways = true,
    .sourceDoneEvent = false,
    .sideBandLogWhileStopping = true,
    .tofOnEverySideBand = true,
    .sdpArmHook = false,
    .warnMissedArm = false,
    .createsMipi = true,
    .checkPoolSizeAlways = false,
    .warnSmallBuffer = false,
    .sifrCropFullReport = false,
    .validateSifDma = false,
    .sideBandDmaSwitching = false,
};
