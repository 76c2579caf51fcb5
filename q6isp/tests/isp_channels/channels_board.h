// The channel test image's board: what its capture stand-ins report of the sensors, from the
// synthetic board file. Channel 0 has the "wide" module, channel 1 the "tele" one, channels 2-5
// none; each module's properties, focus configuration and streaming mode start as the board file
// gives them.
#pragma once

namespace channels_test {

/// Once, at boot, before the channel controller is made.
void InstallBoard();

}  // namespace channels_test
