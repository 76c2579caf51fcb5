// What the board supplies to the audio controller: the graph's nodes and client managers, the
// co-processor image in the firmware asset, the mapped audio hardware, and the "audio" run loop.
#pragma once

#include "zizov/audio/core/NodeBase.h"

namespace audio {

struct Platform {
  /// Fills both lists; runs once, at the controller's init.
  static Status init(NodeList& nodes, NodeList& clientManagers);
  /// The "audio" run loop (4,096-byte stack, priority 17) that runs every node; made by init.
  static RunLoop* workLoop();
};

}  // namespace audio
