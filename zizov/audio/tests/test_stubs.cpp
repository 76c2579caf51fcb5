// What the graph's pieces use of the hub, for tests that run without one.
#include <cstdio>
#include <cstdlib>

#include "hal/memory.h"
#include "kernel/core/lock.h"
#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/service/log.h"

void SPU_log(uint32_t, const char*, int, const char*, ...) {}
void SPU_assert_failed(const char* file, int line, uint64_t value) {
  std::fprintf(stderr, "%s:%d: assertion (%llu)\n", file, line,
               static_cast<unsigned long long>(value));
  std::abort();
}
void SPU_assert_failed_message(const char* file, int line, const char* text) {
  std::fprintf(stderr, "%s:%d: %s\n", file, line, text);
  std::abort();
}
void SPU_sshb_profile_event(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}

// One thread: every lock is free.
int _mrl_recursive_lock(mrl_recursive_lock*) { return 0; }
void _mrl_recursive_unlock(mrl_recursive_lock*) {}
MRL_status MRL_lock_lock(mrl_lock*) { return MRL_ST_OK; }
MRL_status MRL_lock_unlock(mrl_lock*) { return MRL_ST_OK; }
std::optional<hal::BusAddress> hal::BusAddressOf(const void*) { return std::nullopt; }
