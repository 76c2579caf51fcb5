#include "vrn/bsp/host_registers.h"

#include "hal/cpu.h"
#include "hal/registers.h"
#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/interrupt_controller.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/platform/printed.h"

using namespace bsp::wire::host_interface;

namespace {

constexpr hal::Window kBlock{hal::Address(bsp::wire::kHostInterfaceBase)};
constexpr hal::Window kScratchBlock = kBlock.at(kScratch);

}  // namespace

CPlatformIPIManager::CPlatformIPIManager(const char* name, CObject* parent, bool simulated_host)
    : CIPIManager(name, parent),
      set_register_(simulated_host ? kInboundSet : kOutboundSet),
      clear_register_(simulated_host ? kOutboundClear : kInboundClear) {}

void CPlatformIPIManager::Set(unsigned bit) {
  hal::DataBarrier();  // What the ring announces must be there first.
  kBlock.write32(set_register_, base::Bit{bit}.mask());
}

void CPlatformIPIManager::Clear(unsigned bit) {
  kBlock.write32(clear_register_, base::Bit{bit}.mask());
}

int CPlatformIPIManager::InterruptOf(unsigned bit) const {
  return bsp::wire::interrupt::kFirstDoorbell + bit;
}

CPlatformGPIOManager::CPlatformGPIOManager(const char* name, CObject* parent)
    : CGPIOManager(name, parent, kScratchRegisters) {}

uint32_t CPlatformGPIOManager::Read(size_t index) {
  return kScratchBlock.read32(index * sizeof(uint32_t));
}

void CPlatformGPIOManager::Write(size_t index, uint32_t value) {
  hal::DataBarrier();
  kScratchBlock.write32(index * sizeof(uint32_t), value);
}

int CPlatformGPIOManager::Info() const {
  const int printed = CGPIOManager::Info();
  return printed + InfoPrint("  base address = %p\n", vrn::Printed(kScratchBlock.base()));
}
