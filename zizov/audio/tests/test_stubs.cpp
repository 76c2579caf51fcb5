// What the graph's pieces use of the hub, for tests that run without one.
#include <cstdio>
#include <cstdlib>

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
