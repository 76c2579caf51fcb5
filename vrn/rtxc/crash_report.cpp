// What the image leaves behind when it takes an exception or the host asks for a core dump.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>

#include "hal/memory.h"
#include "rtxc/rtxc.h"
#include "vrn/bsp/exceptions.h"
#include "vrn/bsp/startup.h"
#include "vrn/bsp/wire/core_dump.h"
#include "vrn/link/CRealChannel.h"
#include "vrn/os/platform.h"
#include "vrn/platform/build_information.h"
#include "vrn/platform/printed.h"
#include "vrn/rtxc/CPlatformEnvironment.h"
#include "vrn/wire/startup.h"

using rtxc::ExceptionFrame;
using namespace bsp::wire;
namespace scratch = vrn::wire::scratch;

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CEnvironment";
constexpr char kCulprit[] = "Possible Exception TASK = %s, PC: 0x%08zX\n";
constexpr size_t kFramePointer = 29;
constexpr size_t kFrameRecordSize = 16;
constexpr size_t kBacktraceDepth = 64;

CoreDump DumpOf(const ExceptionFrame& frame) {
  CoreDump dump{.lr = frame.lr,
                .sp = frame.x[kFramePointer] - kFrameRecordSize,
                .pc = frame.lr,
                .spsr = frame.spsr};
  std::ranges::copy(frame.x, dump.x);
  return dump;
}

/// The host reads all of the RAM and the extra heap, not only the dump.
void Publish(const CoreDump& dump) {
  const std::span<std::byte> area = *hal::Resolve(hal::Address(kCoreDumpBase), kCoreDumpSize);
  std::ranges::fill(area, std::byte{});
  std::ranges::copy(base::BytesOf(dump), area.begin());

  const vrn::MemoryRange extra_heap = CEnvironment::instance->ExtraHeap();
  const hal::Address writable = bsp::WritableStart();
  WriteBackDataCacheRange(writable, hal::Address(kRamBase + kRamSize) - writable);
  WriteBackDataCacheRange(BSP_SHARED_CACHED_VIRTUAL_VP(extra_heap.base), extra_heap.size);
  CGPIOManager::instance->Write(scratch::kCoreDumpReady, vrn::wire::kHandshake);
}

void DumpAndPrintRegisters(int type, const ExceptionFrame& frame) {
  CLogger::Print("Exception:\n");
  CLogger::Print("  Type: %d (%s)\n", type, ARM_GetExceptionString(type));
  CEnvironment::Prepare4Coredump(true, &frame, true);
  const auto words = std::bit_cast<std::array<uint64_t, sizeof frame / sizeof(uint64_t)>>(frame);
  for (size_t index = 0; index < words.size(); ++index) {
    CLogger::Print("  %4s: 0x%016zX\n", ARM_GetContextString(index), words[index]);
  }
}

const char* RunningTask() {
  const char* const label = CTaskPool::instance->AbsoluteLabelGet(KS_inqtask());
  return label ? label : "---";
}

void PrintBacktraceHead() {
  CLogger::Print("Backtrace:: \n");
  CLogger::Print("  Physical memory base : %p \n", vrn::Printed(bsp_physical_base_get()));
}

}  // namespace

void CEnvironment::InstallExceptionPrinter() { BSP_exception_register(ExceptionPrinter); }

void CPlatformEnvironment::InstallExceptionPrinter() {
  BSP_exception_register(PlatformExceptionPrinter);
}

int CEnvironment::ExceptionPrinter(int type, const ExceptionFrame* frame) {
  DumpAndPrintRegisters(type, *frame);
  CLogger::Error("ERR: ", kLogSource, __LINE__, kCulprit, RunningTask(), frame->lr);
  PrintBacktraceHead();

  char label[16];
  std::snprintf(label, sizeof label, "%s [%s]", GetApplication(), GetCompileMode());
  _heapbot = BSP_SHARED_CACHED_VIRTUAL_VP(instance->extra_heap_.base);
  _heaptop = _heapbot + instance->extra_heap_.size;
  std::array<uint64_t, kBacktraceDepth> addresses;
  const int count = backtrace(addresses);
  for (int index = 0; index < count; ++index) {
    CLogger::Print("%4.4d%16s\t%p %31s\n", index, label,
                   vrn::Printed(hal::Address(addresses[index])), "");
  }
  return 0;
}

int CPlatformEnvironment::PlatformExceptionPrinter(int type, const ExceptionFrame* frame) {
  DumpAndPrintRegisters(type, *frame);
  CLogger::Print(kCulprit, RunningTask(), frame->lr);
  PrintBacktraceHead();
  return 0;
}

int CEnvironment::Prepare4Coredump(bool verbose, const ExceptionFrame* frame, bool ring) {
  if (verbose) CLogger::Print("CD: Prepare4Coredump:\n");
  Publish(frame ? DumpOf(*frame) : CoreDump{});
  CChannelManager* const debug = instance->ChannelManagerGet("DEBUG");
  if (ring && debug && !instance->simulated_host_) CRealChannel::DoorBellRing(debug);
  return 1;
}

int CEnvironment::CoredumpHandler(void*) {
  if (CGPIOManager::instance->Read(scratch::kCoreDumpRequest) != vrn::wire::kHandshake) return 0;
  Publish({});
  hal::Stop();
}
