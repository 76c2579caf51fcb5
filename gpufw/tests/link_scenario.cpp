// The host link after start-up: "gfx_ints", device control and the map-request ring.
#include "gpufw/tests/fixture.h"

namespace gpufw_test {
namespace {}  // namespace
}  // namespace gpufw_test
