// A fixed number of buffer objects, all made at construction. Each is a spare (it describes no
// memory), free (it waits in the pool with memory), or in use. Spares and free buffers lie in
// kernel queues, so any task may take and return them, and streaming allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CObject.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/owned.h"

namespace vrn {

struct PlaneFormat {
  size_t size = 0;       ///< A plane of size 0 takes no memory and has no address.
  size_t alignment = 0;  ///< Rounded up to whole cache lines; 0 is one line.
  size_t stride = 0;
};
/// The planes of a pool's buffers: none (a dummy pool) to kMaxPlanes.
using Geometry = std::span<const PlaneFormat>;

}  // namespace vrn

class CBufferPool : public CObject {
 public:
  /// How one plane is compressed. The pool only keeps it for its users.
  struct sCompressBufferConfig {
    uint64_t compressed;
    uint64_t reserved[2];
    uint64_t header_stride;
    uint64_t header_size;
    uint64_t payload_offset;
    uint64_t payload_size;
    uint64_t layout_flag;
    uint32_t valid;  ///< The first plane's says whether the settings hold.
  };
  static_assert(sizeof(sCompressBufferConfig) == 72 &&
                offsetof(sCompressBufferConfig, valid) == 64);
  using Compression = std::array<sCompressBufferConfig, vrn::kMaxPlanes>;

  /// The manager index of a pool that no dynamic manager serves.
  static constexpr size_t kUnmanaged = static_cast<size_t>(-1);

  ~CBufferPool() override;

  /// A free buffer with one reference and no payload; null when none came in time.
  [[nodiscard]] CBuffer* Get(os::Timeout wait);
  /// Called by a buffer's last release.
  virtual void Return(CBuffer* buffer) = 0;
  /// Whether all buffers are free, after waiting for that on the caller's `semaphore`.
  bool WaitUntilFull(os::Semaphore semaphore, os::Timeout wait);

  size_t BufferInPoolGet() const { return free_.size(); }
  size_t BufferTotGet() const { return buffers_.size(); }
  vrn::Geometry GeometryGet() const { return std::span(formats_).first(plane_count_); }
  /// Null unless the buffers are compressed.
  const Compression* CompressionGet() const { return compression_.get(); }
  bool IsCached() const { return cached_; }
  size_t ManagerIndexGet() const { return manager_index_; }
  bool IsManaged() const { return manager_index_ != kUnmanaged; }
  /// Whether the pool's buffers take part in the synchronous exchange with the host.
  virtual bool IsToBeSynced() const { return false; }

  static uint64_t TagGet(const CBuffer* buffer) { return buffer->TagGet(); }
  /// The delivery to the host that a buffer is part of; null for none.
  static void* IPCSyncEntry(const CBuffer* buffer) { return buffer->sync_entry_; }
  static void IPCSyncEntrySet(CBuffer* buffer, void* entry) { buffer->sync_entry_ = entry; }

  /// The alignment in whole cache lines, and a size rounded up to that.
  static size_t AlignmentGet(size_t alignment);
  static size_t ContainerGet(size_t size, size_t alignment);

  int Info() const override;

 protected:
  enum class BufferType { kPlain, kProxy };
  struct Properties {
    bool cached = true;
    size_t manager_index = kUnmanaged;
    BufferType type = BufferType::kPlain;
  };

  /// All `count` buffers start as spares.
  CBufferPool(const char* name, CObject* parent, size_t count, vrn::Geometry geometry,
              const Properties& properties);

  void ConfigureInternal(vrn::Geometry geometry);
  /// Settings that are not valid clear the geometry too.
  void ConfigureInternal(vrn::Geometry geometry, const Compression& compression);
  /// Gives a buffer the pool's geometry at `addresses`; planes beyond them have none.
  void BufferAssign(CBuffer* buffer, uint64_t tag, std::span<const hal::Address> addresses) const;
  /// Makes a buffer free.
  void Enqueue(CBuffer* buffer) { free_.Put(buffer); }

  /// Null when none came in time.
  CBuffer* TakeSpare(os::Timeout wait);
  void PutSpare(CBuffer* buffer) { spares_.Put(buffer); }
  size_t SpareCount() const { return spares_.size(); }
  /// Turns every buffer that is not a spare into one, waiting for those in use to become free.
  void Reclaim();
  /// For destructors: waits until every buffer is a spare.
  void AwaitSpares();

  void CountExchange() { ++exchanged_; }
  /// The lines that end a subclass's description.
  int UsageInfo() const;

 private:
  int GeometryInfo() const;
  int ActiveBuffersInfo() const;

  const bool cached_;
  const size_t manager_index_;
  std::array<vrn::PlaneFormat, vrn::kMaxPlanes> formats_{};
  size_t plane_count_ = 0;
  std::unique_ptr<Compression> compression_;

  vrn::HeapArray<std::unique_ptr<CBuffer>> buffers_;
  os::QueueOf<CBuffer*> free_;
  os::QueueOf<CBuffer*> spares_;
  size_t exchanged_ = 0;
  size_t fewest_free_;
};
