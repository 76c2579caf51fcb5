// The pools whose memory is the image's own. Their buffers are cached. Reconfiguring or destroying
// one waits until its buffers are back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "vrn/buffer/CBufferPool.h"

/// All buffers in one block: first every buffer's first plane, then every second plane, and so on.
class CBufferPoolStatic : public CBufferPool {
 public:
  /// The bytes that `count` buffers need in a block of any alignment.
  static size_t PoolSizeGet(size_t count, vrn::Geometry geometry);

  /// With a block from the heap.
  CBufferPoolStatic(const char* name, CObject* parent, size_t count, vrn::Geometry geometry);
  /// In the caller's memory. The pool is empty until a Configure succeeds.
  CBufferPoolStatic(const char* name, CObject* parent, hal::Address memory, size_t size,
                    size_t count, vrn::Geometry geometry);
  ~CBufferPoolStatic() override;

  /// Lays `count` buffers out anew; null `memory` is the pool's own block. Answers 0, or -1 and
  /// leaves the pool empty when they do not fit or the pool has fewer buffer objects.
  int Configure(hal::Address memory, size_t size, size_t count, vrn::Geometry geometry);
  void Return(CBuffer* buffer) override;
  int Info() const override;

 private:
  void* own_block_ = nullptr;
  size_t own_size_ = 0;
};

/// One block for each buffer, added by the pool's user.
class CBufferPoolDiscrete : public CBufferPool {
 public:
  /// The bytes that one buffer needs in a block of any alignment.
  static size_t BufferSizeGet(vrn::Geometry geometry);

  CBufferPoolDiscrete(const char* name, CObject* parent, size_t count, vrn::Geometry geometry);
  ~CBufferPoolDiscrete() override;

  /// Makes a free buffer of BufferSizeGet bytes at `memory`; waits for a spare object.
  void Add(hal::Address memory, uint64_t tag);
  /// Empties the pool and sets the geometry of the buffers added next.
  void Configure(vrn::Geometry geometry);
  void Configure(vrn::Geometry geometry, const Compression& compression);
  void Return(CBuffer* buffer) override;
  int Info() const override;
};

/// Windows into other buffers. They come from BufferLink; Get finds none.
class CBufferPoolProxy : public CBufferPool {
 public:
  struct Window {
    size_t offset = 0;  ///< From the start of the target's plane of the same number.
    uint32_t size = 0;
    uint32_t stride = 0;
    uint32_t payload = 0;
  };

  CBufferPoolProxy(const char* name, CObject* parent, size_t count, vrn::Geometry geometry);
  ~CBufferPoolProxy() override;

  /// A proxy with one reference, which retains `target`; null when all proxies are out.
  [[nodiscard]] CBuffer* BufferLink(uint64_t tag, CBuffer* target, std::span<const Window> windows);
  void Configure(vrn::Geometry geometry) { ConfigureInternal(geometry); }
  void Configure(vrn::Geometry geometry, const Compression& compression) {
    ConfigureInternal(geometry, compression);
  }
  void Return(CBuffer* buffer) override;
  int Info() const override;
};
