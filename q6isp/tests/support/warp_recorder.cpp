// The recording warp driver; see warp_recorder.h.
#include "q6isp/tests/support/warp_recorder.h"

#include <algorithm>

#include "hal/cpu.h"
#include "vrn/core/CLogger.h"

namespace {
// Turns the two warp entry points into entries of a ring that tests read back. Each fills the
// common arguments through Shared, adds what its own form has, and leaves the matrices and the
// storing to Record.
constexpr char kLogSource[] = "q6isp/tests/support/warp_recorder";
}  // namespace

void CISPBESProcDrvRecorder::Refuse(const char* call) {
  CLogger::Log("WARP DOUBLE: %s is not for the stabilisation\n", call);
  VRN_ASSERT_TEXT(false, call);
  hal::Stop();
}

void CISPBESProcDrvRecorder::Record(WarpCall call, float (*matrices)[9], uint32_t* length) {
  // Only the copy is limited: a programme of 60 warps keeps 48 matrices, while its count still
  // says 60. Null matrices copy none.
  const size_t copied = matrices != nullptr ? std::min<size_t>(call.count, kMostWarps) : 0;
  for (size_t warp = 0; warp < copied; ++warp) {
    std::copy_n(matrices[warp], 9, call.warps[warp].begin());
  }
  // The ring overwrites its oldest entry: with 16 slots, the 17th programme finds count_ at 16 and
  // goes to slot 0.
  calls_[count_ % kMostCalls] = call;
  ++count_;
  // A zero length tells the caller that the command buffer holds nothing; the pointer may be null.
  if (length != nullptr) *length = 0;
}

/// What both forms of a warp programme share.
CISPBESProcDrvRecorder::WarpCall CISPBESProcDrvRecorder::Shared(uint32_t count, uint32_t band,
                                                                uint32_t inWidth, uint32_t inHeight,
                                                                uint32_t outWidth,
                                                                uint32_t outHeight, uint32_t a,
                                                                uint32_t b, uint32_t capacity) {
  // Members not named here start at zero, so a plain warp has withDistortion false and null header
  // and table, and matrices that are not copied read as zeros.
  return {.count = count,
          .band = band,
          .inWidth = inWidth,
          .inHeight = inHeight,
          .outWidth = outWidth,
          .outHeight = outHeight,
          .a = a,
          .b = b,
          .capacity = capacity};
}

void CISPBESProcDrvRecorder::SetWarperM3DmaBuffer(float (*matrices)[9], uint32_t count,
                                                  uint32_t band, uint32_t inWidth,
                                                  uint32_t inHeight, uint32_t outWidth,
                                                  uint32_t outHeight, uint32_t a, uint32_t b,
                                                  uint32_t command, int*, uint32_t capacity,
                                                  uint32_t* length) {
  WarpCall call = Shared(count, band, inWidth, inHeight, outWidth, outHeight, a, b, capacity);
  call.command = command;
  Record(call, matrices, length);
}

void CISPBESProcDrvRecorder::SetWarperGDCM3DmaBuffer(float (*matrices)[9], uint32_t count,
                                                     uint32_t band, uint32_t inWidth,
                                                     uint32_t inHeight, uint32_t outWidth,
                                                     uint32_t outHeight, uint32_t a, uint32_t b,
                                                     GDCHeader* header, GDCTable* table, int*,
                                                     uint32_t capacity, uint32_t* length) {
  WarpCall call = Shared(count, band, inWidth, inHeight, outWidth, outHeight, a, b, capacity);
  call.withDistortion = true;
  call.header = header;
  call.table = table;
  Record(call, matrices, length);
}
