// The graph stand-in: runs the makers that the build found and keeps the pipes and pools by name.
#include "q6isp/tests/q6isp_vision/vision_graph.h"

#include <cstring>

#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

#define VISION_GROUP(group) \
  extern const std::span<const ::vision_test::Maker> kVisionMakers_##group;
#include "vision_maker_groups.inc"
#undef VISION_GROUP

namespace vision_test {

namespace {

constexpr const std::span<const Maker>* kGroups[] = {
#define VISION_GROUP(group) &kVisionMakers_##group,
#include "vision_maker_groups.inc"
#undef VISION_GROUP
    nullptr,
};

constexpr size_t kPoolAlignment = 64;

VisionGraph* graph = nullptr;

/// The object among `objects` named `name`, or the first free slot, or null.
template <typename T, size_t N>
T** SlotFor(std::array<T*, N>& objects, const char* name) {
  for (T*& object : objects) {
    if (object == nullptr || std::strcmp(object->NameGet(), name) == 0) return &object;
  }
  return nullptr;
}

}  // namespace

VisionGraph* Graph() { return graph; }

VisionGraph::VisionGraph(CObject* parent) : CObject(kGraphName, parent) { graph = this; }

bool VisionGraph::Build() {
  bool built = true;
  for (const Maker::Stage stage : {Maker::kMake, Maker::kBind}) {
    for (const std::span<const Maker>* group : kGroups) {
      if (group == nullptr) continue;
      for (const Maker& maker : *group) {
        if (maker.stage != stage) continue;
        ++makersRun_;
        const int result = maker.run(*this);
        if (result != 0) {
          CLogger::Log("q6isp_vision: maker %s failed: %d\n", maker.name, result);
          built = false;
        }
      }
    }
  }
  return built;
}

CPipe* VisionGraph::Pipe(const char* name, int depth) {
  CPipe** slot = SlotFor(pipes_, name);
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) *slot = new CPipe(name, this, depth);
  return *slot;
}

CBufferPool* VisionGraph::Pool(const char* name, size_t count, size_t size) {
  const vrn::PlaneFormat format{.size = size, .alignment = kPoolAlignment};
  return Pool(name, count, std::span(&format, 1));
}

CBufferPool* VisionGraph::Pool(const char* name, size_t count, vrn::Geometry planes) {
  CBufferPool** slot = SlotFor(pools_, name);
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) *slot = new CBufferPoolStatic(name, this, count, planes);
  return *slot;
}

CObject* VisionGraph::Filter(const char* name) { return CObject::GetByName(name); }

int VisionGraph::Info() const {
  int printed = InfoPrint("vision graph \"%s\": %u makers run\n", NameGet(), makersRun_);
  for (const CPipe* pipe : pipes_) {
    if (pipe != nullptr) printed += InfoPrint("  pipe %s\n", pipe->NameGet());
  }
  for (const CBufferPool* pool : pools_) {
    if (pool != nullptr) printed += InfoPrint("  pool %s\n", pool->NameGet());
  }
  return printed;
}

}  // namespace vision_test
