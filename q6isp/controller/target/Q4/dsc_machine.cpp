// The dual-stream machine of the controller: its table over the controller's actions.
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/dsc_table.h"

constinit const sCFSMElem* const CDSControllerQ4::fsmDSC = dsc::Table<CDSControllerQ4>::rows;

void CDSControllerQ4::DualStreamMachineCreate() {
  dscMachine_ =
      CFSM::instance->Create(fsmDSC, "fsmDSC", this, dsc::Idle, dsc::kEventRing, dsc::kDebugLevel);
}
