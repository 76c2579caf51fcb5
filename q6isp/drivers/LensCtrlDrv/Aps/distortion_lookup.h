// The static lens-distortion description of one camera, for algorithm control's channel set-up
// and the multi-camera capture wrapper's distortion requests: from the lens pair that holds the
// camera (a destination-lens pair first), or from the camera's own calibration record when no
// instantiated pair holds it.
#pragma once

#include <cstdint>

#include "q6isp/drivers/Distortion/CDistMultiDrv.h"

/// 0, or the failing step's status (1 for a camera above 3 or a null result).
[[nodiscard]] uint32_t GetDistortionStaticByCam(CDistMultiDrv* multi, eDistMultiDrvCam camera,
                                                sDistStatic* result);
