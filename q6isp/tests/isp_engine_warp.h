// The engine test image's jobs over the back-end scaler, its warp agent and the vision agent.
#pragma once

namespace engine_test {

void BesDriverJob();
/// Scenario 3: warps through the warp agent, which the user agent feeds in the image.
void WarpTilesJob();
/// Scenario 9: a vision list through the vision agent.
void VisionListJob();

}  // namespace engine_test
