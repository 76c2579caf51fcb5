/*
 * Formats failed checks into log lines that carry the caller's file, line and function. The
 * reporters return the status they are given, so a check can log and return in one expression;
 * ListFull instead raises an assertion.
 */
#include "zizov/audio/core/check.h"

#include <cstdio>

#include "zizov/SPU/profile/profile.h"

namespace audio {

Status CondFailed(const char* file, int line, const char* function, const char* text,
                  Status status) {
  SPU_log(kLogLevel, file, line, "cond \"%s\" fail, %s() ln %d, stat %#x", text, function, line,
          status);
  return status;
}

Status ExpFailed(const char* file, int line, const char* function, const char* text,
                 Status status) {
  SPU_log(kLogLevel, file, line, "exp \"%s\" fail, %s(), ln %d, stat %#x", text, function, line,
          status);
  return status;
}

Status PtrFailed(const char* file, int line, const char* function, const char* text,
                 Status status) {
  SPU_log(kLogLevel, file, line, "ptr \"%s\" is null, cant cont, %s(), ln %d, stat %#x", text,
          function, line, status);
  return status;
}

Status Failed(const char* file, int line, const char* function, Status status) {
  SPU_log(kLogLevel, file, line, "fail, stat %#x, %s(), ln %d: ", status, function, line);
  return status;
}

void ListFull(const char* file, int line, const char* list, const char* node) {
  // snprintf cuts a long list or node name to fit the 96 bytes and still terminates the text.
  char text[96];
  std::snprintf(text, sizeof(text), "audio panic.. cond fail: !(%s.AddNode(&%s))", list, node);
  SPU_assert_failed_message(file, line, text);
}

// The log shows the kernel's own status, while the caller gets the separate audio status back.
Status KernelFailed(const char* file, int line, const char* function, const char* text,
                    uint32_t kernelStatus, Status status) {
  SPU_log(kLogLevel, file, line, "MRL exp \"%s\" fail, %s(), ln %d, stat %#x", text, function, line,
          kernelStatus);
  return status;
}

// Passes the event on unchanged, so callers need not include the profile header themselves.
void RecordProfileEvent(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  SPU_sshb_profile_event(code, a, b, c, d);
}

}  // namespace audio
