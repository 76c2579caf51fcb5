// The checks that the platform's test image makes on its own.
#pragma once

namespace platform_test {

void CheckPlatform();
/// Needs page wiring.
void CheckWiring();

}  // namespace platform_test
