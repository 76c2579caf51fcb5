// Device-authentication values of the secure-boot sensors that come with the sensors and their
// host rather than with this firmware: the IMX414 family's host-key template values, the
// VD56G0's default host key and key-derivation input. They are settings, not constants: the
// image starts with placeholders of the right widths, and whoever provisions the product sets the
// real values before the first boot. None of them is ever printed.
#pragma once

#include <cstdint>

namespace secure_boot {

struct AuthenticationSettings {
  /// Values of the IMX414 family's 64 host-key template registers when the host gave no key.
  uint8_t hostKeyTemplate[64];
  /// The VD56G0 B0/B2 default host key, used for the exchange when the host gave none.
  uint8_t defaultHostKey[56];
  /// The VD56G0 key-derivation input used when the host gave none.
  uint8_t kdfInput[32];
  /// The values of the VD56G0 key-derivation template before the input replaces them.
  uint8_t kdfTemplate[32];
};

/// The values in use.
const AuthenticationSettings& Authentication();
/// Replaces them; takes effect at the next boot.
void AuthenticationSet(const AuthenticationSettings& settings);

}  // namespace secure_boot
