// The host's set-up of the shared region: it names the region, and the image starts its services
// on it as their switches allow.
#pragma once

#include <cstdint>
#include <optional>

namespace k4417pmp {

/// The answer to a set-up word; none when the region could not be registered. A second set-up is
/// answered again and restarts nothing.
std::optional<uint64_t> SetUp(uint64_t request);

}  // namespace k4417pmp
