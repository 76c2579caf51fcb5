// The tone and shading test image's stand-in for the processing graph: one object "Flow" under
// which the packages' makers (tone_makers.h) create and bind the filters of one channel with the
// names and priorities that the image flow gives them, and which lists them in its object info.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/tests/tone_shading/tone_shading.h"
#include "vrn/core/CObject.h"

namespace tone_test {

class ToneGraph final : public CObject {
 public:
  explicit ToneGraph(CObject* parent);

  /// Runs every maker that the image links, once.
  void MakeFilters();

  /// Keeps a filter that a maker made, for the object info and the "filters" step.
  void Add(CObject* filter);
  size_t FilterCount() const { return count_; }
  CObject* FilterAt(size_t index) const { return index < count_ ? filters_[index] : nullptr; }

  uint32_t channel() const { return kChannel; }
  int priority() const { return kGraphPriority; }

  int Info() const override;

 private:
  std::array<CObject*, kMaxFilters> filters_{};
  size_t count_ = 0;
  bool made_ = false;
};

/// The graph of the running image; null before target_task has made it.
ToneGraph* Graph();

}  // namespace tone_test
