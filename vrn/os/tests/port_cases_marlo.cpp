// The real-time kernel accounts the time for which a thread keeps interrupts masked. Framework
// code masks them through the seam, so its sections are in that account too: each outermost one
// counts once, and its whole time. The account is read as the kernel keeps it.
#include <cstdint>

#include "kernel/core/tracekit.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/link/IOProcessorChannel.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"
#include "vrn/os/tests/port_cases.h"

namespace os_contract {
namespace {

/// The masked half of the calling thread's record.
const mrl_trace_interval& MaskedTime() {
  const mrl_trace_interval* const masked =
      _mrl_tracekit_record_for(MRL_TRACE_ID_CURRENT, MRL_TRACE_MASKED_TIME);
  SELF_CHECK(masked != nullptr);
  static constexpr mrl_trace_interval kNone{};
  return masked ? *masked : kNone;
}

void MaskedSectionsAreAccounted() {
  const mrl_trace_interval& masked = MaskedTime();
  const mrl_trace_interval before = masked;
  {
    const os::InterruptsMasked outer;
    SELF_CHECK(masked.start != base::Ticks());
    self_test::Spin(base::Milliseconds(1));
    const os::InterruptsMasked inner;
    self_test::Spin(base::Milliseconds(2));
  }
  SELF_CHECK(masked.start == base::Ticks() && masked.starts == before.starts + 1);
  const base::Ticks added = masked.total - before.total;
  SELF_CHECK(added >= base::ToTicks(base::Milliseconds(3)));
  // What the spins overshoot by, at the rig's slowest latencies, is well under a tenth.
  SELF_CHECK(added < base::ToTicks(base::Milliseconds(3) + base::Micros(300)));
}

/// Framework objects that mask, each with the masked sections that one use of it opens.
void FrameworkObjectsMaskThroughTheSeam() {
  const mrl_trace_interval& masked = MaskedTime();
  uint64_t starts = masked.starts;
  const auto opened = [&] { return masked.starts - std::exchange(starts, masked.starts); };

  SELF_CHECK(CSignalPool::instance->Acquire());
  SELF_CHECK(opened() == 1);
  CSignalPool::instance->Return();
  SELF_CHECK(opened() == 1);

  uint32_t lock_context = 0;
  ChannelInterruptLock(&lock_context);
  SELF_CHECK(lock_context == 1 && masked.start != base::Ticks());
  ChannelInterruptUnlock(&lock_context);
  SELF_CHECK(opened() == 1 && masked.start == base::Ticks());

  CBuffer buffer(nullptr, false);  // Never released: it has no pool to go back to.
  buffer.Activate();
  SELF_CHECK(opened() == 1);
  buffer.Retain();
  SELF_CHECK(opened() == 1);
  SELF_CHECK(buffer.GetRetain() == 2 && opened() == 1);
}

constexpr self_test::Case kCases[] = {
    {"masked time", MaskedSectionsAreAccounted},
    {"framework masks", FrameworkObjectsMaskThroughTheSeam},
};

}  // namespace

constinit const std::span<const self_test::Case> kPortCases{kCases};

}  // namespace os_contract
