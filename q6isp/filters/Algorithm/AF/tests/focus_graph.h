// The focus test image's stand-in for the processing graph: one object "Flow" under which the
// focus filters are made with the names, channels and priorities that the image flow gives them
// (focus_harness.h), and which says over the debug agent's object info which of them exist.
//
// Each filter is made by a maker of its own (focus_makers.h), one file a filter; a filter whose
// class has not been built yet has no maker linked, and the graph leaves it out.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "vrn/core/CObject.h"

namespace focus_test {

class FocusGraph final : public CObject {
 public:
  explicit FocusGraph(CObject* parent);

  /// Makes the focus filter, the phase-detection filter and the blur-metric filters of the
  /// focus-capable channels (bit n of `focusCapable` for channel n), each once.
  void MakeFilters(uint32_t focusCapable);

  CObject* af() const { return af_; }
  CObject* pdaf() const { return pdaf_; }
  CObject* blurM(size_t channel) const { return channel < kChannels ? blurM_[channel] : nullptr; }
  /// The made:: bits of the filters that exist.
  uint64_t Made() const;

  int Info() const override;

 private:
  CObject* af_ = nullptr;
  CObject* pdaf_ = nullptr;
  std::array<CObject*, kChannels> blurM_{};
};

/// The graph of the running image; null before target_task has made it.
FocusGraph* Graph();

}  // namespace focus_test
