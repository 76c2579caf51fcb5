// The channel test image's camera controller "ISP" on "IO", built as the product image builds it
// (its stack, its priority, its host channels), whose power-on creates the channel controller
// "MSC". The harness's steps run on the controller's task, one at a time, as the channel
// controller's jobs run there, so a step may call the channel controller as its commands do.
#pragma once

#include <cstdint>

#include "q6isp/tests/drivers/DrvHarness.h"

class CDSControllerBase;
class CDualStreamController;

namespace channels_test {

/// Builds "ISP" and powers it on; once, from target_task.
void MakeController();

/// "ISP", and the channel controller that its power-on created (null before, or when it failed).
CDualStreamController* TopController();
CDSControllerBase* ChannelController();

/// Puts `channel` of the channel controller in session group `group` (255: none), whose channel
/// mask becomes `mask` when the group is one of the controller's, as a session's creation would;
/// answers the controller, or null without one or for a channel past its last.
CDSControllerBase* PutInSessionGroup(uint64_t channel, uint64_t group, uint64_t mask);

/// Runs `step` with a, b and c on the controller's task and answers its result; the caller waits.
uint64_t RunOnController(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c);

}  // namespace channels_test
