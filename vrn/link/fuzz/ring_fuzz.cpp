// A ring whose every byte the peer chose: reading and writing must stay inside it, and end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vrn/link/MessageRing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto input = std::as_bytes(std::span(data, size));
  std::vector<std::byte> memory(input.begin(), input.end());
  std::vector<std::byte> message(size % 300);
  vrn::MessageRing ring(memory);

  (void)ring.Write(message, 0, 0);
  for (size_t reads = 0; reads <= size; ++reads) {
    const auto result = ring.Read(message);
    if (!result && result.error() != vrn::RingReadError::kTooLarge) return 0;
  }
  std::abort();
}
