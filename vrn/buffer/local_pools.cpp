// The layouts of the static, discrete and proxy pools.
#include "vrn/buffer/local_pools.h"

#include <array>

#include "hal/memory.h"
#include "vrn/core/heap_array.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CBufferPool";

/// Where the planes of `count` buffers lie in a block: one region for each plane.
class BlockLayout {
 public:
  BlockLayout(hal::Address block, size_t count, vrn::Geometry geometry) : end_(block) {
    for (size_t plane = 0; plane < geometry.size(); ++plane) {
      const vrn::PlaneFormat& format = geometry[plane];
      if (format.size == 0) continue;
      starts_[plane] = hal::Address(CBufferPool::ContainerGet(end_.value(), format.alignment));
      pitches_[plane] = CBufferPool::ContainerGet(format.size, format.alignment);
      end_ = starts_[plane] + count * pitches_[plane];
    }
  }

  hal::Address end() const { return end_; }

  std::array<hal::Address, vrn::kMaxPlanes> AddressesOf(size_t buffer) const {
    std::array addresses = starts_;
    for (size_t plane = 0; plane < addresses.size(); ++plane)
      addresses[plane] += buffer * pitches_[plane];
    return addresses;
  }

 private:
  std::array<hal::Address, vrn::kMaxPlanes> starts_{};
  std::array<size_t, vrn::kMaxPlanes> pitches_{};
  hal::Address end_;
};

}  // namespace

size_t CBufferPoolStatic::PoolSizeGet(size_t count, vrn::Geometry geometry) {
  size_t size = 0;
  for (const vrn::PlaneFormat& plane : geometry) {
    if (plane.size == 0) continue;
    const size_t padding = (AlignmentGet(plane.alignment) - 1) + (os::CacheLineSize() - 1);
    size += padding + count * ContainerGet(plane.size, plane.alignment);
  }
  return size;
}

CBufferPoolStatic::CBufferPoolStatic(const char* name, CObject* parent, size_t count,
                                     vrn::Geometry geometry)
    : CBufferPool(name, parent, count, geometry, {}), own_size_(PoolSizeGet(count, geometry)) {
  own_block_ = vrn::AllocateOrStop(1, own_size_);
  Configure({}, 0, count, geometry);
}

CBufferPoolStatic::CBufferPoolStatic(const char* name, CObject* parent, hal::Address memory,
                                     size_t size, size_t count, vrn::Geometry geometry)
    : CBufferPool(name, parent, count, geometry, {}) {
  if (memory) Configure(memory, size, count, geometry);
}

CBufferPoolStatic::~CBufferPoolStatic() {
  Reclaim();
  vrn::Deallocate(own_block_);
}

int CBufferPoolStatic::Configure(hal::Address memory, size_t size, size_t count,
                                 vrn::Geometry geometry) {
  Reclaim();
  ConfigureInternal(geometry);
  if (count == 0) return 0;
  if (!memory) {
    memory = own_block_ != nullptr ? hal::AddressOf(own_block_) : hal::Address();
    size = own_size_;
  }
  const BlockLayout layout(memory, count, geometry);
  if (count > BufferTotGet() || layout.end() - memory > size) {
    VRN_ERROR("%s: no room for %zu buffers in %zu bytes", NameGet(), count, size);
    return -1;
  }
  for (size_t index = 0; index < count; ++index) {
    CBuffer* buffer = TakeSpare(os::kForever);
    BufferAssign(buffer, 0, layout.AddressesOf(index));
    Enqueue(buffer);
  }
  return 0;
}

void CBufferPoolStatic::Return(CBuffer* buffer) {
  CountExchange();
  Enqueue(buffer);
}

int CBufferPoolStatic::Info() const {
  const int length = CBufferPool::Info();
  return length + UsageInfo();
}

size_t CBufferPoolDiscrete::BufferSizeGet(vrn::Geometry geometry) {
  return CBufferPoolStatic::PoolSizeGet(1, geometry);
}

CBufferPoolDiscrete::CBufferPoolDiscrete(const char* name, CObject* parent, size_t count,
                                         vrn::Geometry geometry)
    : CBufferPool(name, parent, count, geometry, {}) {}

CBufferPoolDiscrete::~CBufferPoolDiscrete() { Reclaim(); }

void CBufferPoolDiscrete::Add(hal::Address memory, uint64_t tag) {
  CBuffer* buffer = TakeSpare(os::kForever);
  BufferAssign(buffer, tag, BlockLayout(memory, 1, GeometryGet()).AddressesOf(0));
  Enqueue(buffer);
}

void CBufferPoolDiscrete::Configure(vrn::Geometry geometry) {
  Reclaim();
  ConfigureInternal(geometry);
}

void CBufferPoolDiscrete::Configure(vrn::Geometry geometry, const Compression& compression) {
  Reclaim();
  ConfigureInternal(geometry, compression);
}

void CBufferPoolDiscrete::Return(CBuffer* buffer) {
  CountExchange();
  Enqueue(buffer);
}

int CBufferPoolDiscrete::Info() const {
  const int length = CBufferPool::Info();
  return length + UsageInfo();
}

CBufferPoolProxy::CBufferPoolProxy(const char* name, CObject* parent, size_t count,
                                   vrn::Geometry geometry)
    : CBufferPool(name, parent, count, geometry, {.type = BufferType::kProxy}) {}

CBufferPoolProxy::~CBufferPoolProxy() { AwaitSpares(); }

CBuffer* CBufferPoolProxy::BufferLink(uint64_t tag, CBuffer* target,
                                      std::span<const Window> windows) {
  VRN_ASSERT(windows.size() <= vrn::kMaxPlanes);
  auto* proxy = static_cast<CBufferProxy*>(TakeSpare(os::kNoWait));
  if (proxy == nullptr) return nullptr;

  std::array<vrn::Plane, vrn::kMaxPlanes> planes;
  for (size_t plane = 0; plane < windows.size(); ++plane) {
    const Window& window = windows[plane];
    planes[plane] = {target->AddressGet(plane) + window.offset, window.size, window.stride,
                     window.payload};
  }
  proxy->Link(tag, std::span(planes).first(windows.size()));
  proxy->SetRef(target);
  return proxy;
}

void CBufferPoolProxy::Return(CBuffer* buffer) {
  CountExchange();
  PutSpare(buffer);
}

int CBufferPoolProxy::Info() const {
  const int length = CBufferPool::Info();
  return length + UsageInfo();
}
