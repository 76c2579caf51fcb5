// The task traces, printed while the pool's trace bit 1 is set: one line per step of a request,
// and a summary of each finalized request.
#include "hal/address.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTask.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTaskPool.h"
#include "q6isp/wire/pdaf_update.h"
#include "vrn/core/CLogger.h"

namespace PDAF::PixelEngine {

namespace {

// Indexed by the input mode's number. A new mode needs its name at the same position, as an entry
// without an initialiser would be a null pointer handed to %s.
constexpr const char* kKindNames[kInputModeCount] = {"FPC+AFE", "FPC+AFE-DUAL", "AFE", "AFE-DUAL",
                                                     "SHIFTMAP"};

/// From `from` to `to`, microseconds in, milliseconds out; negative when `to` is older.
double Milliseconds(uint64_t to, uint64_t from) {
  // The unsigned difference wraps when `to` is older, and the signed cast turns it back into a
  // negative number: 1000 - 3500 gives -2.5 ms.
  return static_cast<double>(static_cast<int64_t>(to - from)) / 1000;
}

}  // namespace

// The common gate of the Trace methods. It is false for a task without a pool, which is what lets
// TraceBegin read pool_ after it without a check of its own.
bool Task::Tracing() const {
  return pool_ != nullptr && (pool_->traceFlags_ & TaskPool::kTraceTasks) != 0;
}

void Task::Trace(const char* label) const {
  if (!Tracing()) return;
  CLogger::Print("PDAF:CH%d %-10s #%08lld\n", channel_, label, static_cast<long long>(frame_));
}

// A kind outside the name table prints as an empty name instead of reading past the array. The
// last field tells whether the pool's vector setting equals kEngineVector.
void Task::TraceBegin(const char* label, unsigned int kind) const {
  if (!Tracing()) return;
  CLogger::Print("PDAF:CH%d %-10s #%08lld <<< %s >>>, %s\n", channel_, label,
                 static_cast<long long>(frame_), kind < kInputModeCount ? kKindNames[kind] : "",
                 pool_->vector_ == kEngineVector ? "NEON64" : "SCALAR");
}

// `begin` must be in microseconds on the ISP time base, not a raw time code, because the current
// time is converted before the subtraction. `how` may be null, which drops the remark after the
// time.
void Task::TraceElapsed(const char* label, uint64_t begin, const char* how) const {
  if (!Tracing()) return;
  const double elapsed = Milliseconds(IspTimeCodeToMicroSeconds(IspTimeCodeGet()), begin);
  if (how != nullptr) {
    CLogger::Print("PDAF:CH%d %-10s #%08lld (%.2f ms, %s)\n", channel_, label,
                   static_cast<long long>(frame_), elapsed, how);
  } else {
    CLogger::Print("PDAF:CH%d %-10s #%08lld (%.2f ms)\n", channel_, label,
                   static_cast<long long>(frame_), elapsed);
  }
}

// statusText_ is printed with %s, so it must point to a terminated string by the time this is
// called.
void Task::TraceStatus(const char* label) const {
  if (!Tracing()) return;
  CLogger::Print("PDAF:CH%d %-10s #%08lld (DONE, status=%s)\n", channel_, label,
                 static_cast<long long>(frame_), statusText_);
}

void Task::TraceDone(const char* label) const {
  if (!Tracing()) return;
  CLogger::Print("PDAF:CH%d %-10s #%08lld (DONE)\n", channel_, label,
                 static_cast<long long>(frame_));
}

// The plane's address is printed as a number in pointer form and never dereferenced, so the buffer
// need not be mapped here.
void Task::TraceBufferRelease(uint32_t index, hal::Address plane) const {
  if (!Tracing()) return;
  CLogger::Print("PDAF:CH%d %-10s #%08lld (id: %zu, %p)\n", channel_, "BUFRELEASE",
                 static_cast<long long>(frame_), static_cast<size_t>(index),
                 reinterpret_cast<void*>(static_cast<uintptr_t>(plane.value())));
}

// Unlike the Trace methods this does not test the trace bit, so that decision lies with the
// caller. Without an update record it prints nothing.
void Task::PrintSummary() const {
  const Update* record = update();
  if (record == nullptr) return;
  CLogger::Print(
      "PDAF:CH%d %-10s #%08lld [RECT %04d x %04d @ (%04d, %04d)] [TILES %02d x %02d, %04d x %04d "
      "px]\n",
      channel_, "UPDATE", static_cast<long long>(frame_), record->tileRect.w, record->tileRect.h,
      record->tileRect.x, record->tileRect.y, static_cast<int>(record->chunkTilesX),
      static_cast<int>(record->chunkTilesY), static_cast<int>(record->tileWidth),
      static_cast<int>(record->tileHeight));
  // The stamp of the running state is the zero point of the table below.
  const uint64_t running = timeStamps_[static_cast<uint32_t>(State::running)];
  const uint64_t done = timeStamps_[static_cast<uint32_t>(State::done)];
  const uint64_t finalized = timeStamps_[static_cast<uint32_t>(State::finalized)];
  // The first column is the time since running, the bracketed one the time since the step before.
  // For DONE the two are equal, as running is the step before it.
  CLogger::Print("PDAF:               [%-13s] %6.1f ms (%+7.1f ms)\n", "RUNNING", 0.0, 0.0);
  // A stamp older than running's means the state has not been reached in this run: with running at
  // 5000 and done at 0, the line reads pending. Equal stamps count as reached and print 0.0 ms.
  if (done < running) {
    CLogger::Print("PDAF:               [%-13s] <pending>\n", "DONE");
  } else {
    const double ms = Milliseconds(done, running);
    CLogger::Print("PDAF:               [%-13s] %6.1f ms (%+7.1f ms)\n", "DONE", ms, ms);
  }
  if (finalized < running) {
    CLogger::Print("PDAF:               [%-13s] <pending>\n", "FINALIZED");
  } else {
    // With stamps of 1000, 5000 and 5500 µs for running, done and finalized, this prints 4.5 ms
    // (+0.5 ms).
    CLogger::Print("PDAF:               [%-13s] %6.1f ms (%+7.1f ms)\n", "FINALIZED",
                   Milliseconds(finalized, running), Milliseconds(finalized, done));
  }
}

}  // namespace PDAF::PixelEngine
