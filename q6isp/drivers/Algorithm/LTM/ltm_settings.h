// What the local tone-mapping filter hands its driver besides frames: the mode and configuration
// that the host's commands carry. The current driver keeps neither; a core driver would.
#pragma once

#include <cstdint>

/// The local tone-mapping mode of a stream, as the host gives it.
enum eLTMMode : uint32_t;

/// The host's two configuration bytes.
struct sLTMConfigureParams {
  uint8_t values[2];
};
static_assert(sizeof(sLTMConfigureParams) == 2);
