// The board support's processor-specific calls, and the image as image.ld lays it out.
#include <algorithm>

#include "hal/memory.h"
#include "vrn/bsp/exceptions.h"
#include "vrn/bsp/processor.h"
#include "vrn/bsp/startup.h"
#include "vrn/bsp/wire/memory_map.h"

extern "C" {
[[gnu::returns_twice]] int suspend();
extern std::byte bsp_vectors[], _stack_el1[];
extern std::byte __text_start[], __strings_start[], __constants_start[], __data_start[];
extern std::byte __bss_start[], __no_init_start[], __common_start[], __image_end[];
}

namespace bsp {
namespace {

size_t Between(const std::byte* start, const std::byte* end) {
  return hal::AddressOf(end) - hal::AddressOf(start);
}

/// What a function's prologue pushes.
struct FrameRecord {
  hal::Address caller;
  uint64_t return_address;
};

/// Null unless the address can be that of a frame. Stacks lie in either heap.
const FrameRecord* FrameAt(hal::Address address) {
  const bool local =
      address >= hal::AddressOf(_stack_el1) && address.value() < wire::kRamBase + wire::kRamSize;
  const bool bounded = _heapbot && _heaptop;
  if (!local && bounded && (address < _heapbot || address > _heaptop)) return nullptr;
  return hal::ResolveAs<const FrameRecord>(address);
}

}  // namespace

void SuspendProcessor(void (*power_down)()) {
  if (suspend() != 0) power_down();
}

ImageSizes MeasureImage() {
  return {.text = Between(__text_start, __strings_start),
          .strings = Between(__strings_start, __constants_start),
          .constants = Between(__constants_start, __data_start),
          .data = Between(__data_start, __bss_start),
          .bss = Between(__bss_start, __no_init_start),
          .common = Between(__common_start, __image_end),
          .no_init = Between(__no_init_start, __common_start)};
}

hal::Address WritableStart() { return hal::AddressOf(__data_start); }
hal::Address ImageEnd() { return hal::AddressOf(__image_end); }

void ClearZeroInitialisedData() {
  std::fill_n(__bss_start, Between(__bss_start, __no_init_start), std::byte{});
  std::fill_n(__common_start, Between(__common_start, __image_end), std::byte{});
}

}  // namespace bsp

void BSP_init() { ArmSetVectorBase(hal::AddressOf(bsp_vectors).value()); }

// Never inlined: the frames that it skips include its own.
[[gnu::noinline]] size_t backtrace(std::span<uint64_t> table) {
  // Only these may step from the fault's stack down to the task's; the others must climb.
  constexpr int kSkippedFrames = 3;
  const auto* frame = static_cast<const bsp::FrameRecord*>(__builtin_frame_address(0));
  for (int skipped = 0; frame && skipped < kSkippedFrames; ++skipped) {
    frame = bsp::FrameAt(frame->caller);
  }

  size_t count = 0;
  while (frame && count < table.size()) {
    table[count++] = frame->return_address;
    frame = frame->caller > hal::AddressOf(frame) ? bsp::FrameAt(frame->caller) : nullptr;
  }
  while (count > 0 && table[count - 1] == 0) --count;
  return count;
}

void ArmEnableAsynchExceptions() { asm volatile("msr daifclr, #4" ::: "memory"); }
void ArmDisableAsynchExceptions() { asm volatile("msr daifset, #4" ::: "memory"); }

void ArmInvalidateDataCacheEntryBySetWay(uint64_t set_way) {
  asm volatile("dc isw, %0" : : "r"(set_way) : "memory");
}

void ArmCleanDataCacheEntryBySetWay(uint64_t set_way) {
  asm volatile("dc csw, %0" : : "r"(set_way) : "memory");
}

void ArmCleanInvalidateDataCacheEntryBySetWay(uint64_t set_way) {
  asm volatile("dc cisw, %0" : : "r"(set_way) : "memory");
}
