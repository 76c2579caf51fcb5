#include "vrn/bsp/CPlatformISRManager.h"

#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/os/environment.h"

using namespace bsp::wire;
using namespace bsp::wire::controller;

constinit std::array<uint32_t, 4> _timercounts{};

namespace {

constexpr hal::Window kController{hal::Address(kInterruptControllerBase)};
constexpr hal::Window kHostInterface{hal::Address(kHostInterfaceBase)};

constexpr bool InRange(int number, int first, int count) {
  return number >= first && number < first + count;
}

constexpr uint64_t WordOffset(unsigned word) { return word * sizeof(uint32_t); }

uint32_t PendingDoorbells() {
  return kHostInterface.read32(host_interface::kInboundSet) & base::LowBits(interrupt::kDoorbells);
}

uint32_t PendingHostTimers() {
  uint32_t pending = 0;
  for (unsigned timer = 0; timer < interrupt::kHostTimers; ++timer) {
    const uint32_t status = kHostInterface.read32(host_interface::TimerStatus(timer));
    if (status <= host_interface::kTimerIdle) continue;
    pending |= base::Bit{timer}.mask();
    if (timer < _timercounts.size()) ++_timercounts[timer];
  }
  return pending;
}

}  // namespace

CPlatformISRManager::CPlatformISRManager(const char* name, CObject* parent)
    : CISRManager(name, parent, kMaskWords) {
  Init(false);
}

CPlatformISRManager::~CPlatformISRManager() { MaskEverything(); }

void CPlatformISRManager::MaskEverything() {
  kController.write32(kMailboxMask, kAllMailboxBits);
  for (unsigned word = 0; word < kMaskWords; ++word) {
    kController.write32(kMaskSet + WordOffset(word), UINT32_MAX);
  }
}

void CPlatformISRManager::Init(bool resume) {
  MaskEverything();
  RegisterIRQ();
  kController.clear32(kHold, kHoldAll.mask());
  kController.set32(kConfiguration, kDeliverAll);
  if (!resume) {
    Register(interrupt::kFirstDoorbell, CEnvironment::CoredumpHandler, this);
    return;
  }
  for (unsigned word = 0; word < kMaskWords; ++word) {
    kController.write32(kMaskClear + WordOffset(word), ~saved_masks_[word]);
  }
}

void CPlatformISRManager::SaveIntMask() {
  for (unsigned word = 0; word < kMaskWords; ++word) {
    saved_masks_[word] = kController.read32(kMaskSet + WordOffset(word));
  }
}

void CPlatformISRManager::SetMasked(int number, bool masked) {
  using namespace interrupt;
  if (InRange(number, 0, kLines)) {
    kController.write32((masked ? kMaskSet : kMaskClear) + WordOffset(number / kLinesPerWord),
                        base::Bit{number % kLinesPerWord}.mask());
  } else if (number == kPhysicalTimer || number == kVirtualTimer) {
    const hal::Window timer = kController.at(number == kVirtualTimer ? kVirtualTimerOffset : 0);
    timer.write32(masked ? kTimerMask : kTimerUnmask, kTimerEvent.mask());
  } else if (InRange(number, kFirstMailboxEvent, kMailboxEvents)) {
    kController.write32(masked ? kMailboxMask : kMailboxUnmask,
                        kMailboxBits[number - kFirstMailboxEvent]);
  }
}

void CPlatformISRManager::SetExtIntSource(int pin) {
  external_pin_ = hal::Window(hal::Address(kPinsBase + WordOffset(pin)));
}

void CPlatformISRManager::SetExtIntMode(int number, eExternalInterruptTriggerMode mode) {
  if (number != interrupt::kExternalPin || !external_pin_) return;
  const auto index = static_cast<size_t>(mode);
  const bool known = index < pin::kTriggerModes.size();
  external_pin_->write32(0, known ? pin::kTriggerModes[index] : pin::kInterruptEnable.mask());
}

void CPlatformISRManager::ExtIntMask(int) {
  if (external_pin_) external_pin_->update32(0, pin::kInterruptEnable, false);
}

void CPlatformISRManager::ExtIntUnmask(int) {
  if (external_pin_) external_pin_->update32(0, pin::kInterruptEnable, true);
}

void CPlatformISRManager::ServiceRoutine() {
  while (const uint32_t event = kController.read32(kEvent)) {
    switch (kEventKind.as<EventKind>(event)) {
      case EventKind::kLine:
        HandleInterruptExternal(event);
        break;
      case EventKind::kMailbox:
        HandleInterruptMailbox(event);
        break;
      case EventKind::kTimer:
        HandleGenericTimer(event);
        break;
    }
  }
}

void CPlatformISRManager::Serve(int first, uint32_t pending) {
  for (const unsigned bit : base::SetBits(pending)) Dispatch(first + bit);
  for (const unsigned bit : base::SetBits(pending)) Unmask(first + bit);
}

void CPlatformISRManager::HandleInterruptExternal(uint32_t event) {
  using namespace interrupt;
  const int number = kEventNumber.as<int>(event);
  if (InRange(number, kFirstDoorbell, kDoorbells)) return Serve(kFirstDoorbell, PendingDoorbells());
  if (InRange(number, kFirstHostTimer, kHostTimers))
    return Serve(kFirstHostTimer, PendingHostTimers());
  Serve(number, 1);
}

void CPlatformISRManager::HandleInterruptMailbox(uint32_t event) {
  const int index = kEventNumber.as<int>(event);
  if (index < interrupt::kMailboxEvents) Serve(interrupt::kFirstMailboxEvent + index, 1);
}

/// The timer's own handler unmasks it, with the next period.
void CPlatformISRManager::HandleGenericTimer(uint32_t event) {
  const uint32_t source = kEventTimer.in(event);
  if (source == kPhysicalTimerSource) return Dispatch(interrupt::kPhysicalTimer);
  Dispatch(source == kVirtualTimerSource ? interrupt::kVirtualTimer : 0);
}

int CPlatformISRManager::Info() const {
  const int printed = CISRManager::Info();
  return printed +
         InfoPrint("  IRQs base address = %#08x\n", base::Low32(kInterruptControllerBase));
}
