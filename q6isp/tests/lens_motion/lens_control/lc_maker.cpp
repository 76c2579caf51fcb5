// The lens-control package's maker: the lens controller "Q8LensController" under the graph, as
// the image-flow graph will make it (its name appended to the graph's, priority 14 below the
// graph's, reserved value 96, four channels), with each channel's motion port bound to the motion
// filter's pipe "Motion2LensController<channel>".
#include <array>
#include <cstdio>

#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"

namespace {

constexpr int kLensPriority = lens_motion::kGraphPriority + 14;
constexpr unsigned kReservedValue = 96;
constexpr size_t kLensChannels = 4;
constexpr size_t kMotionPort = 1;
constexpr int kMotionPipeDepth = 3;

int MakeLensController(lens_motion::LensMotionGraph& graph) {
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof name, "%sQ8LensController", graph.NameGet());
  return new CLensControllerQ8(name, &graph, kLensPriority, kReservedValue, kLensChannels) !=
                 nullptr
             ? 0
             : 1;
}

int BindMotion(lens_motion::LensMotionGraph& graph) {
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof name, "%sQ8LensController", graph.NameGet());
  auto* lens = static_cast<CLensControllerQ8*>(lens_motion::LensMotionGraph::Filter(name));
  if (lens == nullptr) return 1;
  for (size_t channel = 0; channel < kLensChannels; ++channel) {
    std::snprintf(name, sizeof name, "Motion2LensController%zu", channel);
    CPipe* pipe = graph.Pipe(name, kMotionPipeDepth);
    if (pipe == nullptr || lens->BindInput(channel, kMotionPort, 0, pipe) != 0) return 1;
  }
  return 0;
}

constexpr std::array<lens_motion::Maker, 2> kRows = {{
    {"lens controller", lens_motion::Maker::kMake, &MakeLensController},
    {"lens controller motion", lens_motion::Maker::kBind, &BindMotion},
}};

}  // namespace

LENS_MOTION_MAKER(lc, kRows);
