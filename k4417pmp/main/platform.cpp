#include "k4417pmp/main/platform.h"

#include "k4417pmp/wire/shared_region.h"

namespace k4417pmp {

PlatformState& State() {
  static constinit PlatformState state;
  return state;
}

hal::BusAddress PlatformState::Resolve(uint64_t address) const {
  if (!window_address::kRelocated.in(address)) return hal::BusAddress(address);
  if (switches_.relocate == 0) return hal::BusAddress(window_address::kAddress.in(address));
  const uint64_t index = window_address::kTableIndex.in(address);
  const auto entry = region_.Load<wire::region::RelocationEntry>(
      wire::region::kRelocation + index * sizeof(wire::region::RelocationEntry));
  return hal::BusAddress(entry.address);
}

MRL_status PlatformState::MapWindow(const DeviceWindow& window) const {
  if (platform_ == nullptr) return MRL_ST_OK;
  const hal::BusAddress physical = Resolve(window.address);
  // A device that the host has not placed keeps an empty window, so that none of its operations
  // can reach a register.
  window.device->SetRegisterRange({physical, physical ? window.size : 0});
  if (!physical) return MRL_ST_NOT_FOUND;
  return window.device->MapRegisters();
}

}  // namespace k4417pmp
