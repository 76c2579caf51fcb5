// Every routed line is attached to one dispatcher, whose argument is the line's source number.
#include "vrn/marlo/CPlatformISRManager.h"

#include "kernel/dev/wrapper_icu.h"
#include "kernel/interrupts.h"
#include "vrn/marlo/port_config.h"

namespace icu = kernel::wire::icu;

void CPlatformISRManager::irqc(void* source) {
  Instance().ServiceRoutine(static_cast<int>(reinterpret_cast<intptr_t>(source)));
}

void CPlatformISRManager::Attach(Route route) {
  if (route.id == 0 || attached_[route.source]) return;
  void* const argument = reinterpret_cast<void*>(static_cast<intptr_t>(route.source));
  if (MRL_interrupt_attach(route.id, irqc, argument) != MRL_ST_OK) return;
  const kernel::InterruptsMasked mask;
  attached_[route.source] = true;
}

void CPlatformISRManager::Detach(Route route) {
  const kernel::InterruptsMasked mask;
  if (route.id == 0 || !attached_[route.source]) return;
  MRL_interrupt_detach(route.id);
  attached_[route.source] = false;
}

void CPlatformISRManager::Mask(int number) {
  const Route route = RouteOf(number);
  const kernel::InterruptsMasked mask;
  if (route.id != 0) MRL_interrupt_disable(route.id);
}

void CPlatformISRManager::Unmask(int number) {
  const Route route = RouteOf(number);
  Attach(route);
  const kernel::InterruptsMasked mask;
  if (route.id != 0) MRL_interrupt_enable(route.id);
}

void CPlatformISRManager::SaveIntMask() {
  for (uint32_t word = 0; word < icu::kMaskWords; ++word) {
    saved_masks_[word] =
        MRL_dev_wrapper_icu.registers().read32(icu::kMaskSet + word * sizeof(uint32_t));
  }
}

void CPlatformISRManager::Init(bool resumed) {
  if (!resumed) return;
  for (uint32_t word = 0; word < icu::kMaskWords; ++word) {
    MRL_dev_wrapper_icu.registers().write32(icu::kMaskClear + word * sizeof(uint32_t),
                                            ~saved_masks_[word]);
  }
  Unmask(vrn::marlo::kPortConfig.first_doorbell_interrupt);
}
