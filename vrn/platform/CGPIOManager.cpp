// The scratch registers' description.
#include "vrn/os/interrupts.h"

int CGPIOManager::Info() const {
  const int printed = CObject::Info();
  return printed + InfoPrint("  GPIO registers = %zu\n", registers_);
}
