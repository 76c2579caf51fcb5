// The focus hint's steps: the focus-now request of a video capture, which chooses the hint's
// tunings, and the focus debug section of the last frame, where the hint's state reaches the host.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_capture_stand_in.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/pdaf.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr uint64_t kNoFilter = 0xDEAD'AF02;
constexpr size_t kChannel = 0;

CAFVelmo* Focus() {
  if (focus_test::Graph() == nullptr) return nullptr;
  return static_cast<CAFVelmo*>(focus_test::Graph()->af());
}

/// a: intent (0 photo, 1 and 2 video). The focus filter's `FocusNow` with contrast focus only,
/// no lock and no time limit, as the channel controller sends it; its status.
uint64_t FocusNowStep(uint64_t intent, uint64_t, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  q6isp::wire::sCIspCmdVelmoChAFFocusNow record{};
  record.usePDAF = 0;
  record.lockWhenDone = 0;
  record.timeLimit = 0;
  record.intentSelect = static_cast<uint32_t>(intent);
  record.commandTag = 1;
  return static_cast<uint32_t>(Focus()->FocusNow(kChannel, &record));
}

/// a: a device address, b: its length. Copies the last frame's focus debug section there; the
/// bytes copied, 0 when the address is refused.
uint64_t DebugSectionStep(uint64_t address, uint64_t length, uint64_t) {
  const auto lent = vrn::ResolveHostMemory(hal::Address(address), length);
  if (!lent) return 0;
  const std::span<const std::byte> section = focus_test::Capture()->hintDebug();
  const size_t bytes = std::min(section.size(), lent->size());
  std::memcpy(lent->data(), section.data(), bytes);
  return bytes;
}

constexpr DrvStep kRows[] = {
    {"hintnow", &FocusNowStep},
    {"hintdbg", &DebugSectionStep},
};

}  // namespace

DRV_STEPS(hint, kRows);
