// The graph stand-in: runs the makers that the build found and keeps the pipes and pools by name.
#include "q6isp/tests/lens_motion/lens_motion_graph.h"

#include <cstring>

#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

#define LENS_MOTION_GROUP(group) \
  extern const std::span<const ::lens_motion::Maker> kLensMotionMakers_##group;
#include "lens_motion_maker_groups.inc"
#undef LENS_MOTION_GROUP

namespace lens_motion {

namespace {

constexpr const std::span<const Maker>* kGroups[] = {
#define LENS_MOTION_GROUP(group) &kLensMotionMakers_##group,
#include "lens_motion_maker_groups.inc"
#undef LENS_MOTION_GROUP
    nullptr,
};

constexpr size_t kPoolAlignment = 64;

LensMotionGraph* graph = nullptr;

/// The object among `objects` named `name`, or the first free slot, or null.
template <typename T, size_t N>
T** SlotFor(std::array<T*, N>& objects, const char* name) {
  for (T*& object : objects) {
    if (object == nullptr || std::strcmp(object->NameGet(), name) == 0) return &object;
  }
  return nullptr;
}

}  // namespace

LensMotionGraph* Graph() { return graph; }

LensMotionGraph::LensMotionGraph(CObject* parent) : CObject(kGraphName, parent) { graph = this; }

bool LensMotionGraph::Build() {
  bool built = true;
  for (const Maker::Stage stage : {Maker::kMake, Maker::kBind}) {
    for (const std::span<const Maker>* group : kGroups) {
      if (group == nullptr) continue;
      for (const Maker& maker : *group) {
        if (maker.stage != stage) continue;
        ++makersRun_;
        const int result = maker.run(*this);
        if (result != 0) {
          CLogger::Log("lens_motion: maker %s failed: %d\n", maker.name, result);
          built = false;
        }
      }
    }
  }
  return built;
}

CPipe* LensMotionGraph::Pipe(const char* name, int depth) {
  CPipe** slot = SlotFor(pipes_, name);
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) *slot = new CPipe(name, this, depth);
  return *slot;
}

CBufferPool* LensMotionGraph::Pool(const char* name, size_t count, size_t size) {
  CBufferPool** slot = SlotFor(pools_, name);
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) {
    const vrn::PlaneFormat format{.size = size, .alignment = kPoolAlignment};
    *slot = new CBufferPoolStatic(name, this, count, std::span(&format, 1));
  }
  return *slot;
}

CObject* LensMotionGraph::Filter(const char* name) { return CObject::GetByName(name); }

int LensMotionGraph::Info() const {
  int printed = InfoPrint("lens-motion graph \"%s\": %u makers run\n", NameGet(), makersRun_);
  for (const CPipe* pipe : pipes_) {
    if (pipe != nullptr) printed += InfoPrint("  pipe %s\n", pipe->NameGet());
  }
  for (const CBufferPool* pool : pools_) {
    if (pool != nullptr) printed += InfoPrint("  pool %s\n", pool->NameGet());
  }
  return printed;
}

}  // namespace lens_motion
