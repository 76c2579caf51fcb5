// Memory cookies: buffers shared with the host, and how each is mapped and kept coherent.
//
// Assume a cookie before touching its buffer and release it afterwards, so that host memory is
// reachable and cached only while it is in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "kernel/arch/map_flags.h"
#include "kernel/status.h"

/// Names a registered buffer. Zero names none either.
enum class mrl_mc_handle : int32_t { kNone = -1 };

namespace kernel::mc {

// Kinds.
inline constexpr uint32_t kDefault =
    0;  ///< `kOnDemand` for a remote buffer, `kAlwaysMapped` for a local one.
inline constexpr uint32_t kOnDemand = 1;      ///< Cached; mapped only while assumed.
inline constexpr uint32_t kAlwaysMapped = 2;  ///< Cached; assume and release only keep it coherent.
inline constexpr uint32_t kUncached = 4;      ///< Mapped only while assumed.
inline constexpr uint32_t kCode = 8;          ///< Executable; mapped only while assumed.

// Options, or-ed to a kind.
inline constexpr uint32_t kReadOnly = 0x100;
inline constexpr uint32_t kTransient = 0x200;  ///< Cacheable only while the host is awake.

}  // namespace kernel::mc

/// One record of the cookie table; free while its virtual address is null.
struct mrl_mc_cookie {
  hal::Address address;
  uint64_t pages = 0;
  hal::BusAddress physical;
  uint64_t size = 0;
  uint32_t flags = 0;  ///< Kind and options, then the assumed and remote bits.
  kernel::MapFlags mapping_flags = 0;
};

/// Registers a host buffer, aligned to the page, and reserves virtual space for it. Threads only.
[[nodiscard]] MRL_status MRL_mc_register_remote(hal::BusAddress physical, size_t size,
                                                hal::Address* address, mrl_mc_handle* cookie,
                                                uint32_t kind);
/// Registers a buffer of the image; `kOnDemand` and `kUncached` want whole pages.
[[nodiscard]] MRL_status MRL_mc_register_local(hal::Address address, size_t size,
                                               mrl_mc_handle* cookie, uint32_t kind);
[[nodiscard]] MRL_status MRL_mc_register_local(void* buffer, size_t size, mrl_mc_handle* cookie,
                                               uint32_t kind);
/// The two registrations of an image whose host has mapped every buffer: both only keep the books.
[[nodiscard]] MRL_status _mrl_mc_assume_region(hal::Address address, size_t size,
                                               hal::Address* mapped, mrl_mc_handle* cookie,
                                               uint32_t flags);
[[nodiscard]] MRL_status _mrl_mc_register_region(hal::Address address, size_t size,
                                                 mrl_mc_handle* cookie, uint32_t flags);
MRL_status MRL_mc_unregister(mrl_mc_handle cookie);

[[nodiscard]] MRL_status MRL_mc_assume(mrl_mc_handle cookie);
/// `written`: the buffer was changed, so it is cleaned before it leaves the cache.
MRL_status MRL_mc_release(mrl_mc_handle cookie, bool written);

/// Offset and length are multiples of the largest cache line.
[[nodiscard]] MRL_status _mrl_mc_invalidate_range(mrl_mc_handle cookie, size_t offset,
                                                  size_t length);
[[nodiscard]] MRL_status _mrl_mc_clean_range(mrl_mc_handle cookie, size_t offset, size_t length);
[[nodiscard]] MRL_status _mrl_mc_map(mrl_mc_handle cookie, kernel::MapFlags flags);

/// The cookie's record, or null when the handle names none.
const mrl_mc_cookie* _mrl_mc_record(mrl_mc_handle cookie);
/// The buffer's bytes; empty while it is not mapped.
std::span<std::byte> _mrl_mc_bytes(mrl_mc_handle cookie);

/// The alignment that the loader asks of host buffers, at least one page.
size_t _mrl_mc_page_size();

/// Transient buffers are cacheable while at least one hold is taken.
void _mrl_mc_transients_hold();
void _mrl_mc_transients_release();
inline void _mrl_cacheable_attr_retain() { _mrl_mc_transients_hold(); }
