#include "vrn/link/CBufferPoolDynamicManager.h"

#include <algorithm>

#include "base/bits.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/os.h"

namespace {

namespace wire = vrn::wire;
namespace argument = wire::buffer_argument;

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CBufferPoolDynamicManager";
/// Bytes. The camera's pool manager used 1,008 on arm64 lending and taking back buffers, more than
/// 768, and 1,616 after 10,000 hostile messages, more than 1,408.
constexpr size_t kStackSize = 2304;
constexpr int kRetryMilliseconds = 1;

void SendUntilAccepted(IOProcessorChannel* channel, const vrn::ChannelMessage& message) {
  while (IOProcessorChannelSend(channel, message) != 0) os::Sleep(kRetryMilliseconds);
}

bool IsManaged(const CBuffer* buffer) {
  return buffer && buffer->PoolGet() && buffer->PoolGet()->IsManaged();
}

/// The first plane names the buffer and must be there; the host may leave out the others.
bool PlanesAreHostMemory(std::span<const hal::Address> addresses, vrn::Geometry geometry) {
  for (size_t plane = 0; plane < addresses.size(); ++plane) {
    if (plane > 0 && !addresses[plane]) continue;
    const size_t size = plane < geometry.size() ? geometry[plane].size : 0;
    if (!vrn::InHostWindow(addresses[plane], size)) return false;
  }
  return true;
}

/// Whether each plane starts on its pool's alignment (a whole cache line at least). Devices take
/// plane addresses in such units: one that starts between them would be written from below, in
/// host memory that the host did not lend.
bool PlanesAreAligned(std::span<const hal::Address> addresses, vrn::Geometry geometry) {
  for (size_t plane = 0; plane < addresses.size() && plane < geometry.size(); ++plane) {
    const size_t alignment = CBufferPool::AlignmentGet(geometry[plane].alignment);
    if (addresses[plane].value() % alignment != 0) return false;
  }
  return true;
}

}  // namespace

CBufferPoolDynamicManager::CBufferPoolDynamicManager(const char* name, CObject* parent,
                                                     int priority, vrn::ChannelRef h2t,
                                                     vrn::ChannelRef t2h, size_t max_pools,
                                                     bool empty_descriptors)
    : PoolManager(name, parent),
      priority_(priority),
      empty_descriptors_(empty_descriptors),
      h2t_ref_(h2t),
      t2h_ref_(t2h),
      pools_(max_pools),
      blocks_(t2h.manager->Size(t2h.index) + 1) {}

CBufferPoolDynamicManager::~CBufferPoolDynamicManager() { EndTask(); }

void CBufferPoolDynamicManager::Spawn() {
  task_.Spawn<&CBufferPoolDynamicManager::Task>(this, priority_, kStackSize);
}

void CBufferPoolDynamicManager::EndTask() {
  if (!task_.id()) return;
  Call(kStop, {});
  task_.Join();
}

void CBufferPoolDynamicManager::Attach(size_t index, CBufferPoolDynamic* pool) {
  Call(kAttach, {.index = index, .pool = pool});
}

void CBufferPoolDynamicManager::Detach(size_t index) { Call(kDetach, {.index = index}); }

void CBufferPoolDynamicManager::Recycle(size_t index, eRecycleMode mode) {
  Call(kRecycle, {.index = index, .mode = mode});
}

size_t CBufferPoolDynamicManager::InFlight(size_t index) {
  return Call(kInFlight, {.index = index}).in_flight;
}

auto CBufferPoolDynamicManager::Call(Command command, const Request& request) -> Request {
  auto record = sCIOObjectCmd::With(0, command, request);
  VRN_ASSERT(port_.Send(record, os::kForever));
  return record.As<Request>();
}

void CBufferPoolDynamicManager::Task() {
  running_ = true;
  task_.ReportRunning();
  const os::Semaphore wait_list[] = {h2t_doorbell_, t2h_doorbell_, port_.arrival(), 0};
  while (running_) {
    const os::Semaphore woken = os::WaitAny(wait_list);
    if (woken == h2t_doorbell_) {
      ServeHostRequests();
    } else if (woken == t2h_doorbell_) {
      CollectHostAnswers();
    } else {
      CmdProcess();
    }
  }
}

void CBufferPoolDynamicManager::CmdProcess() {
  sCIOObjectCmd& record = port_.Receive();
  Request& request = record.As<Request>();
  if (record.kind == kStop) {
    running_ = false;
  } else if (request.index < pools_.size()) {
    RunOnPool(static_cast<Command>(record.kind), request);
  } else {
    VRN_ERROR("pool %zu is out of range", request.index);
  }
  ++commands_processed_;
  port_.Acknowledge();
}

void CBufferPoolDynamicManager::RunOnPool(Command command, Request& request) {
  PoolSlot& slot = pools_[request.index];
  switch (command) {
    case kAttach:
      slot.pool = request.pool;
      Supports(slot, request.index, slot.mode);
      break;
    case kDetach:
      slot.pool = nullptr;
      break;
    case kRecycle:
      if (Supports(slot, request.index, request.mode)) slot.mode = request.mode;
      break;
    case kInFlight:
      request.in_flight = slot.received - slot.delivered;
      break;
    case kStop:
      break;
  }
}

/// Says so in the log if it does not.
bool CBufferPoolDynamicManager::Supports(const PoolSlot& slot, size_t index,
                                         eRecycleMode mode) const {
  if (mode == eRecycleMode::kNever || !slot.pool || slot.pool->IsRecycleModeSupported())
    return true;
  CLogger::Log("pool %zu did not support recycle mode\n", index);
  return false;
}

void CBufferPoolDynamicManager::ServeHostRequests() {
  while (const auto request = IOProcessorChannelReceive(h2t_)) {
    ProcessH2T(*request);
    const bool is_message = request->argument & argument::kMessage;
    SendUntilAccepted(h2t_, {.address = is_message ? request->address : hal::Address(),
                             .argument = argument::kAnswer});
  }
}

void CBufferPoolDynamicManager::CollectHostAnswers() {
  while (const auto answer = IOProcessorChannelReceive(t2h_)) {
    if (answer->address && !blocks_.Reclaim(answer->address)) {
      VRN_ERROR("answer %#lx is no outstanding message", answer->address.value());
    }
  }
}

void CBufferPoolDynamicManager::AddBuffer(size_t index, uint64_t tag,
                                          std::span<const hal::Address> addresses) {
  if (!PoolGet(index)) {
    VRN_ERROR("buffer %#lx refused: no pool %zu", tag, index);
    return;
  }
  PoolSlot& slot = pools_[index];
  // A buffer goes back to the host by its planes. A pool without geometry would keep none of
  // them and return the buffer as an empty descriptor, which names no buffer: it would be lost.
  if (slot.pool->GeometryGet().empty()) {
    VRN_ERROR("buffer %#lx refused: pool %zu has no planes", tag, index);
    return;
  }
  if (!PlanesAreHostMemory(addresses, slot.pool->GeometryGet())) {
    VRN_ERROR("buffer %#lx refused: not in host memory", tag);
    return;
  }
  if (!PlanesAreAligned(addresses, slot.pool->GeometryGet())) {
    VRN_ERROR("buffer %#lx refused: a plane is not aligned to its pool", tag);
    return;
  }
  // A pool holds as many buffers as it has objects for. Waiting for one here would stop this
  // task, and with it every return that could free one: the buffer is refused as the others.
  if (!slot.pool->HasRoom()) {
    VRN_ERROR("buffer %#lx refused: pool %zu is full", tag, index);
    return;
  }
  ++slot.received;  // First: whoever waits for the buffer may give it back before Add returns.
  slot.pool->Add(tag, addresses);
}

bool CBufferPoolDynamicManager::Return(CBufferPoolDynamic* pool, uint64_t tag,
                                       std::span<const hal::Address> addresses,
                                       bool nothing_written) {
  const size_t index = pool->ManagerIndexGet();
  // A pool that its deletion detached waits for every buffer to come back as a spare: one
  // recycled into it would wait for a spare that the deletion already took, for ever.
  const bool attached = index < pools_.size() && pools_[index].pool == pool;
  const eRecycleMode mode = attached ? pools_[index].mode : eRecycleMode::kNever;
  if (mode == eRecycleMode::kAlways || (mode == eRecycleMode::kIfUnwritten && nothing_written)) {
    pool->Add(tag, addresses);
    return true;
  }
  DeliveryReturn(index, tag, addresses);
  return false;
}

void CBufferPoolDynamicManager::DeliveryReturn(size_t index, uint64_t tag,
                                               std::span<const hal::Address> addresses) {
  const size_t block = TakeBlock();
  wire::BufferMessage& message = blocks_[block];
  message.kind = wire::BufferMessageKind::kUnused;
  message.body.count = 1;
  message.body.attached_length = 0;

  wire::vrnInterProcBuffDescr& descriptor = message.body.descriptors[0];
  descriptor = {.plane_count = static_cast<uint32_t>(addresses.size()),
                .pool_index = static_cast<uint32_t>(index),
                .tag = tag};
  for (size_t plane = 0; plane < addresses.size(); ++plane) {
    descriptor.plane_address[plane] = base::Low32(addresses[plane].value());
  }
  CountDelivered(index);
  SendBlock(block, argument::kMessage | argument::kUnused);
}

size_t CBufferPoolDynamicManager::TakeBlock() {
  while (IsOwnTask() && !blocks_.HasFree()) PollHostAnswers();
  return blocks_.Take();
}

void CBufferPoolDynamicManager::SendBlock(size_t block, uint32_t slot_argument) {
  const vrn::ChannelMessage message{blocks_.Lend(block), sizeof(wire::BufferMessage),
                                    slot_argument};
  while (IOProcessorChannelSend(t2h_, message) != 0) {
    if (IsOwnTask()) {
      PollHostAnswers();
    } else {
      os::Sleep(kRetryMilliseconds);
    }
  }
}

/// The manager's own task sends when a pool in callback mode drops a buffer at once. It must not
/// wait for a block or a slot that only it can free.
void CBufferPoolDynamicManager::PollHostAnswers() {
  os::Sleep(kRetryMilliseconds);
  CollectHostAnswers();
}

void CBufferPoolDynamicManager::CountDelivered(size_t index) {
  const os::InterruptsMasked masked;
  if (index < pools_.size()) ++pools_[index].delivered;
}

const CBufferPoolDynamic* CBufferPoolDynamicManager::PoolGet(size_t index) const {
  return index < pools_.size() ? pools_[index].pool : nullptr;
}

bool CBufferPoolDynamicManager::BufferRefFill(wire::vrnInterProcBuffDescr& descriptor,
                                              CBuffer* buffer) const {
  descriptor = {};
  if (!IsManaged(buffer)) return empty_descriptors_;
  if (CBufferPool::IPCSyncEntry(buffer)) return false;  // It is in a message already.

  const uint32_t cleaned = buffer->IsWriteBackPending() ? wire::plane_word::kCleaned : 0;
  if (cleaned) buffer->WriteBack();
  for (const vrn::Plane& plane : buffer->Planes()) {
    const uint32_t number = descriptor.plane_count++;
    descriptor.plane_address[number] = base::Low32(plane.address.value());
    descriptor.plane_word[number] = (plane.payload & wire::plane_word::kPayloadMask) | cleaned;
  }
  descriptor.pool_index = static_cast<uint32_t>(buffer->PoolGet()->ManagerIndexGet());
  descriptor.tag = buffer->TagGet();
  return true;
}

void* CBufferPoolDynamicManager::FindFirstSyncEntry(std::span<CBuffer* const> buffers) {
  for (const CBuffer* buffer : buffers) {
    if (IsManaged(buffer) && CBufferPool::IPCSyncEntry(buffer)) {
      return CBufferPool::IPCSyncEntry(buffer);
    }
  }
  return nullptr;
}

void CBufferPoolDynamicManager::SetBufferSyncEntry(CBuffer* buffer, void* entry) {
  if (IsManaged(buffer) && buffer->PoolGet()->IsToBeSynced()) {
    CBufferPool::IPCSyncEntrySet(buffer, entry);
  }
}

int CBufferPoolDynamicManager::Info() const {
  const size_t attached =
      std::ranges::count_if(pools_, [](const PoolSlot& slot) { return slot.pool != nullptr; });
  int printed = CObject::Info();
  printed +=
      InfoPrint("  Thread = %#x, priority = %d\n", static_cast<unsigned>(task_.id()), priority_);
  printed += InfoPrint("  chManH2T = %p, [%s], index = %d\n", h2t_ref_.manager,
                       h2t_ref_.ManagerName(), static_cast<int>(h2t_ref_.index));
  printed += InfoPrint("  chManT2H = %p, [%s], index = %d\n", t2h_ref_.manager,
                       t2h_ref_.ManagerName(), static_cast<int>(t2h_ref_.index));
  printed += InfoPrint("  Semaphores = %#02x %#02x\n", static_cast<unsigned>(h2t_doorbell_),
                       static_cast<unsigned>(t2h_doorbell_));
  printed += InfoPrint("  Processed commands = %zu\n", commands_processed_);
  printed += InfoPrint("  Buffer messages Received = %zu\n", host_messages_);
  printed += InfoPrint("  Managed buffer pools = %zu\n", attached);
  for (size_t index = 0; index < pools_.size(); ++index) printed += PoolInfo(index);
  return printed;
}

int CBufferPoolDynamicManager::PoolInfo(size_t index) const {
  const PoolSlot slot = pools_[index];
  if (!slot.pool) return 0;
  int printed = InfoPrint("  pool[%zu] = %p [%s] Recycling %s\n", index, slot.pool,
                          slot.pool->NameGet(), slot.mode != eRecycleMode::kNever ? "YES" : "NO");
  printed += InfoPrint("    Buffers received %zu\n", slot.received);
  printed += InfoPrint("    Buffers returned %zu [or pending for synchronous exchanges]\n",
                       slot.delivered);
  return printed + InfoPrint("    Buffers in pool %zu\n", slot.pool->BufferInPoolGet());
}
