// The graph stand-in: runs the makers that the build found.
#include "q6isp/tests/lens_motion/lens_motion_graph.h"

// The list is included twice: here each entry declares its group's span, below it becomes a table
// element.
#define LENS_MOTION_GROUP(group) \
  extern const std::span<const ::lens_motion::Maker> kLensMotionMakers_##group;
#include "lens_motion_maker_groups.inc"
#undef LENS_MOTION_GROUP

namespace lens_motion {

namespace {

// Stores addresses because the spans' values, defined in the maker files, are not constant
// expressions here; the null entry also keeps the array non-empty when no group is listed.
constexpr const std::span<const Maker>* kGroups[] = {
#define LENS_MOTION_GROUP(group) &kLensMotionMakers_##group,
#include "lens_motion_maker_groups.inc"
#undef LENS_MOTION_GROUP
    nullptr,
};

constexpr char kImageName[] = "lens_motion";

LensMotionGraph* graph = nullptr;

}  // namespace

LensMotionGraph* Graph() { return graph; }

LensMotionGraph::LensMotionGraph(CObject* parent) : GraphStandIn(kGraphName, parent) {
  // Set before Build() can run, so makers may already call Graph(); a second graph would replace
  // the first.
  graph = this;
}

bool LensMotionGraph::Build() { return RunMakers<LensMotionGraph>(*this, kGroups, kImageName); }

int LensMotionGraph::Info() const {
  return InfoPrint("lens-motion graph \"%s\": %u makers run\n", NameGet(), makers_run()) +
         ResourcesInfo();
}

}  // namespace lens_motion
