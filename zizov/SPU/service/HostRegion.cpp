// Host memory through a memory cookie. The host names any address: it is aligned down to the
// cookie's page here, and the region is the part that was asked for.
#include "zizov/SPU/service/HostRegion.h"

#include "zizov/SPU/service/log.h"

namespace spu {
namespace {

/// Cache maintenance is done in whole lines of the largest cache.
constexpr size_t kLine = 128;

constexpr uint64_t RoundUp(uint64_t value, uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

Status HostRegion::Map(hal::BusAddress address, size_t size, uint32_t kind) {
  Unmap(false);
  const uint64_t page = _mrl_mc_page_size();
  const uint64_t slack = address.value() % page;
  if (size == 0 || size > (uint64_t{1} << 32)) return kCannotMap;
  const uint64_t length = RoundUp(slack + size, page);
  hal::Address mapped;
  mrl_mc_handle cookie;
  if (MRL_ST_IS_ERROR(MRL_mc_register_remote(address - slack, length, &mapped, &cookie, kind)))
    return kCannotMap;
  if (MRL_ST_IS_ERROR(MRL_mc_assume(cookie))) {
    MRL_mc_unregister(cookie);
    return kNoMemory;
  }
  const std::span<std::byte> bytes = _mrl_mc_bytes(cookie);
  if (bytes.size() < slack + size) {
    MRL_mc_release(cookie, false);
    MRL_mc_unregister(cookie);
    return kCannotMap;
  }
  cookie_ = cookie;
  offset_ = slack;
  bytes_ = bytes.subspan(slack, size);
  address_ = address;
  return kOk;
}

Status HostRegion::MapLocal(MutableBytes buffer) {
  Unmap(false);
  bytes_ = buffer;
  address_ = hal::BusAddressOf(buffer.data()).value_or(hal::BusAddress());
  local_ = true;
  return kOk;
}

void HostRegion::Unmap(bool written) {
  if (cookie_ != mrl_mc_handle::kNone) {
    MRL_mc_release(cookie_, written);
    MRL_mc_unregister(cookie_);
  }
  cookie_ = mrl_mc_handle::kNone;
  bytes_ = {};
  address_ = hal::BusAddress();
  offset_ = 0;
  local_ = false;
}

void HostRegion::Invalidate(size_t offset, size_t length) const {
  if (local_ || length == 0) return;
  const size_t start = (offset_ + offset) / kLine * kLine;
  const size_t end = RoundUp(offset_ + offset + length, kLine);
  SPU_ASSERT_KERNEL(_mrl_mc_invalidate_range(cookie_, start, end - start));
}

void HostRegion::Clean(size_t offset, size_t length) const {
  if (local_ || length == 0) return;
  const size_t start = (offset_ + offset) / kLine * kLine;
  const size_t end = RoundUp(offset_ + offset + length, kLine);
  SPU_ASSERT_KERNEL(_mrl_mc_clean_range(cookie_, start, end - start));
}

}  // namespace spu
