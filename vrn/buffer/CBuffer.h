// A reference-counted description of up to four planes of memory. The buffer does not own the
// memory: its pool lays it out or links it, and takes the buffer back at the last release. The
// count changes with interrupts masked, so any task or handler may retain and release; the last
// release calls the pool, which only a task may do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "vrn/core/CLogger.h"

class CBufferPool;

namespace vrn {

inline constexpr size_t kMaxPlanes = 4;

struct Plane {
  hal::Address address{};  ///< Null for a plane without memory.
  uint32_t size = 0;       ///< Bytes available.
  uint32_t stride = 0;     ///< Bytes per line.
  uint32_t payload = 0;    ///< Bytes of valid data.
};

}  // namespace vrn

class CBuffer {
 public:
  using ReleaseCallback = void (*)(void* argument, CBuffer* buffer);
  /// The retain count of a buffer that is in its pool.
  static constexpr int kFree = -255;

  CBuffer(CBufferPool* pool, bool cached) : pool_(pool), cached_(cached) {}
  virtual ~CBuffer() = default;
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;

  /// Does not revive a free buffer.
  virtual void Retain();
  /// The last release cleans the planes if a write-back is pending and returns the buffer to its
  /// pool. Every release ends with the callback, one of a free buffer too.
  virtual void Release();
  int GetRetain() const;
  /// The callback is cleared when the buffer next leaves its pool.
  void ReleaseCallbackSet(ReleaseCallback callback, void* argument);
  ReleaseCallback ReleaseCallbackGet() const { return callback_; }
  void* ReleaseCallbackArgumentGet() const { return callback_argument_; }

  // A pipe's use of the count: a reservation becomes the reference of whoever claims it.
  void Reserve() { Retain(); }
  void Unreserve() { Release(); }
  void Claim() {}

  std::span<const vrn::Plane> Planes() const { return std::span(planes_).first(plane_count_); }
  /// An empty plane when there is no such plane.
  vrn::Plane PlaneGet(size_t plane = 0) const;
  hal::Address AddressGet(size_t plane = 0) const { return PlaneGet(plane).address; }
  /// All `size` bytes of a plane; empty when the processor cannot reach them.
  std::span<std::byte> DataGet(size_t plane = 0) const;
  /// Sets the payload of every plane, or of one.
  void PayloadSet(size_t bytes);
  void PayloadSet(size_t plane, size_t bytes);

  // Cache maintenance over the payloads of a cached buffer; each clears its pending flag.
  void WriteBack();
  void Invalidate();
  bool IsCached() const { return cached_; }
  bool IsWriteBackPending() const { return write_back_pending_; }
  bool IsInvalidatePending() const { return invalidate_pending_; }
  /// Says that the planes were written through the cache, or by a device.
  void WriteBackPendingSet(bool pending = true) { write_back_pending_ = pending; }
  void InvalidatePendingSet(bool pending = true) { invalidate_pending_ = pending; }

  CBufferPool* PoolGet() const { return pool_; }
  /// A word the producer sets for the buffer's consumer; 0 when the buffer leaves its pool.
  uint16_t StatusGet() const { return status_; }
  void StatusSet(uint16_t status) { status_ = status; }
  /// The host's identifier of a buffer that it lent.
  uint64_t TagGet() const { return tag_; }

  int DbgLevelGet() const { return debug_level_; }
  virtual int DbgLevelSet(int level);
  virtual uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c);
  int Info(vrn::Outputter print = CLogger::Print) const;

  // For pools. More than kMaxPlanes planes are a failed assertion.
  /// Sets tag and planes and clears the pending flags; the count stays.
  void Assign(uint64_t tag, std::span<const vrn::Plane> planes);
  /// Assign, and a free buffer gets its first reference.
  void Link(uint64_t tag, std::span<const vrn::Plane> planes);
  /// A free buffer gets its first reference, no payload and no callback.
  void Activate();

 private:
  friend class CBufferPool;

  CBufferPool* const pool_;
  const bool cached_;
  bool write_back_pending_ = false;
  bool invalidate_pending_ = false;
  int retain_count_ = kFree;
  int debug_level_ = 0;
  uint16_t status_ = 0;
  uint64_t tag_ = 0;
  size_t plane_count_ = 0;
  std::array<vrn::Plane, vrn::kMaxPlanes> planes_{};
  void* sync_entry_ = nullptr;
  ReleaseCallback callback_ = nullptr;
  void* callback_argument_ = nullptr;
};

/// A window into another buffer. Each reference to the proxy is also one to its target.
class CBufferProxy final : public CBuffer {
 public:
  using CBuffer::CBuffer;

  /// Retains `target`.
  void SetRef(CBuffer* target);
  CBuffer* RefGet() const { return target_; }
  void Retain() override;
  void Release() override;

 private:
  CBuffer* target_ = nullptr;
};
