// What the lens-and-motion test image and its scenarios share: the image's boot lines and the
// harness's name. The scenarios run the image's steps over the debug agent (DrvHarness, as the
// driver test image does); each package adds its steps as <prefix>_steps.cpp in this folder, with
// names that begin with its two-letter prefix.
#pragma once

namespace lens_motion {

/// The graph stand-in's name: the graph's filters are named after it, as the image flow's are.
inline constexpr char kGraphName[] = "Flow";

/// Logged once the graph's makers have all run and the harness answers.
inline constexpr char kReady[] = "lens_motion: ready\n";
/// Logged instead when a maker failed (its own line says which).
inline constexpr char kNotBuilt[] = "lens_motion: graph not built\n";

}  // namespace lens_motion
