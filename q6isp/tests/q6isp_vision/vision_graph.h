// The vision test image's stand-in for the processing graph: one object "Flow" under which the
// neural-engine client and the vision filters are made and bound at boot, with the names,
// priorities, pipes and pools that the graph's construction and binding give them.
//
// Each package makes its objects in a maker file of its own (<prefix>_maker.cpp) that publishes
// rows with VISION_MAKER; the build finds the files and lists them, so adding one changes no other
// file. Rows run by stage (graph_stand_in.h): every kMake row first, then every kBind row; pipes
// and pools are made on first ask and shared by name.
#pragma once

#include <span>

#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "q6isp/tests/support/graph_stand_in.h"

namespace vision_test {

class VisionGraph;

/// One row of a maker file.
using Maker = graph_stand_in::MakerRow<VisionGraph>;

/// Publishes a maker file's rows, a constexpr array of Maker: VISION_MAKER(ac, kRows);
#define VISION_MAKER(group, rows)                                           \
  extern const std::span<const ::vision_test::Maker> kVisionMakers_##group; \
  constinit const std::span<const ::vision_test::Maker> kVisionMakers_##group { rows }

class VisionGraph final : public graph_stand_in::GraphStandIn {
 public:
  explicit VisionGraph(CObject* parent);

  /// Runs every maker row, stage by stage; false when one failed (each failure is logged).
  bool Build();

  int Info() const override;
};

/// The graph of the running image; null before target_task has made it.
VisionGraph* Graph();

}  // namespace vision_test
