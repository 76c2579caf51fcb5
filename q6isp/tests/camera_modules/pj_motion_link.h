// The always-on processor's link as the camera-module image has it: a stand-in for the
// motion-capture filter that answers only its I2C requests (message types 32 and 33), on an ISP
// I2C master where the scenario places the chip the request names. The real link runs in the
// image with the always-on firmware.
#pragma once

#include <cstdint>

namespace pj_test {

/// The camera bus that carries the link's I2C requests (synthetic: board 172's bus 7).
inline constexpr uint32_t kLinkRouteBus = 7;

/// Creates the stand-in (it becomes CMotionCaptureAOP::instance) or, with false, deletes it.
void MotionLinkSet(bool present);

}  // namespace pj_test
