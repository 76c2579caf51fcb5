// The engine test image's jobs over the back-end scaler, its warp agent and the vision agent.
#pragma once

class CObject;

namespace engine_test {

/// The child of `parent` named `name`, or null: how a job finds the user agent's workers.
CObject* ChildNamed(const CObject& parent, const char* name);

void BesDriverJob();
/// Scenario 3: warps through the warp agent, which the user agent feeds in the image.
void WarpTilesJob();
/// Scenario 9: a vision list through the vision agent, which the user agent feeds.
void VisionListJob();

}  // namespace engine_test
