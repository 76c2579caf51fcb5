// The acceptable focus bands: after a scan has settled, the mean and spread of each AF window's
// seven-frame measurements become the band that later frames must leave, steadily, before the focus
// hint asks for a new scan; each window also gets its weight in the hint's vote.
#pragma once

#include "q6isp/filters/Algorithm/AF/af_hint_state.h"

namespace af {

/// AF score and level bands (hint versions 1 and 2). Does nothing without windows taking part.
void SetAcceptableFocusBands(FocusBands& bands);
/// The same, and the bands of the three blur measurements (version 3).
void SetAcceptableFocusBandsV3(FocusBands& bands);

/// Vote weights of 15 windows around a main one, three rows of five, largest in the middle.
inline constexpr uint8_t kCentreWeights[15] = {2, 8, 16, 8, 2, 4, 16, 16, 16, 4, 2, 8, 16, 8, 2};

}  // namespace af
