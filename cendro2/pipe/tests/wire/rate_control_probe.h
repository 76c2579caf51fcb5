// The rate-control test image posts each command to a live rate-control object and logs what it
// answers, between these marks.
#pragma once

namespace rate_control_probe {

inline constexpr char kDone[] = "rate control probe done";

}  // namespace rate_control_probe
