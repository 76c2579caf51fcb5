// The names of the face-identification flows as the infrared exposure filter logs them.
#pragma once

#include <cstdint>

/// The host's flow type is a byte: beyond the four flows it is "UNKNOWN".
constexpr const char* QVNFlowName(uint32_t type) {
  constexpr const char* kNames[] = {"AUTHENTICATION", "ENROLLMENT", "ATTENTION",
                                    "AUTHENTICATION_COACHING_3DOD"};
  return type < 4 ? kNames[type] : "UNKNOWN";
}
