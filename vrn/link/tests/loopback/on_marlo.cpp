// The loopback image on the neural engine's board.
#include "vrn/link/tests/loopback/loopback.h"
#include "vrn/marlo/startup.h"
#include "vrn/os/mmu.h"
#include "vrn/os/os.h"

hal::Address loopback::MapRegister(hal::BusAddress address) {
  return CMMU::instance->MapDevice(address, sizeof(uint32_t));
}

void target_task() {
  loopback::Start();
  os::Terminate(os::kThisTask);
}
