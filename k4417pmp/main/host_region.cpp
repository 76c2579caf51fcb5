/*
 * Maps the host's shared region and keeps the firmware's cache in step with it. `Register` has to
 * succeed first: it fills `bytes_`, and while that is empty the other methods do nothing or return
 * nothing. `Load` and `Store` rely on `Invalidate` and `Clean`, which widen each range to whole
 * cache lines.
 */
#include "k4417pmp/main/host_region.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "k4417pmp/wire/shared_region.h"
#include "kernel/arch/cache.h"

namespace k4417pmp {
namespace {

/// The range widened to whole cache lines, and kept inside the region.
struct Lines {
  uint64_t offset;
  uint64_t length;
};

Lines WholeLines(uint64_t offset, uint64_t length) {
  const uint64_t line =
      __arm_cache_info.largest_line_size != 0 ? __arm_cache_info.largest_line_size : 64;
  const uint64_t first = base::AlignDown(offset, line);
  // With 64-byte lines, offset 70 and length 10 give 64 to 128. A start beyond the region gives
  // length 0.
  const uint64_t end = std::min(base::AlignUp(offset + length, line), wire::region::kSize);
  return {first, end > first ? end - first : 0};
}

}  // namespace

MRL_status PmpShared::Register(hal::BusAddress physical) {
  if (cookie_ != mrl_mc_handle::kNone) {
    static_cast<void>(MRL_mc_unregister(cookie_));
    cookie_ = mrl_mc_handle::kNone;
    bytes_ = {};
  }
  hal::Address address;
  MRL_TRY(MRL_mc_register_remote(physical, wire::region::kSize, &address, &cookie_,
                                 kernel::mc::kAlwaysMapped));
  const std::span<std::byte> bytes = _mrl_mc_bytes(cookie_);
  // On a short mapping `bytes_` stays empty while `cookie_` remains held; the next `Register`
  // releases it.
  if (bytes.size() < wire::region::kSize) return MRL_ST_NO_MEMORY;
  bytes_ = bytes.first(wire::region::kSize);
  return MRL_ST_OK;
}

void PmpShared::Invalidate(uint64_t offset, uint64_t length) const {
  if (!is_set_up()) return;
  const Lines lines = WholeLines(offset, length);
  static_cast<void>(_mrl_mc_invalidate_range(cookie_, lines.offset, lines.length));
}

void PmpShared::Clean(uint64_t offset, uint64_t length) const {
  if (!is_set_up()) return;
  const Lines lines = WholeLines(offset, length);
  static_cast<void>(_mrl_mc_clean_range(cookie_, lines.offset, lines.length));
}

std::span<std::byte> PmpShared::Area(uint64_t offset, uint64_t length) const {
  if (!Contains(offset, length)) return {};
  return bytes_.subspan(offset, length);
}

}  // namespace k4417pmp
