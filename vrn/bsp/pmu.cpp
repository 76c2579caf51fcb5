// The camera processor's performance counters.
#include "vrn/os/pmu.h"

#include <iterator>

#include "hal/cpu.h"
#include "hal/registers.h"
#include "vrn/bsp/wire/counters.h"
#include "vrn/bsp/wire/memory_map.h"

using namespace bsp::wire::counters;

namespace {

constexpr hal::Window kRegisters{hal::Address(bsp::wire::kCountersBase)};

/// The architecture's common events, by number.
constexpr const char* kEventNames[] = {
    "SW Increment",
    "Level 1 instruction cache refill",
    "Level 1 instruction TLB refill",
    "Level 1 data cache refill",
    "Level 1 data cache access",
    "Level 1 data TLB refill",
    "Load executed",
    "Store executed",
    "Instruction architecturally execute",
    "Exception taken",
    "Exception return executed",
    "Write to CONTEXTIDR executed",
    "Software change of the PC executed",
    "Immediate branch executed",
    "Procedure return executed",
    "Unaligned load or store executed",
    "Branch mispredicted or not predicted",
    "Cycle",
    "Predictable branch speculatively executed",
    "Data memory access",
    "Level 1 instruction cache access",
    "Level 1 data cache write-back",
    "Level 2 data cache access",
    "Level 2 data cache refill",
    "Level 2 data cache write-back",
    "Bus access",
    "Local memory error",
    "Operation speculatively executed",
    "Write to TTBR executed",
    "Bus cycle",
    ("Odd-number counter: increment count by one for each overflow of the preceding even-number "
     "counter. Even-number counter: no increment"),
    "Level 1 data cache allocation without refill",
    "Level 2 data cache allocation without refill",
    "Branch executed",
    "Mispredicted branch executed",
    "No operation issued due to the front end",
    "No operation issued due to the back end",
    "Attributable Level 1 data TLB access",
    "Attributable Level 1 instruction TLB access",
    "Attributable Level 2 instruction cache access",
    "Attributable Level 2 instruction cache refill",
    "Attributable Level 3 data cache allocation without refill",
    "Attributable Level 3 data cache refill",
    "Attributable Level 3 data cache access",
    "Attributable Level 3 data cache write-back",
    "Attributable Level 2 data TLB refill",
    "Attributable Level 2 instruction TLB refill",
    "Attributable Level 2 data TLB access",
    "Attributable Level 2 instruction TLB access",
};
// A name's index is its event number, so a missing or extra name would shift the ones after it;
// the size covers events 0 to 0x30.
static_assert(std::size(kEventNames) == 0x31);

bool IsProgrammable(unsigned counter) { return counter >= kFirstProgrammable && counter < kCount; }

// Turns counting and its interrupt on or off together; a number from kCount up is ignored. The
// check does not ask for a programmable counter, since the cycle counter comes through here too.
// The barrier makes the change take effect before the code that follows.
void Switch(unsigned counter, bool on) {
  if (counter >= kCount) return;
  kRegisters.update64(kCounterControl, Enable(counter), on);
  kRegisters.update64(kCounterControl, Interrupt(counter), on);
  hal::InstructionBarrier();
}

}  // namespace

// Touches just the global bit and leaves the bits that Switch() sets as they are, so counters keep
// their own on or off state across pmuDisable().
void pmuEnable() { kRegisters.set64(kGlobalControl, kGlobalEnable.mask()); }
void pmuDisable() { kRegisters.clear64(kGlobalControl, kGlobalEnable.mask()); }
uint32_t pmuOverflowRead() { return kRegisters.read32(kOverflow); }

/// The divider is fixed.
void pmuCycleDivider(bool) {}
void pmuCounterCycleStart() { Switch(kCycles, true); }
void pmuCounterCycleStop() { Switch(kCycles, false); }
uint32_t pmuCounterCycleRead() { return kRegisters.read32(Value(kCycles)); }
// Does not stop the counter, so a running one goes on from 0.
void pmuCounterCycleReset() { kRegisters.write32(Value(kCycles), 0); }

unsigned pmuCounterProgrammableTotal() { return kCount - kFirstProgrammable; }

// Rewrites only this counter's field of the event register and ignores a counter that is not
// programmable. The event is not checked against the names: 0x31 is stored, and just its text is
// then "NOT AVAILABLE".
void pmuCounterProgrammableConfig(unsigned counter, uint32_t event) {
  if (IsProgrammable(counter)) kRegisters.update32(EventRegister(counter), Event(counter), event);
}

// 0 is also the number of a real event, so a counter that is not programmable looks like "SW
// Increment", and pmuCounterProgrammableString() returns that name for it.
uint32_t pmuCounterProgrammableEventCurrent(unsigned counter) {
  return IsProgrammable(counter) ? Event(counter).in(kRegisters.read32(EventRegister(counter))) : 0;
}

const char* pmuCounterProgrammableString(unsigned counter) {
  const uint32_t event = pmuCounterProgrammableEventCurrent(counter);
  return event < std::size(kEventNames) ? kEventNames[event] : "NOT AVAILABLE";
}

void pmuCounterProgrammableStart(unsigned counter) { Switch(counter, true); }
void pmuCounterProgrammableStop(unsigned counter) { Switch(counter, false); }

// Answers for the cycle counter too, as the limit is kCount; beyond it the answer is 0, as for a
// counter that has not counted.
uint32_t pmuCounterProgrammableRead(unsigned counter) {
  return counter < kCount ? kRegisters.read32(Value(counter)) : 0;
}

// Also sets the cycle counter to 0, so a measurement with pmuCounterCycleRead() that spans this
// call is lost.
void pmuCounterProgrammableReset() {
  for (unsigned counter = 0; counter < kCount; ++counter) kRegisters.write32(Value(counter), 0);
}
