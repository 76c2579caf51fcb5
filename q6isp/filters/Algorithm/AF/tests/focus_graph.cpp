// The graph stand-in: makes the focus filters through their makers and lists them.
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"

#include "q6isp/filters/Algorithm/AF/tests/focus_makers.h"
#include "vrn/core/CLogger.h"

namespace focus_test {

namespace {

// Construction publishes the graph here while its filter slots are still null; MakeFilters fills
// them later, and Made and Info report whichever slots are filled at the time of the call.
FocusGraph* graph = nullptr;

}  // namespace

FocusGraph* Graph() { return graph; }

FocusGraph::FocusGraph(CObject* parent) : CObject(kGraphName, parent) { graph = this; }

void FocusGraph::MakeFilters(uint32_t focusCapable) {
  // An unlinked weak maker has a null address, so it must be tested before the call. Once the slot
  // is filled, a later call's mask no longer reaches this filter.
  if (af_ == nullptr && MakeAFFilter != nullptr) af_ = MakeAFFilter(this, focusCapable);
  if (pdaf_ == nullptr && MakePDAFFilter != nullptr) pdaf_ = MakePDAFFilter(this);
  for (uint32_t channel = 0; channel < kChannels; ++channel) {
    // Mask 0x5 selects channels 0 and 2; a later 0x7 adds only channel 1.
    if ((focusCapable >> channel & 1) == 0 || blurM_[channel] != nullptr) continue;
    // Leaving before the log line keeps it from announcing a filter that cannot be made.
    if (MakeBlurMFilter == nullptr) break;
    CLogger::Log("CH%zu: ENABLING BLURM FILTER!\n", static_cast<size_t>(channel));
    blurM_[channel] = MakeBlurMFilter(this, channel);
  }
}

uint64_t FocusGraph::Made() const {
  uint64_t bits = 0;
  if (af_ != nullptr) bits |= made::kAF;
  if (pdaf_ != nullptr) bits |= made::kPDAF;
  for (size_t channel = 0; channel < kChannels; ++channel) {
    // Channel 2 sets bit 10, clear of the two low bits.
    if (blurM_[channel] != nullptr) bits |= uint64_t{1} << (made::kBlurM0 + channel);
  }
  return bits;
}

int FocusGraph::Info() const {
  int printed = InfoPrint("focus graph \"%s\": filters %#llx\n", NameGet(),
                          static_cast<unsigned long long>(Made()));
  const auto line = [&](const CObject* filter, const char* role) {
    if (filter != nullptr) printed += InfoPrint("  %s %s\n", role, filter->NameGet());
  };
  line(af_, "focus");
  line(pdaf_, "phase-detection");
  for (const CObject* filter : blurM_) line(filter, "blur-metric");
  return printed;
}

}  // namespace focus_test
