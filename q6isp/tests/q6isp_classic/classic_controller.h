// The classic test image's camera controller "ISP" on "IO", built as the product image builds it
// (its stack, its priority, its host channels), whose power-on creates the channel controller
// "MSC" through the generation's factory with this image's creation table. The harness's steps run
// on the controller's task, one at a time, as the channel controller's jobs run there.
#pragma once

#include <cstdint>

#include "q6isp/tests/drivers/DrvHarness.h"

class CBufferPoolDynamicManager;
class CDSControllerBase;
class CDualStreamController;

namespace classic_test {

/// Builds "ISP" and powers it on; once, from target_task.
void MakeController();

/// "ISP", and the channel controller that its power-on created (null before, or when it failed).
CDualStreamController* TopController();
CDSControllerBase* ChannelController();
/// The buffer exchange with the host that the power-on made ("BUF_H2T", "BUF_T2H"); null before.
CBufferPoolDynamicManager* HostPoolManager();

/// Runs `step` with a, b and c on the controller's task and answers its result; the caller waits.
uint64_t RunOnController(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c);

}  // namespace classic_test
