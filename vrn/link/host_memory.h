// Where an image may follow the addresses that its host and its peers name. Every such address
// passes through here before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/wire.h"
#include "hal/address.h"

namespace vrn {

struct AddressRange {
  hal::Address base;
  uint64_t size = 0;

  constexpr bool Contains(hal::Address address, uint64_t length) const {
    return address >= base && base::Fits(address - base, length, size);
  }
};

/// What differs between the boards of the framework images.
struct LinkParameters {
  /// The host memory that this processor can see.
  AddressRange host_window;
  /// Where other co-processors' door-bell registers appear.
  AddressRange peer_registers;
};

/// Defined once by each image's platform.
extern const LinkParameters kLinkParameters;

/// Whether the whole range is host memory, in its plain or its cached view.
[[nodiscard]] bool InHostWindow(hal::Address address, uint64_t length);

/// The host memory that the host gave this processor for its own use, its extra heap: no record
/// that the host sends by reference may lie in it. Set once, at start-up.
void SetOwnHostMemory(AddressRange range);

/// The bytes at `address`, if all of them are host memory and mapped.
[[nodiscard]] std::optional<std::span<std::byte>> ResolveHostMemory(hal::Address address,
                                                                    uint64_t length);

/// A record that the host sent by reference, reachable for a scope: with page wiring on it is wired
/// meanwhile. What the cache held of it is dropped first.
class [[nodiscard]] ScopedHostRecord {
 public:
  ScopedHostRecord(hal::Address address, size_t length);
  ScopedHostRecord(const ScopedHostRecord&) = delete;
  ScopedHostRecord& operator=(const ScopedHostRecord&) = delete;
  ~ScopedHostRecord();

  /// False unless all of the record is host memory, and none of it the processor's own.
  explicit operator bool() const { return bytes_.has_value(); }
  std::span<std::byte> bytes() const { return *bytes_; }
  hal::Address address() const { return address_; }

  /// Ends the scope early, when the record goes back to the host: from then on the host may reuse
  /// its memory, so the firmware must not keep it wired.
  void Release();

 private:
  const hal::Address address_;
  const size_t length_;
  bool wired_ = false;
  std::optional<std::span<std::byte>> bytes_;
};

/// Cache maintenance that does nothing unless the whole range is mapped host memory.
void CleanHostMemory(hal::Address address, size_t length);
void InvalidateHostMemory(hal::Address address, size_t length);

}  // namespace vrn
