// The lens-and-motion test image's stand-in for the processing graph: one object "Flow" under
// which the motion-capture filter, the lens controller and the stabilisation drivers are made and
// bound at boot, with the names, priorities, pipes and pools that the graph's construction and
// binding give them.
//
// Each package makes its filters in a maker file of its own (<prefix>_maker.cpp) that publishes
// rows with LENS_MOTION_MAKER; the build finds the files and lists them, so adding one changes no
// other file. Rows run by stage (graph_stand_in.h): every kMake row first, then every kBind row;
// pipes and pools are made on first ask and shared by name.
#pragma once

#include <cstddef>
#include <span>

#include "q6isp/tests/lens_motion/lens_motion_harness.h"
#include "q6isp/tests/support/graph_stand_in.h"

namespace lens_motion {

/// The channel controller's base priority P that the graph hands on (the test image's choice:
/// every filter stays more urgent than the debug agent and the harness).
inline constexpr int kGraphPriority = 37;
inline constexpr size_t kChannels = 6;

class LensMotionGraph;

/// One row of a maker file.
using Maker = graph_stand_in::MakerRow<LensMotionGraph>;

/// Publishes a maker file's rows, a constexpr array of Maker: LENS_MOTION_MAKER(mo, kRows);
#define LENS_MOTION_MAKER(group, rows)                                          \
  extern const std::span<const ::lens_motion::Maker> kLensMotionMakers_##group; \
  constinit const std::span<const ::lens_motion::Maker> kLensMotionMakers_##group { rows }

class LensMotionGraph final : public graph_stand_in::GraphStandIn {
 public:
  explicit LensMotionGraph(CObject* parent);

  /// Runs every maker row, stage by stage; false when one failed (each failure is logged).
  bool Build();

  int Info() const override;
};

/// The graph of the running image; null before target_task has made it.
LensMotionGraph* Graph();

}  // namespace lens_motion
