// The vision test image's stand-in for the processing graph: one object "Flow" under which the
// neural-engine client and the vision filters are made and bound at boot, with the names,
// priorities, pipes and pools that the graph's construction and binding give them.
//
// Each package makes its objects in a maker file of its own (<prefix>_maker.cpp) that publishes
// rows with VISION_MAKER; the build finds the files and lists them, so adding one changes no other
// file. Rows run by stage: every kMake row first, then every kBind row, so a binder finds the
// filters and the pipes that any maker made. A pipe or a pool is made on first ask and shared by
// name, so both ends of a pipe get the same one whichever asks first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CObject.h"

class CPipe;

namespace vision_test {

class VisionGraph;

/// One row of a maker file.
struct Maker {
  enum Stage : uint8_t { kMake, kBind };
  const char* name;  ///< What the boot log calls it.
  Stage stage;
  /// 0 when it made or bound what it should; any other value is logged and fails the boot.
  int (*run)(VisionGraph& graph);
};

/// Publishes a maker file's rows, a constexpr array of Maker: VISION_MAKER(ac, kRows);
#define VISION_MAKER(group, rows)                                           \
  extern const std::span<const ::vision_test::Maker> kVisionMakers_##group; \
  constinit const std::span<const ::vision_test::Maker> kVisionMakers_##group { rows }

class VisionGraph final : public CObject {
 public:
  static constexpr size_t kMostPipes = 48;
  static constexpr size_t kMostPools = 32;

  explicit VisionGraph(CObject* parent);

  /// Runs every maker row, stage by stage; false when one failed (each failure is logged).
  bool Build();

  /// The pipe `name` (made under the graph with `depth` on first ask); null past kMostPipes.
  CPipe* Pipe(const char* name, int depth);
  /// The pool `name` of `count` buffers of one plane of `size` bytes, 64-byte aligned (made on
  /// first ask); null past kMostPools.
  CBufferPool* Pool(const char* name, size_t count, size_t size);
  /// The pool `name` of `count` buffers of the planes `planes` (made on first ask).
  CBufferPool* Pool(const char* name, size_t count, vrn::Geometry planes);
  /// An object made by a maker, by its object name; null when none was made.
  static CObject* Filter(const char* name);

  unsigned makers_run() const { return makersRun_; }
  int Info() const override;

 private:
  std::array<CPipe*, kMostPipes> pipes_{};
  std::array<CBufferPool*, kMostPools> pools_{};
  unsigned makersRun_ = 0;
};

/// The graph of the running image; null before target_task has made it.
VisionGraph* Graph();

}  // namespace vision_test
