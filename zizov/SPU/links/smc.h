// What a service of the hub gives the "smc" service to read or write one of the system management
// controller's keys, and the remote GPIOs that are set through such keys.
//
//   const spu::smc::Request request = {.completion = OnDone, .refcon = this, .key = key, ...};
//   SPU_service_command(smc, spu::smc::kQueueRequest, base::BytesOf(request));
//
// The completion runs later, on the "smc" loop or the caller's thread, exactly once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zizov/SPU/service/spu.h"

namespace spu::smc {

/// `data` is the value read, or null.
using Completion = void (*)(void* refcon, Status status, const std::byte* data, uint64_t length);

/// The input of kQueueRequest; only firmware callers build one.
struct Request {
  Completion completion;
  void* refcon;
  uint32_t key;
  uint32_t is_write;
  uint8_t data[8];  ///< The value to write.
  uint64_t length;  ///< Of the value, at most 8.
};
static_assert(sizeof(Request) == 40 && offsetof(Request, key) == 16 &&
              offsetof(Request, data) == 24);

inline constexpr uint32_t kQueueRequest = 32;

/// Calls the completion, if there is one.
inline void Complete(const Request& request, Status status, const std::byte* data = nullptr,
                     uint64_t length = 0) {
  if (request.completion != nullptr) request.completion(request.refcon, status, data, length);
}

}  // namespace spu::smc

/// Drives one of the controller's GPIOs, or the local one that stands for it on some boards.
/// `selector` 0 and 1 are its GPIOs 6 and 5, 2 is its GPIO 19. `value`'s low byte is the level,
/// and bit 8 beside a level of 1 selects the controller's second "on" value. The result goes to
/// `completion`, which may be null.
void AOP_set_remote_gpio(uint16_t selector, uint32_t value, spu::smc::Completion completion,
                         void* refcon);
