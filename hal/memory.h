// The checked ways between addresses and pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/wire.h"
#include "hal/address.h"

namespace hal {

enum class Access : uint8_t { kRead, kWrite };

/// The `length` bytes at `address`, if every page of them is mapped for `access`. The span is good
/// until the mapping changes. Natively the range must also be contiguous RAM on the bus; the real
/// processor cannot tell, since RAM may be mapped with a device's attributes.
///
/// This says that the processor can reach the range, not that whoever named it may have it: check
/// an outside address against its window first.
[[nodiscard]] std::optional<std::span<std::byte>> Resolve(Address address, uint64_t length,
                                                          Access access = Access::kWrite);

/// The record at `address`, in place; null if it is unreachable or misaligned.
template <typename T>
[[nodiscard]] T* ResolveAs(Address address) {
  const auto bytes =
      Resolve(address, sizeof(T), std::is_const_v<T> ? Access::kRead : Access::kWrite);
  return bytes ? base::View<T>(*bytes) : nullptr;
}

/// Where a read of `address` goes on the bus, if it is mapped.
[[nodiscard]] std::optional<BusAddress> Translate(Address address);

/// Where a device finds what `pointer` points to: the image's own data, a heap, or resolved
/// memory. Natively a thread's stack is none of these.
[[nodiscard]] std::optional<BusAddress> BusAddressOf(const void* pointer);

/// The address of the image's own code or data, or of resolved memory, for page tables and for
/// records that hold addresses. Natively a thread's stack gives 0.
[[nodiscard]] Address AddressOf(const void* pointer);

/// Heaps and pools mark what is free, so that the sanitizer reports any use of it.
#if __has_feature(address_sanitizer)
extern "C" void __asan_poison_memory_region(const volatile void* start, size_t size);
extern "C" void __asan_unpoison_memory_region(const volatile void* start, size_t size);
inline void Poison(const void* start, size_t size) { __asan_poison_memory_region(start, size); }
inline void Unpoison(const void* start, size_t size) { __asan_unpoison_memory_region(start, size); }
#else
inline void Poison(const void*, size_t) {}
inline void Unpoison(const void*, size_t) {}
#endif

}  // namespace hal

/// For an allocator's own functions, which read and write the headers that it keeps poisoned.
#define HAL_TOUCHES_POISON [[clang::no_sanitize("address")]]
