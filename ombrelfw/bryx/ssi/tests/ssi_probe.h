// What the work-task layer's probe logs, shared with the scenario that reads it.
#pragma once

namespace ombrel::ssi_probe {

inline constexpr char kDone[] = "ssi probe done";

}  // namespace ombrel::ssi_probe
