// Where the ISP's register banks lie. One bank is the whole register space of the image-signal
// processor's pipeline, 32-bit words at byte offsets below kBankSize. The engine fills banks 0 and
// 1 in turn; a third copy follows them. The programmed-I/O DMA engines reach the same registers
// by the low 32 bits of their addresses.
#pragma once

#include <cstdint>

namespace q6isp::wire {

/// `eRegisterBank`: the two banks that a data source runs from.
enum eRegisterBank : uint32_t {
  kRegisterBank0 = 0,
  kRegisterBank1 = 1,
};

inline constexpr uint64_t kBank0Base = 0x2'2B80'0000;
inline constexpr uint64_t kBankStride = 0x10'0000;
inline constexpr unsigned kBankCount = 3;
inline constexpr uint32_t kBankSize = 0x9'8000;

/// Bank 0, bank 1, and for any other id the third copy.
constexpr uint64_t BankBase(uint32_t bank) {
  return kBank0Base + kBankStride * (bank < 2 ? bank : 2);
}

/// The address by which the programmed-I/O DMA engines reach a register of bank 0.
constexpr uint32_t PioAddress(uint32_t offset) {
  return static_cast<uint32_t>(kBank0Base) + offset;
}

}  // namespace q6isp::wire
