// "recovery", the highest firmware thread: it runs the fault handler for a GPU fault, a hang or the
// host's halt request. "sampler", the lowest: it streams counter samples while a run is requested.
#include <algorithm>
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/link.h"
#include "gpufw/power.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "hal/cpu.h"
#include "kernel/core/thread.h"

namespace gpufw {
namespace {

namespace regs = wire::regs;

wire::GfxFaultRecord* Fault() {
  return HostRecord<wire::GfxFaultRecord>(orvHost.root->fault_record);
}

// Only the state word depends on the fault record being reachable. The recovery flag is set in
// either case, so a missing record does not keep the firmware from halting.
void Halt() {
  if (auto* fault = Fault()) base::WriteOnce(fault->state, wire::GfxFaultRecord::kHalted);
  orvRecoveryFlag = 1;
}

// Halts first, so the flag and the halted state are already set when the status is read and
// OrvFaultHandle runs. The pending word is cleared last, once the handler has returned.
void orvRecoveryFault(uint32_t, uint32_t* pending) {
  Halt();
  orvRecoveryStatusRead();
  gpu_trace(trace_event::kRecoveryEnter, 1);
  OrvFaultHandle();
  gpu_trace(trace_event::kRecoveryExit, 0);
  *pending = 0;
}

// Runs the handler whether or not the host asked for a halt; a non-zero halt request only adds the
// halted state and the recovery flag beforehand. The trace argument 2 tells this entry from a
// fault, which passes 1.
void orvRecoveryRequest(uint32_t, uint32_t*) {
  gpu_trace(trace_event::kRecoveryEnter, 2);
  const wire::GfxFaultRecord* fault = Fault();
  if (fault != nullptr && base::ReadOnce(fault->halt_request) != 0) Halt();
  OrvFaultHandle();
  gpu_trace(trace_event::kRecoveryExit, 0);
}

constexpr orvEventRow kRecoveryRows[] = {
    {recovery_event::kFault, orvRecoveryFault, 0},
    {recovery_event::kRequest, orvRecoveryRequest, 0},
};

/// One block of the firmware sampler: the groups whose first value is non-zero.
void SampleOnce() {
  // Held for one block, not for the whole run. orvSamplingBuffer takes the same lock, so the ring
  // cannot be replaced while a block is being written.
  kernel::RecursiveLockGuard sampling(orvLocks.sampling);
  wire::GfxRootRecord& root = *orvHost.root;
  const Registers gpu = Gpu();
  const uint64_t now = orvNow().count();
  const uint64_t cycles = gpu.ReadSplit64(regs::kCycleCounterLow, regs::kCycleCounterHigh);
  constexpr uint32_t kMaxGroups = 32;
  // Four header words, then four 64-bit words per group, so 32 groups fill it exactly at 132
  // words.
  uint64_t block[4 + kMaxGroups * 4] = {};
  uint32_t words = 4;
  const uint32_t groups = std::min(orvSampler.groups, kMaxGroups);
  for (uint32_t group = 0; group < groups; ++group) {
    // The group must be selected before its values are read, because every group is read through
    // the same registers.
    gpu.write64(regs::kGroupSelect, group);
    // A skipped group leaves no gap: the next group with a non-zero first value takes its place in
    // the block.
    if (gpu.read32(regs::kGroupValues) == 0) continue;
    uint32_t values[regs::kGroupValueCount];
    for (uint32_t i = 0; i < regs::kGroupValueCount; ++i)
      values[i] = gpu.read32(regs::kGroupValues + 8 * i);
    std::memcpy(&block[words], values, sizeof values);
    words += 4;
  }
  // With no group to report, nothing is written and no sample number is used up.
  if (words > 4) {
    const uint64_t group_bytes = (words - 4) * 8;
    // The payload length in 64-bit words goes in from bit 7. Two groups make words 12 and
    // group_bytes 64, so 8 << 7 is added.
    block[0] = wire::sample_header::kFirmwareSampler | (group_bytes / 8) << 7;
    block[1] = now;
    block[2] = static_cast<uint32_t>(cycles - orvSampler.last_cycles) |
               uint64_t{orvSampler.samples++} << 32;
    const uint32_t ring_words = root.sample_ring_size / 8;
    const auto ring = HostBytes(root.sample_ring, uint64_t{ring_words} * 8);
    if (ring && ring_words != 0) {
      // The offset comes from shared memory, so it is reduced to the ring's length before use. The
      // ring length itself is rounded down to whole words: 100 bytes give 12.
      uint32_t at = (orvHost.control->sample_write_offset / 8) % ring_words;
      for (uint32_t i = 0; i < words; ++i) {
        (void)base::Store(*ring, base::Le<uint64_t>(block[i]), at * 8);
        // Wraps after each word, so a block may run over the end of the ring and continue at its
        // start.
        at = (at + 1) % ring_words;
      }
      orvHost.control->sample_write_offset = at * 8;
    }
  }
  // Updated even when no block was written, so the next cycle difference counts from this pass and
  // not from the last block in the ring.
  orvSampler.last_time = now;
  orvSampler.last_cycles = cycles;
}

// Keeps the run bit set for the whole run and clears it once `active` is zero, which is also what
// StopRun relies on to get this thread parked.
void RunFirmwareSampler() {
  const Registers gpu = Gpu();
  namespace control = regs::sampling_control;
  gpu.write64(regs::kSamplingControl,
              (gpu.read64(regs::kSamplingControl) | control::kRun.mask()) & ~control::kHold.mask());
  while (orvSampler.active != 0) SampleOnce();
  gpu.clear64(regs::kSamplingControl, control::kRun.mask());
}

}  // namespace

void orvRecoveryThread(void*) { orvThreadLoop(orvThreads.recovery, kRecoveryRows); }

void orvSamplerThread(void*) {
  for (;;) {
    // Take consumes the wake-up, so each pass of the outer loop needs a new one. A wake-up without
    // a ring just parks again.
    kernel::ParkUntil(orvThreads.sampler.address(), [] { return orvThreads.sampler.Take() != 0; });
    const wire::GfxRootRecord& root = *orvHost.root;
    if (root.sample_ring == 0) continue;
    // Only mode 1 uses the block sampler; the other modes write counter-sample records until
    // `active` is cleared.
    if (root.sampling_mode != 1) {
      while (orvSampler.active != 0) {
        orvCounterSample(0, 3, 0, ~0u, ~0u, nullptr);
        hal::relax();
      }
      continue;
    }
    RunFirmwareSampler();
  }
}

}  // namespace gpufw
