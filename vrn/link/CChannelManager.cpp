#include "vrn/link/CChannelManager.h"

#include <utility>

#include "vrn/link/host_memory.h"
#include "vrn/os/os.h"
#include "vrn/os/platform.h"

namespace {

namespace wire = vrn::wire;

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CChannelManager";
/// Bytes. The camera's channel managers used 512 on arm64, more than 384.
constexpr size_t kStackSize = 768;

uint32_t FlagsOf(wire::CChannelManagerType type) {
  switch (type) {
    case wire::CChannelManagerType::kOneWay:
      return wire::slot_flags::kInitiator | wire::slot_flags::kOneWay;
    case wire::CChannelManagerType::kInitiator:
      return wire::slot_flags::kInitiator;
    default:
      return 0;
  }
}

}  // namespace

CChannelManager::CChannelManager(const char* name, CObject* parent, int priority,
                                 size_t channel_count)
    : CObject(name, parent), entries_(channel_count), priority_(priority) {
  CSignalPool::instance->Acquire();
}

CChannelManager::~CChannelManager() {
  EndTask();
  os::ReturnSignal();
  for (const Entry& entry : entries_) IOProcessorChannelDelete(entry.channel);
}

void CChannelManager::Init(size_t index, const chDescriptor& descriptor) {
  using Slot = wire::vrnIOPMessageEntry;
  const auto ring = vrn::ResolveHostMemory(descriptor.ring, descriptor.slot_count * sizeof(Slot));
  Slot* const slots = ring ? base::View<Slot>(*ring) : nullptr;
  VRN_ASSERT(slots != nullptr);
  entries_[index] = {.name = vrn::Name::From(descriptor.name),
                     .slot_count = descriptor.slot_count,
                     .type = descriptor.type,
                     .channel = IOProcessorChannelCreate(
                         FlagsOf(descriptor.type), {slots, descriptor.slot_count}, doorbell_)};
}

void CChannelManager::DoorBellSet(void (*ring)(void*), void* argument) {
  doorbell_ = {ring, argument};
  for (const Entry& entry : entries_) {
    if (entry.channel) IOProcessorChannelDoorBellSet(entry.channel, doorbell_);
  }
}

void CChannelManager::Spawn(int interrupt) {
  interrupt_ = interrupt;
  task_.Spawn<&CChannelManager::Task>(this, priority_, kStackSize);
}

void CChannelManager::EndTask() {
  if (!task_.id()) return;
  os::Signal(die_request_);
  task_.Join();
}

void CChannelManager::Start() {
  if (interrupt_ != kNoInterrupt) CISRManager::instance->Unmask(interrupt_);
}

void CChannelManager::Stop() {
  if (interrupt_ != kNoInterrupt) CISRManager::instance->Mask(interrupt_);
}

IOProcessorChannel* CChannelManager::RegisterByIndex(size_t index, Handler handler,
                                                     void* argument) {
  if (index >= entries_.size()) return nullptr;
  Entry& entry = entries_[index];
  {
    const os::InterruptsMasked masked;
    if (!entry.channel || entry.client.registered) return nullptr;
    entry.client = {.registered = true, .handler = handler, .argument = argument};
  }
  Notify(entry);
  return entry.channel;
}

IOProcessorChannel* CChannelManager::RegisterByIndex(size_t index, os::Semaphore semaphore) {
  const Handler signal = [](void* handle) { os::Signal(reinterpret_cast<os::Semaphore>(handle)); };
  return RegisterByIndex(index, semaphore ? signal : nullptr, reinterpret_cast<void*>(semaphore));
}

void CChannelManager::Unregister(const IOProcessorChannel* channel) {
  const os::InterruptsMasked masked;
  for (Entry& entry : entries_) {
    if (entry.channel == channel) entry.client = {};
  }
}

size_t CChannelManager::Size(size_t index) const {
  return index < entries_.size() ? entries_[index].slot_count : 0;
}

int CChannelManager::Signal(void* manager) {
  auto* const self = static_cast<CChannelManager*>(manager);
  self->SignalManage();
  os::SignalFromInterrupt(self->signal_);
  return 1;
}

void CChannelManager::Task() {
  const int registration =
      interrupt_ != kNoInterrupt ? CISRManager::instance->Register(interrupt_, Signal, this) : 0;
  task_.ReportRunning();

  const os::Semaphore wait_list[] = {signal_, die_request_, cadence_tick_, 0};
  for (os::Semaphore woken; (woken = os::WaitAny(wait_list)) != die_request_;) {
    if (woken == signal_) {
      for (const Entry& entry : entries_) Notify(entry);
    } else if (doorbell_.ring) {
      DoorBellCoalesce();
    }
  }

  StopCadenceTimer();
  if (registration) CISRManager::instance->Unregister(registration);
}

void CChannelManager::Notify(const Entry& entry) {
  const Client client = [&] {
    const os::InterruptsMasked masked;
    return entry.client;
  }();
  if (client.handler && IOProcessorChannelMessageAvailable(entry.channel)) {
    client.handler(client.argument);
  }
}

void CChannelManager::DoorBellCadenceSet(uint32_t microseconds) {
  if (microseconds == cadence_us_) return;
  StopCadenceTimer();
  cadence_us_ = microseconds != 0 && StartCadenceTimer(microseconds) ? microseconds : 0;
  if (!IsCoalescing()) DoorBellCoalesce();  // No timer will ring for what is pending.
}

bool CChannelManager::StartCadenceTimer(uint32_t microseconds) {
  CTimerManager* const timer = CEnvironment::instance->GeneralPurposeTimer(0);
  // A timer that runs already serves another manager, whose pending door-bells it would strand.
  if (!timer || timer->IsStarted() || microseconds > UINT32_MAX / CTimerManager::kNanosPerMicro)
    return false;
  const uint32_t period_ns = microseconds * CTimerManager::kNanosPerMicro;
  if (timer->Start(period_ns, CTimerManager::kIndefinite, TimerISRCallBack, this) != 0)
    return false;
  cadence_timer_ = timer;
  return true;
}

void CChannelManager::StopCadenceTimer() {
  if (cadence_timer_) std::exchange(cadence_timer_, nullptr)->Stop();
}

void CChannelManager::TimerISRCallBack(unsigned long, void* manager) {
  os::SignalFromInterrupt(static_cast<CChannelManager*>(manager)->cadence_tick_);
}

int CChannelManager::Info() const {
  int printed = CObject::Info();
  printed += InfoPrint("  Max channels = %d\n", static_cast<int>(entries_.size()));
  printed += InfoPrint("  Thread priority = %d\n", priority_);
  printed += InfoPrint("  Signal semaphore = %#x\n", static_cast<unsigned>(signal_));
  printed += InfoPrint("  Die request semaphore = %#x\n", static_cast<unsigned>(die_request_));
  printed += InfoPrint("  Doorbell cadence = %d us\n", cadence_us_);
  for (unsigned index = 0; index < entries_.size(); ++index) {
    const Entry& entry = entries_[index];
    if (!entry.channel) continue;
    const bool one_way = entry.type == wire::CChannelManagerType::kOneWay;
    const vrn::ChannelStats stats = IOProcessorChannelStats(entry.channel);
    printed +=
        InfoPrint("  [%04x]: %s %s\n", index, entry.name.text, one_way ? "[UNIDIRECTIONAL]" : "");
    printed += InfoPrint("    IOP ch = %p, slots = %d\n", entry.channel,
                         static_cast<int>(entry.slot_count));
    printed += InfoPrint("    tx = %ld [out = %d]\n", long{stats.sent}, stats.write_index);
    printed += InfoPrint("    rx = %ld [in = %d]\n", long{stats.received}, stats.read_index);
  }
  return printed;
}

namespace vrn {

ChannelRef ChannelRef::Named(const char* name) {
  const CEnvironment& environment = *CEnvironment::instance;
  return {environment.ChannelManagerGet(name),
          static_cast<size_t>(environment.ChannelIndexGet(name))};
}

ChannelClient::ChannelClient(ChannelRef where, os::Semaphore doorbell) : manager_(where.manager) {
  VRN_ASSERT(manager_ != nullptr);
  channel_ = manager_->RegisterByIndex(where.index, doorbell);
  VRN_ASSERT(channel_ != nullptr);
}

}  // namespace vrn
