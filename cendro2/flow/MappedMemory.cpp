#include "cendro2/flow/MappedMemory.h"

#include "base/arithmetic.h"
#include "hal/memory.h"

namespace cendro {

MappedMemory::MappedMemory(uint64_t physical, uint64_t size) {
  const uint64_t first_page = physical / kPageSize * kPageSize;
  const uint64_t length =
      base::DivideRoundingUp(physical + size, kPageSize) * kPageSize - first_page;
  hal::Address base{};
  if (MRL_mc_register_remote(hal::BusAddress(first_page), length, &base, &cookie_,
                             kernel::mc::kUncached) != MRL_ST_OK)
    return;
  if (MRL_mc_assume(cookie_) != MRL_ST_OK) {
    (void)MRL_mc_unregister(cookie_);
    return;
  }
  size_ = size;
  physical_ = physical;
  target_ = base.value() + (physical - first_page);
  mapped_ = 1;
}

MappedMemory::~MappedMemory() {
  if (target_ == 0) return;
  (void)MRL_mc_release(cookie_, true);
  (void)MRL_mc_unregister(cookie_);
  target_ = 0;
  mapped_ = 0;
}

uint64_t MappedMemory::HwToTarget(uint64_t physical) const {
  return target_ == 0 ? 0 : target_ + (physical - physical_);
}

std::span<std::byte> MappedMemory::bytes() const {
  if (target_ == 0) return {};
  return hal::Resolve(hal::Address(target_), size_).value_or(std::span<std::byte>{});
}

}  // namespace cendro
