// One row of the service table, and the handle by which services know each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <utility>

class SPUService;

struct SPUServiceDescriptor {
  static constexpr uint64_t kFailed = 1 << 0;
  static constexpr uint64_t kNoEndpoint = 1 << 1;  ///< Neither bound nor announced.
  static constexpr uint64_t kStarted = 1 << 2;
  static constexpr uint64_t kInternal = uint64_t{1} << 31;  ///< Listed last, not found by usage.
  static constexpr uint32_t kNoIndex = 0xFFFFFFFF;

  const char* name;  ///< Two rows may share one: the probe decides.
  uint64_t flags = 0;
  /// Builds the service, before any device is up: it only constructs objects.
  SPUService* (*create)() = nullptr;
  uint32_t tag = 0;

  SPUService* object = nullptr;
  uint16_t probe_score = 100;
  uint16_t first_callback = 0;  ///< Head of the data-callback chain.
  uint32_t index = kNoIndex;

  bool has(uint64_t flag) const { return (flags & flag) != 0; }
};

namespace spu {

/// The image's table.
std::span<SPUServiceDescriptor> ServiceTable();
/// The services that have started: the public ones, then the internal ones.
std::span<SPUServiceDescriptor* const> ListedServices();

/// Constructs an object in static storage, for good: `return spu::MakeStatic<MyService>(...);`
/// There is room for one of each `T` and `kInstance`.
template <typename T, int kInstance = 0, typename... Arguments>
T* MakeStatic(Arguments&&... arguments) {
  alignas(T) static std::byte storage[sizeof(T)];
  return ::new (static_cast<void*>(storage)) T(std::forward<Arguments>(arguments)...);
}

}  // namespace spu
