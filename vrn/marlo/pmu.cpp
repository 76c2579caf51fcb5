// These images use no performance counters: the debug agent is told that there are none.
#include "vrn/os/pmu.h"

void pmuEnable() {}
void pmuDisable() {}

void pmuCycleDivider(bool) {}
void pmuCounterCycleStart() {}
void pmuCounterCycleStop() {}
void pmuCounterCycleReset() {}
uint32_t pmuCounterCycleRead() { return 0; }

unsigned pmuCounterProgrammableTotal() { return 0; }
void pmuCounterProgrammableConfig(unsigned, uint32_t) {}
uint32_t pmuCounterProgrammableEventCurrent(unsigned) { return 0; }
void pmuCounterProgrammableStart(unsigned) {}
void pmuCounterProgrammableStop(unsigned) {}
void pmuCounterProgrammableReset() {}
uint32_t pmuCounterProgrammableRead(unsigned) { return 0; }
const char* pmuCounterProgrammableString(unsigned) { return ""; }

uint32_t pmuOverflowRead() { return 0; }
