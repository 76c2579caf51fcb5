// The rows that the build found, run by their order key.
#include "q6isp/common/imageflow/tests/graph_construction.h"

#include <array>
#include <cstddef>

#include "vrn/core/CLogger.h"

#define GRAPH_GROUP(group) extern const std::span<const ::graph_test::Maker> kGraphMakers_##group;
#include "graph_maker_groups.inc"
#undef GRAPH_GROUP

namespace graph_test {
namespace {

constexpr const std::span<const Maker>* kGroups[] = {
#define GRAPH_GROUP(group) &kGraphMakers_##group,
#include "graph_maker_groups.inc"
#undef GRAPH_GROUP
    nullptr,
};

constexpr size_t kMostRows = 64;

Construction* built = nullptr;

/// Every row of every group, in the build's file order; false past kMostRows.
bool Gather(std::array<const Maker*, kMostRows>& rows, size_t& count) {
  count = 0;
  for (const std::span<const Maker>* group : kGroups) {
    if (group == nullptr) continue;
    for (const Maker& row : *group) {
      if (count == rows.size()) return false;
      rows[count++] = &row;
    }
  }
  return true;
}

/// By order key; rows of one key keep their file order.
void SortByOrder(std::span<const Maker*> rows) {
  for (size_t i = 1; i < rows.size(); ++i) {
    const Maker* row = rows[i];
    size_t j = i;
    for (; j > 0 && rows[j - 1]->order > row->order; --j) rows[j] = rows[j - 1];
    rows[j] = row;
  }
}

}  // namespace

Construction* Built() { return built; }

bool RunMakers(Construction& construction) {
  built = &construction;
  std::array<const Maker*, kMostRows> rows{};
  size_t count = 0;
  if (!Gather(rows, count)) {
    CLogger::Log("%s: more than %zu maker rows\n", kImageName, kMostRows);
    return false;
  }
  SortByOrder(std::span(rows).first(count));
  // A later row builds on the earlier ones: the first failure ends the boot's construction.
  for (size_t n = 0; n < count; ++n) {
    const int result = rows[n]->run(construction);
    if (result != 0) {
      CLogger::Log("%s: %s failed (%d)\n", kImageName, rows[n]->name, result);
      return false;
    }
  }
  return true;
}

}  // namespace graph_test
