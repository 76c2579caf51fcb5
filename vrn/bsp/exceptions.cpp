#include "vrn/bsp/exceptions.h"

#include <iterator>
#include <utility>

#include "hal/cpu.h"
#include "rtxc/rtxc.h"
#include "vrn/os/interrupts.h"

constinit hal::Address _heapbot, _heaptop;

namespace {

constinit bsp::ExceptionHandler exception_handler = nullptr;
constinit bool handling = false;

}  // namespace

bsp::ExceptionHandler BSP_exception_register(bsp::ExceptionHandler handler) {
  return std::exchange(exception_handler, handler);
}

void CommonCExceptionHandler(int type, const rtxc::ExceptionFrame* frame) {
  // A fault in the handler would wipe the first one's report.
  const bool nested = std::exchange(handling, true);
  if (nested || !exception_handler || exception_handler(type, frame) == 0) hal::Stop();
}

void* irqc(void* frame) {
  CISRManager::instance->ServiceRoutine();
  return frame ? KS_ISRexit(frame, 0) : nullptr;
}

const char* ARM_GetContextString(size_t index) {
  static constexpr const char* kNames[] = {
      "LINK", "FLAGS", "LR",  "SP",  "ESR", "FAR", "ELR", "SPSR", "X0",  "X1",  "X2",  "X3",  "X4",
      "X5",   "X6",    "X7",  "X8",  "X9",  "X10", "X11", "X12",  "X13", "X14", "X15", "X16", "X17",
      "X18",  "X19",   "X20", "X21", "X22", "X23", "X24", "X25",  "X26", "X27", "X28", "X29"};
  static_assert(std::size(kNames) * sizeof(uint64_t) == sizeof(rtxc::ExceptionFrame));
  return index < std::size(kNames) ? kNames[index] : nullptr;
}

const char* ARM_GetExceptionString(int type) {
  static constexpr const char* kNames[] = {"Synchronous", "IRQ", "FIQ", "SError"};
  return static_cast<size_t>(type) < std::size(kNames) ? kNames[type] : "--INVALID--";
}
