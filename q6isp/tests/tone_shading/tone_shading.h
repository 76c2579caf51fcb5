// What the tone and shading test image and its scenarios share: the graph stand-in's name and the
// channel it builds, the priority the channel controller hands the graph, and the image's boot
// line. The scenarios run the image's steps over the debug agent (drv_steps.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tone_test {

inline constexpr char kImageName[] = "tone_shading";
/// The graph stand-in's name: every filter it makes is named after it, as the image flow's are.
inline constexpr char kGraphName[] = "Flow";
/// The channel controller's base priority P that the graph hands on (the test image's choice:
/// every filter stays more urgent than the debug agent and the harness).
inline constexpr int kGraphPriority = 37;
/// The channel whose filters the graph makes: the rear wide camera.
inline constexpr uint32_t kChannel = 0;
/// The most filters the graph stand-in keeps.
inline constexpr size_t kMaxFilters = 16;

/// What the image logs once the graph stand-in has made its filters and the harness is up.
inline constexpr char kReady[] = "TONE SHADING TEST READY\n";

}  // namespace tone_test
