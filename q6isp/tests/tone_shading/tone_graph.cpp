// The graph stand-in: runs the makers the build found and lists what they made.
#include "q6isp/tests/tone_shading/tone_graph.h"

#include "q6isp/tests/tone_shading/tone_makers.h"
#include "vrn/core/CLogger.h"

// The generated list is expanded twice, first to declare each package's maker and then to collect
// their addresses in a table. MakeFilters() walks that table, and the makers call back into Add(),
// whose array Info() prints.
#define TONE_MAKER_GROUP(group) extern const tone_test::Maker kToneMaker_##group;
#include "tone_makers.inc"
#undef TONE_MAKER_GROUP

namespace tone_test {

namespace {

// The closing null keeps the array from being empty when the list is; MakeFilters() skips it.
const Maker* const kMakers[] = {
#define TONE_MAKER_GROUP(group) &kToneMaker_##group,
#include "tone_makers.inc"
#undef TONE_MAKER_GROUP
    nullptr,
};

ToneGraph* graph = nullptr;

}  // namespace

ToneGraph* Graph() { return graph; }

ToneGraph::ToneGraph(CObject* parent) : CObject(kGraphName, parent) { graph = this; }

void ToneGraph::MakeFilters() {
  if (made_) return;
  // Set before the makers run, so a nested call returns at once.
  made_ = true;
  for (const Maker* maker : kMakers) {
    if (maker != nullptr) (*maker)(*this);
  }
}

void ToneGraph::Add(CObject* filter) {
  if (filter == nullptr) return;
  // A filter past the sixteenth is logged and left unlisted, but not deleted.
  if (count_ == filters_.size()) {
    CLogger::Log("tone graph: no room for %s\n", filter->NameGet());
    return;
  }
  filters_[count_++] = filter;
}

int ToneGraph::Info() const {
  int printed = InfoPrint("tone graph \"%s\": channel %u, %zu filters\n", NameGet(),
                          static_cast<unsigned>(kChannel), count_);
  for (size_t i = 0; i < count_; ++i) printed += InfoPrint("  %s\n", filters_[i]->NameGet());
  return printed;
}

}  // namespace tone_test
