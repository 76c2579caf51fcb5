#include "vrn/marlo/checksum.h"

#include "base/arithmetic.h"

uint16_t CRC16Light(const uint32_t* words, size_t length, uint32_t* count, uint32_t stride) {
  const size_t available = length / sizeof(uint32_t);
  // With a stride of 0 every word taken is the first, which an empty block does not have.
  if (uint64_t{stride} * *count > available || available == 0) {
    *count = static_cast<uint32_t>(base::DivideOrZero(available, stride));
  }
  uint32_t sum = 0;
  for (uint32_t taken = 0; taken < *count; ++taken) sum ^= words[size_t{taken} * stride];
  constexpr unsigned kHalf = 16;
  return static_cast<uint16_t>(sum >> kHalf ^ sum);
}
