// Pools that a manager fills with memory lent by the host. A released buffer does not become free
// again: its object becomes a spare and its memory goes to the manager, which returns it to the
// host or adds it back. Drain a pool before destroying it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "hal/address.h"
#include "vrn/buffer/CBufferPool.h"

class CBufferPoolDynamic;

namespace vrn {

/// What a dynamic pool needs of CBufferPoolDynamicManager.
class PoolManager : public CObject {
 public:
  using CObject::CObject;
  virtual void Attach(size_t index, CBufferPoolDynamic* pool) = 0;
  virtual void Detach(size_t index) = 0;
  /// Takes the memory of a released buffer; true when it stays in the firmware.
  virtual bool Return(CBufferPoolDynamic* pool, uint64_t tag,
                      std::span<const hal::Address> addresses, bool nothing_written) = 0;
};

/// Where a dynamic pool stands with its manager, and how it treats the host's memory.
struct DynamicPoolOptions {
  bool cached = false;
  /// Wire the planes only while the MMU checks DMA addresses, not for its page wiring.
  bool wire_only_for_dma_check = false;
  bool to_be_synced = false;
  /// Unwire with each buffer's own plane sizes, not the pool's.
  bool own_sizes = false;
  /// Hand each added buffer to the registered callbacks instead of keeping it for Get.
  bool callback_mode = false;
};

}  // namespace vrn

class CBufferPoolDynamic : public CBufferPool {
 public:
  /// It retains the buffer to keep it.
  using Callback = void (*)(void* argument, CBuffer* buffer);

  CBufferPoolDynamic(const char* name, CObject* parent, vrn::PoolManager* manager,
                     size_t manager_index, size_t count, vrn::Geometry geometry,
                     const vrn::DynamicPoolOptions& options);
  ~CBufferPoolDynamic() override;

  /// Makes a free buffer of the host's planes; waits for a spare object.
  void Add(uint64_t tag, std::span<const hal::Address> addresses);
  /// Whether Add would not have to wait.
  bool HasRoom() const { return SpareCount() != 0; }
  void Return(CBuffer* buffer) override;
  void Configure(vrn::Geometry geometry);
  void Configure(vrn::Geometry geometry, const Compression& compression);

  /// False outside callback mode and when 16 are registered.
  bool CallbackRegister(Callback callback, void* argument);
  void CallbackUnregister(Callback callback, void* argument);

  bool IsRecycleModeSupported() const { return !options_.callback_mode; }
  bool IsToBeSynced() const override { return options_.to_be_synced; }
  int Info() const override;

 protected:
  /// Wraps the caller's memory in a buffer with one reference; null when all objects are out.
  [[nodiscard]] CBuffer* BufferLink(uint64_t tag, std::span<const vrn::Plane> planes);

 private:
  struct Listener {
    bool operator==(const Listener&) const = default;
    Callback callback;
    void* argument;
  };
  struct Listeners {
    os::OwnedMutex lock;
    std::array<Listener, 16> entries{};
    size_t count = 0;
  };

  void NotifyListeners();
  void Unwire(std::span<const vrn::Plane> planes) const;

  vrn::PoolManager* const manager_;
  const vrn::DynamicPoolOptions options_;
  const bool to_be_wired_;
  std::unique_ptr<Listeners> listeners_;
  size_t received_ = 0;
  size_t returned_ = 0;
  /// Returns that have given up their buffer object and still use the pool.
  std::atomic<int> returns_under_way_ = 0;
};

/// Wraps memory that its user supplies, for the synchronous exchange with the host.
class CBufferPoolDynamicDummy : public CBufferPoolDynamic {
 public:
  CBufferPoolDynamicDummy(const char* name, CObject* parent, vrn::PoolManager* manager, bool cached,
                          size_t manager_index, size_t count, bool wire_only_for_dma_check)
      : CBufferPoolDynamic(name, parent, manager, manager_index, count, {},
                           {.cached = cached,
                            .wire_only_for_dma_check = wire_only_for_dma_check,
                            .to_be_synced = true,
                            .own_sizes = true}) {}
  using CBufferPoolDynamic::BufferLink;
};

/// A pool of video frames, which gets its geometry from Configure.
class CVideoBufferPoolDynamic : public CBufferPoolDynamic {
 public:
  CVideoBufferPoolDynamic(const char* name, CObject* parent, vrn::PoolManager* manager, bool cached,
                          size_t manager_index, size_t count, bool wire_only_for_dma_check,
                          bool own_sizes)
      : CBufferPoolDynamic(name, parent, manager, manager_index, count, {},
                           {.cached = cached,
                            .wire_only_for_dma_check = wire_only_for_dma_check,
                            .own_sizes = own_sizes}) {}
};

/// Wraps video frames that its user supplies.
class CVideoBufferPoolDynamicDummy : public CVideoBufferPoolDynamic {
 public:
  CVideoBufferPoolDynamicDummy(const char* name, CObject* parent, vrn::PoolManager* manager,
                               bool cached, size_t manager_index, size_t count,
                               bool wire_only_for_dma_check)
      : CVideoBufferPoolDynamic(name, parent, manager, cached, manager_index, count,
                                wire_only_for_dma_check,
                                /*own_sizes=*/true) {}
  using CBufferPoolDynamic::BufferLink;
};
