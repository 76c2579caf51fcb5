// The loopback image on the camera board.
#include "vrn/bsp/startup.h"
#include "vrn/link/tests/loopback/loopback.h"
#include "vrn/os/os.h"

hal::Address loopback::MapRegister(hal::BusAddress address) {
  return hal::Address(address.value());
}

void target_task() {
  loopback::Start();
  os::Terminate(os::kThisTask);
}
