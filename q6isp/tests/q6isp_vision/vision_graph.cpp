// The graph stand-in: runs the makers that the build found.
#include "q6isp/tests/q6isp_vision/vision_graph.h"

// The generated list is included twice: here each group becomes a declaration of its rows, further
// down the address of those rows.
#define VISION_GROUP(group) \
  extern const std::span<const ::vision_test::Maker> kVisionMakers_##group;
#include "vision_maker_groups.inc"
#undef VISION_GROUP

namespace vision_test {

namespace {

// Holds addresses because the spans are defined in other translation units, where their values are
// no constants here; a null entry closes the list.
constexpr const std::span<const Maker>* kGroups[] = {
#define VISION_GROUP(group) &kVisionMakers_##group,
#include "vision_maker_groups.inc"
#undef VISION_GROUP
    nullptr,
};

VisionGraph* graph = nullptr;

}  // namespace

VisionGraph* Graph() { return graph; }

VisionGraph::VisionGraph(CObject* parent) : GraphStandIn(kGraphName, parent) { graph = this; }

bool VisionGraph::Build() { return RunMakers<VisionGraph>(*this, kGroups, kImageName); }

int VisionGraph::Info() const {
  return InfoPrint("vision graph \"%s\": %u makers run\n", NameGet(), makers_run()) +
         ResourcesInfo();
}

}  // namespace vision_test
