#include "vrn/link/CBufferPoolDynamicManagerSynch.h"

#include <algorithm>

#include "base/bits.h"
#include "vrn/link/host_memory.h"

namespace {

namespace wire = vrn::wire;
namespace argument = wire::buffer_argument;
using Descriptor = wire::vrnInterProcBuffDescr;

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CBufferPoolDynamicManagerSynch";
constexpr size_t kCountOffset = offsetof(wire::BufferMessage, body.count);
constexpr size_t kDescriptorsOffset = offsetof(wire::BufferMessage, body.descriptors);

}  // namespace

CBufferPoolDynamicManagerSynch::CBufferPoolDynamicManagerSynch(const char* name, CObject* parent,
                                                               int priority, vrn::ChannelRef h2t,
                                                               vrn::ChannelRef t2h,
                                                               size_t max_pools,
                                                               bool empty_descriptors)
    : CBufferPoolDynamicManager(name, parent, priority, h2t, t2h, max_pools, empty_descriptors),
      deliveries_(blocks().size()) {
  Spawn();
}

void CBufferPoolDynamicManagerSynch::InstallCallback(Callback callback, void* argument) {
  const CScopedLock lock(lock_);
  callback_ = callback;
  callback_argument_ = argument;
}

void CBufferPoolDynamicManagerSynch::ProcessH2T(const vrn::ChannelMessage& request) {
  if (request.argument & argument::kMessage) {
    AddDescribedBuffers(request);
  } else {
    AddBuffer(request.argument & argument::kIndexMask, /*tag=*/request.length,
              {&request.address, 1});
  }
  CountHostMessage();
}

void CBufferPoolDynamicManagerSynch::AddDescribedBuffers(const vrn::ChannelMessage& request) {
  const vrn::ScopedHostRecord message(request.address, request.length);
  const auto count = message ? base::Load<uint32_t>(message.bytes(), kCountOffset) : std::nullopt;
  if (!count || *count > wire::kMaxBuffersPerMessage ||
      !base::Fits(kDescriptorsOffset, *count * sizeof(Descriptor), request.length)) {
    VRN_ERROR("buffer message %#lx refused", request.address.value());
    return;
  }
  for (size_t i = 0; i < *count; ++i) {
    const Descriptor descriptor =
        *base::Load<Descriptor>(message.bytes(), kDescriptorsOffset + i * sizeof(Descriptor));
    if (descriptor.plane_count > wire::kMaxPlanes) {
      VRN_ERROR("buffer %#lx refused: %u planes", descriptor.tag, descriptor.plane_count);
    } else if (descriptor.plane_count != 0) {
      std::array<hal::Address, wire::kMaxPlanes> planes;
      for (size_t plane = 0; plane < descriptor.plane_count; ++plane) {
        planes[plane] = hal::Address(descriptor.plane_address[plane]);
      }
      AddBuffer(descriptor.pool_index, descriptor.tag, planes);
    }
  }
}

int CBufferPoolDynamicManagerSynch::GiveAccessToHost(uint32_t pin,
                                                     std::span<CBuffer* const> buffers,
                                                     std::span<const std::byte> message) {
  auto* const joined = static_cast<Delivery*>(FindFirstSyncEntry(buffers));
  Delivery& delivery = joined ? *joined : OpenDelivery(pin);

  const CScopedLock lock(lock_);
  if (!joined) waiting_.PushFront(delivery);
  bool whole = message.size() <= wire::kMaxAttachedBytes;
  for (CBuffer* buffer : buffers) whole &= Append(delivery, buffer);

  wire::vrnInterProcMsgBuff& body = blocks()[delivery.block].body;
  const auto attached = message.first(std::min(message.size(), wire::kMaxAttachedBytes));
  body.count = delivery.count;
  body.attached_length = static_cast<uint32_t>(attached.size());
  std::ranges::copy(attached, body.attached);
  // No release will come for a message that waits for nothing.
  if (delivery.HeldCount() == 0) Complete(delivery);

  if (whole) return 0;
  VRN_ERROR("frame on pin %u does not fit one message", pin);
  return -1;
}

/// Not under the lock: the wait for a block may need other deliveries to complete.
auto CBufferPoolDynamicManagerSynch::OpenDelivery(uint32_t pin) -> Delivery& {
  const size_t block = TakeBlock();
  blocks()[block].kind = wire::BufferMessageKind::kFilled;
  return deliveries_[block] = {.block = block, .pin = pin};
}

/// False when the buffer needs a descriptor and the message is full.
bool CBufferPoolDynamicManagerSynch::Append(Delivery& delivery, CBuffer* buffer) {
  Descriptor descriptor;
  if (!BufferRefFill(descriptor, buffer)) return true;
  if (delivery.count == delivery.items.size()) return false;

  blocks()[delivery.block].body.descriptors[delivery.count] = descriptor;
  const uint32_t address = descriptor.plane_address[0];
  delivery.items[delivery.count++] = {address, descriptor.pool_index, descriptor.tag, address != 0};
  if (address != 0) SetBufferSyncEntry(buffer, &delivery);
  return true;
}

bool CBufferPoolDynamicManagerSynch::Return(CBufferPoolDynamic* pool, uint64_t tag,
                                            std::span<const hal::Address> addresses, bool) {
  if (Match(addresses.empty() ? hal::Address() : addresses[0])) return false;
  return CBufferPoolDynamicManager::Return(pool, tag, addresses, /*nothing_written=*/true);
}

/// Whether the buffer travels in a message. Sends every message that waits for nothing more.
bool CBufferPoolDynamicManagerSynch::Match(hal::Address first_plane) {
  const CScopedLock lock(lock_);
  bool matched = false;
  for (Delivery& delivery : waiting_) {
    matched |= MarkReleased(delivery, base::Low32(first_plane.value()));
    if (delivery.HeldCount() == 0) Complete(delivery);
  }
  return matched;
}

bool CBufferPoolDynamicManagerSynch::MarkReleased(Delivery& delivery, uint32_t address) {
  for (Item& item : delivery.Items()) {
    if (!item.held || item.address != address) continue;
    item.held = false;
    CountDelivered(item.pool_index);
    return true;
  }
  return false;
}

void CBufferPoolDynamicManagerSynch::Complete(Delivery& delivery) {
  waiting_.Remove(delivery);
  if (callback_ && callback_(callback_argument_, &blocks()[delivery.block].body) != 0) {
    blocks().Discard(delivery.block);
  } else {
    SendBlock(delivery.block, delivery.pin | argument::kMessage);
  }
}

unsigned CBufferPoolDynamicManagerSynch::Delivery::HeldCount() const {
  return std::ranges::count_if(items, &Item::held);
}

int CBufferPoolDynamicManagerSynch::Info() const {
  int printed = CBufferPoolDynamicManager::Info();
  printed += InfoPrint("  Buffers waiting to be delivered:\n");
  const CScopedLock lock(lock_);
  if (waiting_.empty()) return printed + InfoPrint("    NONE\n");
  unsigned number = 0;
  for (Delivery& delivery : waiting_) printed += DeliveryInfo(number++, delivery);
  return printed;
}

int CBufferPoolDynamicManagerSynch::DeliveryInfo(unsigned number, Delivery& delivery) const {
  int printed = InfoPrint("    [%02u] [pin = %u] Buffers %u, to be released %u\n", number,
                          delivery.pin, delivery.count, delivery.HeldCount());
  for (unsigned i = 0; i < delivery.count; ++i) {
    const Item& item = delivery.items[i];
    const CBufferPoolDynamic* const pool = PoolGet(item.pool_index);
    printed += InfoPrint("      [%u] pool[%u] %p [%s], tag = %#08lx\n", i, item.pool_index, pool,
                         pool ? pool->NameGet() : "NULL", item.tag);
  }
  return printed;
}
