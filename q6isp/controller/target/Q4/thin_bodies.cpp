// Bodies that answer success while their own files are written; each goes when its file lands.
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"

// The pipeline configuration.
int CDSControllerQ4::ProcWindowRegionSet(unsigned long, int) { return 0; }
int CDSControllerQ4::UpdateLTMParam(unsigned long, const q6isp::wire::sBTRect&) { return 0; }
