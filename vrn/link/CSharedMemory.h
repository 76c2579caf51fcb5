// Memory that the host must see is allocated by the host. This service asks for it on
// "SHAREDMALLOC", one request at a time and without a time-out, and maps what is granted.
//
// Blocks are whole wiring pages at their plain (uncached) address; vrn::ResolveHostMemory gives
// their bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "vrn/core/CObject.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/os/owned.h"

/// How an allocation's tag is put to the host, which chooses the memory's caching by it.
enum class eCacheMode : uint32_t { kLegacy = 0, kPacked = 1 };

class CSharedMemory final : public CObject {
 public:
  /// With a `physical_base` other than 0, addresses are translated instead of mapped.
  CSharedMemory(const char* name, CObject* parent, vrn::ChannelRef channel,
                uint64_t physical_base = 0);
  ~CSharedMemory() override;

  /// Null when the host refuses, and for a size of 0. `tag` is a four-character code. With
  /// `handle`, another image can map the block.
  [[nodiscard]] hal::Address Malloc(size_t size, uint32_t tag, uint32_t* handle = nullptr,
                                    eCacheMode mode = eCacheMode::kLegacy);
  /// Ignores null.
  void Free(hal::Address block);

  /// The same two by polling, for use while interrupts are masked. The tag is sent as it is; the
  /// size is rounded up to whole wiring pages unless the port asks for it as it stands.
  [[nodiscard]] hal::Address MallocSynchronous(size_t size, uint32_t tag);
  void FreeSynchronous(hal::Address block);

  /// Maps another image's block and stores its size. Null when the host refuses.
  [[nodiscard]] hal::Address Remap(uint32_t handle, size_t* size);
  void UnRemap(hal::Address block) { Free(block); }

  static uint32_t EncodeLegacy(uint32_t tag, eCacheMode mode);
  static uint32_t Encode5bPacking(uint32_t tag, eCacheMode mode);

  int Info() const override;

  /// Whether MallocSynchronous asks the host for whole wiring pages (the default) or for the size
  /// it was given; the host hands out whole pages either way.
  void RoundSynchronousRequests(bool whole_pages) { rounds_synchronous_ = whole_pages; }

  static inline CSharedMemory* instance = nullptr;
  static inline uint64_t simPhysicalBase = 0;

 private:
  enum class Collect { kOnDoorBell, kByPolling };
  using Encoder = uint32_t (*)(uint32_t tag, eCacheMode mode);
  /// By cache mode.
  static constexpr Encoder encode_handler[] = {EncodeLegacy, Encode5bPacking};

  hal::Address Allocate(size_t length, uint32_t tag_word, uint32_t* handle, Collect collect);
  void Release(hal::Address block, Collect collect);
  vrn::ChannelMessage Exchange(const vrn::ChannelMessage& request, Collect collect);
  hal::Address Adopt(hal::Address granted, size_t size);
  bool Wire(hal::Address granted, size_t size);

  os::OwnedSemaphore answered_;
  os::OwnedMutex lock_;  ///< Held from a request until its answer has been acted on.
  vrn::ChannelClient channel_;
  size_t allocations_ = 0;
  size_t outstanding_ = 0;
  bool rounds_synchronous_ = true;
};
