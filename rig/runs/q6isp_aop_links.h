// The `with aopfw:` rows of the camera's other link services: I2C through the hub, the
// projector's temperature over it, and the face-depth link on the infrared camera.
#pragma once

#include "rig/hosts/camera/peer_board.h"
#include "rig/runs/run.h"

namespace rig {

/// On the group's board, with the links placed and the camera started.
void AopLinkRows(RowGroup& group, PeerBoard& peers);

}  // namespace rig
