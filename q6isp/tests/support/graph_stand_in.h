// What the test images' stand-ins for the processing graph share: maker rows run stage by stage
// (every kMake row first, then every kBind row, so a binder finds the filters and the pipes that
// any maker made), and pipes and pools made on first ask and shared by name, so both ends of a
// pipe get the same one whichever asks first. Each image's graph derives from it with its own
// name, maker rows and info line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CObject.h"

class CPipe;

namespace graph_stand_in {

/// One row of a maker file, for a graph of type `Graph`.
template <typename Graph>
struct MakerRow {
  enum Stage : uint8_t { kMake, kBind };
  const char* name;  ///< What the boot log calls it.
  Stage stage;
  /// 0 when it made or bound what it should; any other value is logged and fails the boot.
  int (*run)(Graph& graph);
};

class GraphStandIn : public CObject {
 public:
  static constexpr size_t kMostPipes = 48;
  static constexpr size_t kMostPools = 32;

  /// The pipe `name` (made under the graph with `depth` on first ask); null past kMostPipes.
  CPipe* Pipe(const char* name, int depth);
  /// The pool `name` of `count` buffers of one plane of `size` bytes, 64-byte aligned (made on
  /// first ask); null past kMostPools.
  CBufferPool* Pool(const char* name, size_t count, size_t size);
  /// The pool `name` of `count` buffers of the planes `planes` (made on first ask).
  CBufferPool* Pool(const char* name, size_t count, vrn::Geometry planes);
  /// A filter made by a maker, by its object name; null when none was made.
  static CObject* Filter(const char* name);

  unsigned makers_run() const { return makersRun_; }

 protected:
  GraphStandIn(const char* name, CObject* parent) : CObject(name, parent) {}

  /// Runs every row of `groups` (null entries skipped) stage by stage on `graph`; false when one
  /// failed, each failure logged under `image`.
  template <typename Graph>
  bool RunMakers(Graph& graph, std::span<const std::span<const MakerRow<Graph>>* const> groups,
                 const char* image) {
    bool built = true;
    for (const auto stage : {MakerRow<Graph>::kMake, MakerRow<Graph>::kBind}) {
      for (const std::span<const MakerRow<Graph>>* group : groups) {
        if (group == nullptr) continue;
        for (const MakerRow<Graph>& maker : *group) {
          if (maker.stage == stage) built = Ran(image, maker.name, maker.run(graph)) && built;
        }
      }
    }
    return built;
  }
  /// The lines of the pipes and pools, for the graph's Info.
  int ResourcesInfo() const;

 private:
  bool Ran(const char* image, const char* maker, int result);

  std::array<CPipe*, kMostPipes> pipes_{};
  std::array<CBufferPool*, kMostPools> pools_{};
  unsigned makersRun_ = 0;
};

}  // namespace graph_stand_in
