// Uniform random numbers: values of as few bytes as the range needs, drawn from a pool that the
// kernel's random-number device refills, with those that would bias the result thrown back.
#include "zizov/SPU/service/SPU_random.h"

#include <array>

#include "kernel/core/lock.h"
#include "kernel/dev/random.h"
#include "zizov/SPU/service/log.h"

mrl_random_device& SPU_random_device();

namespace {

constexpr size_t kPoolSize = 128;

constinit std::array<std::byte, kPoolSize> pool{};
constinit size_t used = kPoolSize;  // Empty: the first draw fills it.
constinit mrl_lock generator_lock{};

void Refill() {
  mrl_random_device& device = SPU_random_device();
  MRL_dev_control(&device, MRL_RANDOM_LOCK);
  const MRL_status status = device.Generate(pool);
  MRL_dev_control(&device, MRL_RANDOM_UNLOCK);
  if (MRL_ST_IS_ERROR(status)) SPU_assert_failed("SPU_random", 22, status);
  used = 0;
}

uint32_t Draw(size_t bytes) {
  if (used + bytes > kPoolSize) Refill();
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(pool[used + i]) << (8 * i);
  used += bytes;
  return value;
}

}  // namespace

uint32_t SPU_random(uint32_t n) {
  kernel::LockGuard guard(generator_lock);
  if (n == 0) return Draw(4);
  const size_t bytes = n < 256 ? 1 : n <= 65535 ? 2 : n < (1u << 24) ? 3 : 4;
  const uint64_t range = uint64_t{1} << (8 * bytes);
  const uint64_t limit = range / n * n;
  uint64_t value;
  do {
    value = Draw(bytes);
  } while (value >= limit);
  return static_cast<uint32_t>(value % n);
}
