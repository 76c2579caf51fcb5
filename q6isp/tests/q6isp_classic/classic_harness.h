// The classic test image's harness: the steps of every <prefix>_steps.cpp in this folder, each run
// as a job of the camera controller's task.
#pragma once

class CObject;

namespace classic_test {

/// Once, from target_task, after the controller.
void MakeHarness(CObject* parent);

}  // namespace classic_test
