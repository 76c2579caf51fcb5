// Test data of the secure-boot scenarios, built the same way by the image's steps and by the
// scenarios that judge what the chip model received: a host key from a seed, and host uploads
// of certificate and patch records. All synthetic: the records write zeros to storage registers,
// and the patch ends with the two boot triggers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "q6isp/tests/drivers/drv_steps.h"

namespace secure_test {

inline constexpr size_t kHostKeyBytes = 64;
inline constexpr uint16_t kCertificateBase = 0x2000;
inline constexpr uint16_t kPatchBase = 0x3800;
inline constexpr uint16_t kTriggerA = 0x1103;
inline constexpr uint16_t kTriggerB = 0x1113;

inline void HostKey(uint64_t seed, uint8_t* key) {
  drv_test::SeededBytes bytes(seed);
  for (size_t i = 0; i < kHostKeyBytes; ++i) key[i] = static_cast<uint8_t>(bytes.Next());
}

/// The 32-byte header (lengths at 4 and 8, little-endian), then the records. The patch's last
/// two records set the boot triggers.
inline std::vector<uint8_t> Upload(uint32_t certificate, uint32_t patch) {
  std::vector<uint8_t> upload(32 + 3 * (certificate + patch), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) upload[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(4, 3 * certificate);
  put32(8, 3 * patch);
  size_t at = 32;
  auto record = [&](uint16_t reg, uint8_t value) {
    upload[at] = static_cast<uint8_t>(reg >> 8);
    upload[at + 1] = static_cast<uint8_t>(reg);
    upload[at + 2] = value;
    at += 3;
  };
  for (uint32_t i = 0; i < certificate; ++i) record(static_cast<uint16_t>(kCertificateBase + i), 0);
  for (uint32_t i = 0; i < patch; ++i) {
    if (patch >= 2 && i == patch - 2) {
      record(kTriggerA, 1);
    } else if (patch >= 2 && i == patch - 1) {
      record(kTriggerB, 1);
    } else {
      record(static_cast<uint16_t>(kPatchBase + i), 0);
    }
  }
  return upload;
}

/// FNV-1a over `bytes`.
inline uint32_t Digest(const uint8_t* bytes, size_t count) {
  uint32_t h = 2166136261U;
  for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619U;
  return h;
}

}  // namespace secure_test
