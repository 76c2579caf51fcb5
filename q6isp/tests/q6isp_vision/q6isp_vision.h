// What the vision test image and its scenarios share: the image's name, the graph stand-in's name
// and priority, and the image's boot lines. The scenarios run the image's steps over the debug
// agent (DrvHarness); each package adds its steps as <prefix>_steps.cpp in this folder, with names
// that begin with its two-letter prefix.
#pragma once

#include <cstddef>

namespace vision_test {

inline constexpr char kImageName[] = "q6isp_vision";
/// The graph stand-in's name: the graph's filters are named after it, as the image flow's are.
inline constexpr char kGraphName[] = "Flow";
/// The channel controller's base priority P that the graph hands on (the test image's choice:
/// every filter stays more urgent than the debug agent and the harness).
inline constexpr int kGraphPriority = 37;
inline constexpr size_t kChannels = 6;

/// Logged once the graph's makers have all run and the harness answers.
inline constexpr char kReady[] = "q6isp_vision: ready\n";
/// Logged instead when a maker failed (its own line says which).
inline constexpr char kNotBuilt[] = "q6isp_vision: graph not built\n";

}  // namespace vision_test
