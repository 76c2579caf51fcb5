// Host memory by firmware address, the register windows, and the poll and handshake that every
// wait on the GPU goes through.
#include "gpufw/access.h"

#include <atomic>

#include "base/time.h"
#include "gpufw/events.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/dev/timebase.h"

namespace gpufw {

constinit WindowTable orvWindows;

std::optional<std::span<std::byte>> HostBytes(uint64_t address, uint64_t length) {
  if (address == 0) return std::nullopt;
  return hal::Resolve(hal::Address(address), length);
}

uint64_t Registers::ReadSplit64(uint64_t low, uint64_t high) const {
  uint32_t before = read32(high);
  for (;;) {
    const uint32_t value = read32(low);
    const uint32_t after = read32(high);
    if (after == before) return base::Join32(after, value);
    before = after;
  }
}

Registers Window(wire::Window row) {
  return Registers(orvWindows.rows[static_cast<uint32_t>(row)]);
}

Registers Gpu() { return Window(wire::Window::kMain); }

namespace {

constexpr uint32_t kPollTicksPerMicro = 24;

uint64_t Ticks() { return _mrl_timebase_now().count(); }

bool Matches(const Registers& registers, uint64_t offset, uint32_t expected, uint32_t mask) {
  return (registers.read32(offset) & mask) == expected;
}

/// After the deadline: waits without limit, or until recovery starts.
void WaitOut(const Registers& registers, wire::Window row, uint64_t offset, uint32_t expected,
             uint32_t mask, uint32_t max_us, const char* from, const char* caller, uint64_t start) {
  for (;;) {
    if (Matches(registers, offset, expected, mask)) break;
    if (RecoveryPending()) return;
    hal::relax();
  }
  const uint32_t elapsed = static_cast<uint32_t>(Ticks() - start) / kPollTicksPerMicro;
  orvLog("PIO poll%s%s finally succeeded after %uus [type:%d reg:0x%x value:0x%x max:%uus]", from,
         caller, elapsed, static_cast<int>(row), static_cast<unsigned>(offset), expected, max_us);
}

}  // namespace

void OrvHALPollReg(wire::Window row, uint64_t offset, uint32_t expected, uint32_t mask,
                   uint32_t max_us, const char* caller) {
  const Registers registers = Window(row);
  const uint64_t start = Ticks();
  if (Matches(registers, offset, expected, mask)) return;
  const uint64_t deadline = start + static_cast<uint32_t>(max_us * kPollTicksPerMicro);
  while (Ticks() <= deadline) {
    if (Matches(registers, offset, expected, mask)) return;
    hal::relax();
  }
  const char* from = caller != nullptr ? " from " : "";
  const char* name = caller != nullptr ? caller : "";
  const uint32_t elapsed = static_cast<uint32_t>(Ticks() - start) / kPollTicksPerMicro;
  const uint32_t raw = registers.read32(offset);
  if (orvSettings.fatal_poll_timeout)
    MRL_abort("PIO poll%s%s timeout after %uus [type:%d reg:0x%x expected:0x%x got:0x%x max:%uus]",
              from, name, elapsed, static_cast<int>(row), static_cast<unsigned>(offset), expected,
              raw, max_us);
  orvLog(
      "ERROR: PIO poll%s%s timeout after %uus [type:%d reg:0x%x expected:0x%x got:0x%x max:%uus], "
      "continue wait",
      from, name, elapsed, static_cast<int>(row), static_cast<unsigned>(offset), expected, raw,
      max_us);
  WaitOut(registers, row, offset, expected, mask, max_us, from, name, start);
}

void OrvHALHandshake(Registers request_window, uint64_t request_register, uint64_t request,
                     Registers status_window, uint64_t status_register, bool wanted,
                     uint32_t timeout_us) {
  const auto answered = [&] {
    return ((status_window.read64(status_register) & 1) != 0) == wanted;
  };
  request_window.write64(request_register, request);
  const uint64_t start = Ticks();
  const uint64_t limit = uint64_t{timeout_us} * armv8_timebase.rate().ticks_per_microsecond();
  while (!answered()) {
    if (Ticks() - start > limit) break;
    hal::relax();
  }
  if (answered()) return;
  const Registers gpu = Gpu();
  const auto barrier = [] { std::atomic_thread_fence(std::memory_order_seq_cst); };
  gpu.write32(wire::regs::kOverrideControl, wire::regs::kBankSelectValue);
  barrier();
  gpu.modify64(wire::regs::kOverrideRequest, wire::regs::kOverride, 1);
  barrier();
  while (!answered() && !RecoveryPending()) hal::relax();
  barrier();
  gpu.write32(wire::regs::kOverrideControl, wire::regs::kBankSelectValue);
  barrier();
  gpu.modify64(wire::regs::kOverrideRequest, wire::regs::kOverride, 0);
}

}  // namespace gpufw
