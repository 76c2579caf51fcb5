// Bodies that answer success while their own files are written; each goes when its file lands.
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"

// The pipeline configuration.
int CDSControllerQ4::RestoreSettingsFromSetfile(unsigned long) { return 0; }
int CDSControllerQ4::DetermineFlowType(sDSCChannelInfo*) { return 0; }
void CDSControllerQ4::DMAInfo() const {}
int CDSControllerQ4::ProcWindowRegionSet(unsigned long, int) { return 0; }
int CDSControllerQ4::UpdateLTMParam(unsigned long, const q6isp::wire::sBTRect&) { return 0; }
uint32_t CDSControllerQ4::GetCTFDataBitDepth(uint32_t) { return 16; }

// The generation's configuration.
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"

int CDSControllerQ8::UpdateLTMParam(unsigned long, const q6isp::wire::sBTRect&) { return 0; }
int CDSControllerQ8::ProcWindowRegionSet(unsigned long, int) { return 0; }
