// The objects of the image, built before any device is up: the services of the table, and the
// endpoints through which they reach the host and the other processors.
#pragma once

namespace aopfw {

void ConstructPlatform();

}  // namespace aopfw
