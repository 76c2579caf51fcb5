// SYNTHETIC: the scene in front of board 174's wide camera. No real scene stands behind these
// numbers: a grey card whose light the colour filters answer 4 : 8 : 5, a fall-off of 6 : 1 : 1
// over the frame and a two-bit dither, scaled so that 10 ms at 1.0x puts green at 183 to 245 above
// the IMX343A configuration's pedestal of 16. Replace this file for another scene.
#pragma once

#include "rig/devices/camera/scene/grey_card.h"

namespace rig::camera::board174 {

inline constexpr GreyCardConstants kGreyCard{.red = 4,
                                             .green = 8,
                                             .blue = 5,
                                             .pedestal = 16,
                                             .max_sample = 1023,
                                             .level_weight = 6,
                                             .shift = 37,
                                             .dither_column = 7,
                                             .dither_row = 13,
                                             .dither_mask = 3};

}  // namespace rig::camera::board174
