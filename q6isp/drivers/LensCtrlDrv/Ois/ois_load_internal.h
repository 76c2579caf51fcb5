// Small helpers of the load-model controller's sources.
#pragma once

namespace ois_load {

inline bool Within(float value, const float (&range)[2]) {
  return value >= range[0] && value <= range[1];
}

}  // namespace ois_load
