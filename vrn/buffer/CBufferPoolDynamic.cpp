// The way of host memory through a dynamic pool: wired and added, used, unwired and handed back.
#include "vrn/buffer/CBufferPoolDynamic.h"

#include <algorithm>

#include "hal/cpu.h"
#include "vrn/os/mmu.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CBufferPoolDynamic";

bool NeedsWiring(bool only_for_dma_check) {
  const CMMU* mmu = CMMU::instance;
  return mmu != nullptr &&
         (mmu->IfDMASanityCheckEnabled() || (!only_for_dma_check && mmu->IsPageWiringEnabled()));
}

void Wire(std::span<const vrn::Plane> planes) {
  for (const vrn::Plane& plane : planes) {
    if (plane.address) CMMU::instance->WireShared(plane.address, plane.size, 0, __LINE__);
  }
}

}  // namespace

CBufferPoolDynamic::CBufferPoolDynamic(const char* name, CObject* parent, vrn::PoolManager* manager,
                                       size_t manager_index, size_t count, vrn::Geometry geometry,
                                       const vrn::DynamicPoolOptions& options)
    : CBufferPool(name, parent, count, geometry,
                  {.cached = options.cached, .manager_index = manager_index}),
      manager_(manager),
      options_(options),
      to_be_wired_(NeedsWiring(options.wire_only_for_dma_check)),
      listeners_(options.callback_mode ? std::make_unique<Listeners>() : nullptr) {
  manager_->Attach(manager_index, this);
}

CBufferPoolDynamic::~CBufferPoolDynamic() {
  manager_->Detach(ManagerIndexGet());
  AwaitSpares();
  while (returns_under_way_.load() != 0) os::Sleep(1);
}

void CBufferPoolDynamic::Configure(vrn::Geometry geometry) {
  manager_->Detach(ManagerIndexGet());
  ConfigureInternal(geometry);
  manager_->Attach(ManagerIndexGet(), this);
}

void CBufferPoolDynamic::Configure(vrn::Geometry geometry, const Compression& compression) {
  manager_->Detach(ManagerIndexGet());
  ConfigureInternal(geometry, compression);
  manager_->Attach(ManagerIndexGet(), this);
}

void CBufferPoolDynamic::Add(uint64_t tag, std::span<const hal::Address> addresses) {
  CBuffer* buffer = TakeSpare(os::kForever);
  BufferAssign(buffer, tag, addresses);
  if (to_be_wired_) Wire(buffer->Planes());
  if (IsToBeSynced()) IPCSyncEntrySet(buffer, nullptr);
  ++received_;
  Enqueue(buffer);
  if (listeners_ != nullptr) NotifyListeners();
}

CBuffer* CBufferPoolDynamic::BufferLink(uint64_t tag, std::span<const vrn::Plane> planes) {
  CBuffer* buffer = TakeSpare(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  if (NeedsWiring(/*only_for_dma_check=*/false)) Wire(planes);
  buffer->Link(tag, planes);
  IPCSyncEntrySet(buffer, nullptr);  // The object's last delivery is over.
  return buffer;
}

void CBufferPoolDynamic::Return(CBuffer* buffer) {
  ++returns_under_way_;
  CountExchange();
  const uint64_t tag = buffer->TagGet();
  const std::span<const vrn::Plane> planes = buffer->Planes();
  const bool nothing_written =
      std::ranges::all_of(planes, [](const vrn::Plane& plane) { return plane.payload == 0; });
  std::array<hal::Address, vrn::kMaxPlanes> addresses;
  std::ranges::transform(planes, addresses.begin(), &vrn::Plane::address);
  if (to_be_wired_) Unwire(planes);

  // The object is a spare first, since the manager may add the memory straight back.
  PutSpare(buffer);
  if (!manager_->Return(this, tag, std::span(addresses).first(planes.size()), nothing_written))
    ++returned_;
  --returns_under_way_;
}

void CBufferPoolDynamic::Unwire(std::span<const vrn::Plane> planes) const {
  const vrn::Geometry geometry = GeometryGet();
  for (size_t index = 0; index < planes.size(); ++index) {
    const size_t size =
        options_.own_sizes || index >= geometry.size() ? planes[index].size : geometry[index].size;
    if (planes[index].address)
      CMMU::instance->UnwireShared(planes[index].address, size, 0, __LINE__);
  }
}

void CBufferPoolDynamic::NotifyListeners() {
  const CScopedLock lock(listeners_->lock);
  if (listeners_->count == 0) {
    VRN_ERROR("callbackList is empty!!!\n");
    return;
  }
  CBuffer* buffer = Get(os::kForever);
  for (const Listener& listener : std::span(listeners_->entries).first(listeners_->count)) {
    listener.callback(listener.argument, buffer);
  }
  buffer->Release();
}

bool CBufferPoolDynamic::CallbackRegister(Callback callback, void* argument) {
  if (listeners_ == nullptr) return false;
  const CScopedLock lock(listeners_->lock);
  if (listeners_->count == listeners_->entries.size()) return false;
  listeners_->entries[listeners_->count++] = {callback, argument};
  return true;
}

void CBufferPoolDynamic::CallbackUnregister(Callback callback, void* argument) {
  if (listeners_ == nullptr) return;
  const CScopedLock lock(listeners_->lock);
  const auto registered = std::span(listeners_->entries).first(listeners_->count);
  listeners_->count -= std::ranges::remove(registered, Listener{callback, argument}).size();
}

int CBufferPoolDynamic::Info() const {
  int length = CBufferPool::Info();
  length += InfoPrint("  Dynamic manager = %p, [%s], id = %d\n", manager_, manager_->NameGet(),
                      static_cast<int>(ManagerIndexGet()));
  length += InfoPrint("  To be wired flag = %s\n", to_be_wired_ ? "TRUE" : "FALSE");
  length += InfoPrint("  To be synced flag = %s\n", IsToBeSynced() ? "TRUE" : "FALSE");
  length += InfoPrint("  received = %zu\n", received_);
  length += InfoPrint("  returned = %zu (not necessarily all delivered yet)\n", returned_);
  return length + UsageInfo();
}
