// What all buffer pools share: the buffer objects, their two queues and the plane geometry.
#include "vrn/buffer/CBufferPool.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace {
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CBufferPool";
}

CBufferPool::CBufferPool(const char* name, CObject* parent, size_t count, vrn::Geometry geometry,
                         const Properties& properties)
    : CObject(name, parent),
      cached_(properties.cached),
      manager_index_(properties.manager_index),
      buffers_(count),
      free_(count),
      spares_(count),
      fewest_free_(count) {
  ConfigureInternal(geometry);
  for (std::unique_ptr<CBuffer>& buffer : buffers_) {
    if (properties.type == BufferType::kProxy) {
      buffer = std::make_unique<CBufferProxy>(this, cached_);
    } else {
      buffer = std::make_unique<CBuffer>(this, cached_);
    }
    PutSpare(buffer.get());
  }
}

CBufferPool::~CBufferPool() = default;

size_t CBufferPool::AlignmentGet(size_t alignment) {
  const size_t line = os::CacheLineSize();
  return alignment == 0 ? line : base::AlignUp(alignment, line);
}

size_t CBufferPool::ContainerGet(size_t size, size_t alignment) {
  const size_t unit = AlignmentGet(alignment);
  return base::DivideRoundingUp(size, unit) * unit;
}

void CBufferPool::ConfigureInternal(vrn::Geometry geometry) {
  VRN_ASSERT(geometry.size() <= vrn::kMaxPlanes);
  plane_count_ = geometry.size();
  for (size_t plane = 0; plane < plane_count_; ++plane) formats_[plane] = geometry[plane];
}

void CBufferPool::ConfigureInternal(vrn::Geometry geometry, const Compression& compression) {
  const bool valid = !geometry.empty() && compression.front().valid != 0;
  ConfigureInternal(valid ? geometry : vrn::Geometry());
  compression_ = valid ? std::make_unique<Compression>(compression) : nullptr;
}

void CBufferPool::BufferAssign(CBuffer* buffer, uint64_t tag,
                               std::span<const hal::Address> addresses) const {
  std::array<vrn::Plane, vrn::kMaxPlanes> planes;
  for (size_t plane = 0; plane < plane_count_; ++plane) {
    planes[plane] = {.address = plane < addresses.size() ? addresses[plane] : hal::Address(),
                     .size = static_cast<uint32_t>(formats_[plane].size),
                     .stride = static_cast<uint32_t>(formats_[plane].stride)};
  }
  buffer->Assign(tag, std::span(planes).first(plane_count_));
}

CBuffer* CBufferPool::Get(os::Timeout wait) {
  CBuffer* buffer = nullptr;
  if (!free_.Take(buffer, wait)) return nullptr;
  buffer->Activate();
  fewest_free_ = std::min(fewest_free_, BufferInPoolGet());
  return buffer;
}

bool CBufferPool::WaitUntilFull(os::Semaphore semaphore, os::Timeout wait) {
  if (BufferInPoolGet() == BufferTotGet()) return true;
  if (wait == os::kNoWait) return false;
  os::Reset(semaphore);
  os::Watch(free_, os::QueueEvent::kFull, semaphore);
  const bool full = os::Wait(semaphore, wait);
  os::Watch(free_, os::QueueEvent::kFull, 0);
  return full;
}

CBuffer* CBufferPool::TakeSpare(os::Timeout wait) {
  CBuffer* buffer = nullptr;
  return spares_.Take(buffer, wait) ? buffer : nullptr;
}

void CBufferPool::Reclaim() {
  if (BufferInPoolGet() + SpareCount() != BufferTotGet()) CObject::Info(CLogger::Log);
  while (SpareCount() < BufferTotGet()) PutSpare(free_.Take());
}

void CBufferPool::AwaitSpares() {
  for (size_t taken = 0; taken < BufferTotGet(); ++taken) spares_.Take();
}

int CBufferPool::Info() const {
  int length = CObject::Info();
  length += InfoPrint("  total/max buffers = %d\n", static_cast<int>(BufferTotGet()));
  length += InfoPrint("  data cached = %s\n", cached_ ? "TRUE" : "FALSE");
  length += GeometryInfo();
  length += InfoPrint("  exchanged = %zu\n", exchanged_);
  return length + ActiveBuffersInfo();
}

int CBufferPool::GeometryInfo() const {
  if (plane_count_ == 0)
    return InfoPrint("  There is no block descriptor because this is a dummy buffer pool.\n");
  int length = InfoPrint("  bundled blocks = %d\n", static_cast<int>(plane_count_));
  int index = 0;
  for (const vrn::PlaneFormat& plane : GeometryGet()) {
    length += InfoPrint("    block[%d] size = %zu, alignment = %zu, stride = %zu\n", index++,
                        plane.size, plane.alignment, plane.stride);
  }
  return length;
}

int CBufferPool::ActiveBuffersInfo() const {
  int length = 0;
  const char* heading = "------------- Active Buffers -------------\n";
  for (const std::unique_ptr<CBuffer>& buffer : buffers_) {
    if (buffer == nullptr || buffer->GetRetain() < 1) continue;
    length += InfoPrint(heading);
    length += buffer->Info(InfoOutputterGet());
    heading = "= = = = = = = = = = = = = = = = = = = = = =\n";
  }
  return length;
}

int CBufferPool::UsageInfo() const {
  const size_t available = BufferInPoolGet();
  int length = InfoPrint("  available = %d\n", static_cast<int>(available));
  length += InfoPrint("  in-use = %zu, watermark = %zu\n",
                      BufferTotGet() - available - SpareCount(), BufferTotGet() - fewest_free_);
  return length + InfoPrint("- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - \n");
}
