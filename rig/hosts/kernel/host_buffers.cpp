// The memory from which the host supplies buffers.
#include "rig/hosts/kernel/host_buffers.h"

#include <algorithm>
#include <cinttypes>

#include "base/arithmetic.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

using namespace kernel::wire::shared_buffer;

uint64_t SizeOf(uint64_t word) {
  const uint64_t type = kernel::wire::message::kType.in(word);
  if (type != kSmallUnitType && type != kLargeUnitType) {
    Fail("0x%016" PRIx64 " does not name a buffer", word);
  }
  // The size is a count of units, and the word's type selects how large a unit is.
  return kUnits.in(word) * (type == kSmallUnitType ? kSmallUnit : kLargeUnit);
}

}  // namespace

HostBuffer HostBuffers::Allocate(uint64_t size) {
  // Rounding up keeps other buffers out of the last page: 20000 bytes take 32768 from the arena,
  // though the span still covers 20000.
  const uint64_t address = arena_.Allocate(base::AlignUp(size, kAlignment), kAlignment);
  const HostBuffer buffer{address, bus_.Bytes(address, size)};
  std::ranges::fill(buffer.bytes, std::byte{0});
  return buffer;
}

void HostBuffers::Serve(uint64_t word, HostBuffer& buffer,
                        base::FunctionRef<void(uint64_t)> reply) {
  const uint64_t size = SizeOf(word);
  if (!IsRequest(word)) {
    buffer = {kAddress.in(word), bus_.Bytes(kAddress.in(word), size)};
    return;
  }
  // A buffer that is large enough is kept with its contents; only a new one is zeroed.
  if (buffer.bytes.size() < size) buffer = Allocate(size);
  // The reply is the request with its address field filled in. The mapper, if set, runs for a
  // reused buffer too.
  reply(kAddress.with(word, mapper_ ? mapper_(buffer) : buffer.address));
}

}  // namespace rig
