// The batch size a network runs with for a count of crops, among those a channel's mask allows.
#include "q6isp/filters/AICam/CAICamResource.h"

// Bit k of the mask's low ten bits allows batch size k + 1; none allowed means the largest.
unsigned int CAICamProcDervo2::Resource::BatchSize(uint16_t mask, uint32_t count) {
  const uint32_t allowed = mask & 0x3FFu;
  if (allowed == 0) return kMaxBatch;
  const unsigned n = count < kMaxBatch ? count : kMaxBatch;
  const auto allows = [&](unsigned size) { return size >= 1 && (allowed >> (size - 1) & 1u); };
  if (allows(n)) return n;
  for (unsigned size = n + 1; size <= kMaxBatch; ++size) {
    if (allows(size)) return size;
  }
  for (unsigned size = n; size-- > 1;) {
    if (allows(size)) return size;
  }
  return kMaxBatch;
}
