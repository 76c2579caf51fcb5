// The memory from which the host supplies buffers to a kernel image, and the words that name them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "kernel/wire/endpoints.h"
#include "rig/board/board.h"

namespace rig {

struct HostBuffer {
  uint64_t address = 0;  ///< On the bus.
  std::span<std::byte> bytes;

  explicit operator bool() const { return !bytes.empty(); }
};

/// A word of endpoints 0, 1, 2 and 4.
template <typename Type>
constexpr uint64_t TypedWord(Type type, uint64_t payload = 0) {
  return kernel::wire::message::kType.of(type) | kernel::wire::message::kPayload.of(payload);
}

class HostBuffers {
 public:
  /// Good for every image's page size.
  static constexpr uint64_t kAlignment = 16 * 1024;

  /// For an image that maps nothing itself: maps the buffer for it and answers the virtual address.
  using Mapper = std::function<uint64_t(const HostBuffer&)>;

  /// The range must be RAM of the board.
  HostBuffers(Bus& bus, uint64_t base, uint64_t size) : bus_(bus), arena_(base, size) {}

  /// Zeroed, and alone in its pages.
  HostBuffer Allocate(uint64_t size);

  void SetMapper(Mapper mapper) { mapper_ = std::move(mapper); }

  /// Takes a shared-buffer word. A request is answered through `reply`, from `buffer` if that is
  /// large enough already; an offer needs no answer. Either way `buffer` is then the shared one.
  void Serve(uint64_t word, HostBuffer& buffer, base::FunctionRef<void(uint64_t)> reply);

  static bool IsRequest(uint64_t word) {
    return kernel::wire::shared_buffer::kAddress.in(word) == 0;
  }

 private:
  Bus& bus_;
  Arena arena_;
  Mapper mapper_;
};

}  // namespace rig
