// The graph test image's harness: the steps of every <prefix>_steps.cpp in this folder, each run
// as a job of the camera controller's task (the shared harness of q6isp/tests/support).
#pragma once

class CObject;

namespace graph_test {

/// Once, from target_task, after the controller.
void MakeHarness(CObject* parent);

}  // namespace graph_test
