// The main() of an image on the camera board. It is alone in this file so that an image with other
// start-up parameters can bring its own.
#include "vrn/bsp/startup.h"
#include "vrn/rtxc/CPlatformEnvironment.h"

int main() {
  CEnvironment* const environment = CPlatformEnvironment::Create({});
  go_application();
  environment->Idle();
}
