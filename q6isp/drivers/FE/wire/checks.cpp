// The configuration block's declarations are checked when they are built: the per-source word
// arrays follow each other without overlap, and in the line map every source 0-76 sits on exactly
// one line, rows follow the lines in order, each row ends with the end marker after its used
// entries, and every status and enable word lies in the block below its sensor interfaces.
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"

namespace q6isp::wire {
namespace {

constexpr bool RowsInOrder() {
  for (unsigned i = 0; i < kIspLineCount; ++i) {
    if (interruptLineMap[i].line != kFirstIspLine + i) return false;
  }
  return true;
}

constexpr bool EachSourceOnce() {
  unsigned seen[kInterruptSourceCount] = {};
  for (const InterruptLineRow& row : interruptLineMap) {
    bool ended = false;
    for (const InterruptLineEntry& entry : row.entries) {
      if (ended) {
        if (entry.source != 0 || entry.status != 0 || entry.enable != 0 || entry.mask != 0)
          return false;
        continue;
      }
      if (entry.source == kEndOfLine) {
        ended = true;
        continue;
      }
      if (entry.source >= kInterruptSourceCount || entry.mask == 0) return false;
      if (entry.status >= config_block::SensorInterface(0) || entry.status % 4 != 0) return false;
      if (entry.enable >= config_block::SensorInterface(0) || entry.enable % 4 != 0) return false;
      ++seen[entry.source];
    }
    if (!ended) return false;
  }
  for (unsigned count : seen) {
    if (count != 1) return false;
  }
  return true;
}

using namespace config_block;
static_assert(SifTimeCodeHigh(kSensorInterfaceCount - 1) < SecondaryDestinationsBank0(0));
static_assert(SecondaryDestinationsBank0(kDataSourceCount) == SecondaryDestinationsBank1(0));
static_assert(SecondaryDestinationsBank1(kDataSourceCount) == PrimaryDestinationsBank1(0));
static_assert(PrimaryDestinationsBank1(kDataSourceCount) == Go(0));
static_assert(Go(kDataSourceCount) <= kInputWords[5].offset);
static_assert(SourceEntry(67)->line == 86 && !SourceEntry(77));

static_assert(RowsInOrder());
static_assert(EachSourceOnce());

}  // namespace
}  // namespace q6isp::wire
