// The graph stand-ins' shared part: the pipes and pools by name, and the makers' results.
#include "q6isp/tests/support/graph_stand_in.h"

#include <cstring>

#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace graph_stand_in {
namespace {

constexpr size_t kPoolAlignment = 64;

/// The object among `objects` named `name`, or the first free slot, or null.
template <typename T, size_t N>
T** SlotFor(std::array<T*, N>& objects, const char* name) {
  // Slots fill from the front and are never emptied, so the first null one proves the name absent.
  // The null test comes first because NameGet needs an object.
  for (T*& object : objects) {
    if (object == nullptr || std::strcmp(object->NameGet(), name) == 0) return &object;
  }
  return nullptr;
}

}  // namespace

bool GraphStandIn::Ran(const char* image, const char* maker, int result) {
  // Counted before the result is judged, so makers_run includes failed makers.
  ++makersRun_;
  if (result != 0) CLogger::Log("%s: maker %s failed: %d\n", image, maker, result);
  return result == 0;
}

CPipe* GraphStandIn::Pipe(const char* name, int depth) {
  CPipe** slot = SlotFor(pipes_, name);
  if (slot == nullptr) return nullptr;
  // Only the first ask uses `depth`; a later ask for the same name gets the existing pipe,
  // whatever depth it passes.
  if (*slot == nullptr) *slot = new CPipe(name, this, depth);
  return *slot;
}

CBufferPool* GraphStandIn::Pool(const char* name, size_t count, size_t size) {
  const vrn::PlaneFormat format{.size = size, .alignment = kPoolAlignment};
  return Pool(name, count, std::span(&format, 1));
}

CBufferPool* GraphStandIn::Pool(const char* name, size_t count, vrn::Geometry planes) {
  CBufferPool** slot = SlotFor(pools_, name);
  if (slot == nullptr) return nullptr;
  // As with pipes, a later ask's `count` and `planes` are ignored once the name exists.
  if (*slot == nullptr) *slot = new CBufferPoolStatic(name, this, count, planes);
  return *slot;
}

// Filters take no slot here; the look-up goes through CObject's names.
CObject* GraphStandIn::Filter(const char* name) { return CObject::GetByName(name); }

// Sums what InfoPrint returns for each occupied slot, so an empty graph gives 0.
int GraphStandIn::ResourcesInfo() const {
  int printed = 0;
  for (const CPipe* pipe : pipes_) {
    if (pipe != nullptr) printed += InfoPrint("  pipe %s\n", pipe->NameGet());
  }
  for (const CBufferPool* pool : pools_) {
    if (pool != nullptr) printed += InfoPrint("  pool %s\n", pool->NameGet());
  }
  return printed;
}

}  // namespace graph_stand_in
