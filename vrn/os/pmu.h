// The processor's performance counters, for the debug agent. Each port defines these; one without
// counters answers a total of 0 and ignores the rest.
#pragma once

#include <cstdint>

void pmuEnable();
void pmuDisable();

/// Whether the cycle counter counts in units of 64 cycles.
void pmuCycleDivider(bool enable);
void pmuCounterCycleStart();
void pmuCounterCycleStop();
void pmuCounterCycleReset();
uint32_t pmuCounterCycleRead();

unsigned pmuCounterProgrammableTotal();
void pmuCounterProgrammableConfig(unsigned counter, uint32_t event);
uint32_t pmuCounterProgrammableEventCurrent(unsigned counter);
void pmuCounterProgrammableStart(unsigned counter);
void pmuCounterProgrammableStop(unsigned counter);
void pmuCounterProgrammableReset();
uint32_t pmuCounterProgrammableRead(unsigned counter);
/// The name of the counter's event.
const char* pmuCounterProgrammableString(unsigned counter);

uint32_t pmuOverflowRead();
