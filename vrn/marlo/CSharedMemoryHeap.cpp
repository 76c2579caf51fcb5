// The shared-memory heap, and on it the allocator of an image that plays its own host. That one
// speaks in bus addresses, as a host does.
#include "vrn/marlo/CSharedMemoryHeap.h"

#include <cstring>

#include "base/arithmetic.h"
#include "base/fourcc.h"
#include "hal/memory.h"
#include "kernel/core/mc.h"
#include "vrn/link/shared_heap.h"
#include "vrn/marlo/port_config.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CSharedMemoryHeap";

/// An aligned block has a line before it, which starts with the address of the heap's own block.
constexpr size_t kLine = 64;

constexpr hal::BusAddress kWindowBase{0x20'0000};
constexpr size_t kWindowSize = 0x2FE0'0000;

constinit std::span<std::byte> window;

}  // namespace

CSharedMemoryHeap::CSharedMemoryHeap(const char* name, CObject* parent, std::span<std::byte> memory)
    : CObject(name, parent) {
  (void)heap_.addToPool(memory.data(), memory.size());  // An empty heap answers null.
  instance = this;
}

CSharedMemoryHeap::~CSharedMemoryHeap() { instance = nullptr; }

void* CSharedMemoryHeap::Malloc(size_t length, uint32_t, const CObject*) {
  if (!vrn::marlo::kPortConfig.aligns_shared_blocks) return heap_.allocateBlock(length);
  if (length > SIZE_MAX - 2 * kLine) return nullptr;
  void* const block = heap_.allocateBlock(length + 2 * kLine);
  if (!block) return nullptr;
  auto* const line =
      reinterpret_cast<std::byte*>(base::AlignUp(reinterpret_cast<uintptr_t>(block), kLine));
  std::memcpy(line, &block, sizeof block);
  return line + kLine;
}

void CSharedMemoryHeap::Free(void* memory) {
  if (!memory) return;
  void* block = memory;
  if (vrn::marlo::kPortConfig.aligns_shared_blocks) {
    std::memcpy(&block, static_cast<std::byte*>(memory) - kLine, sizeof block);
  }
  heap_.releaseBlock(block);
}

void sm_init() {
  hal::Address mapped;
  mrl_mc_handle cookie;
  VRN_ASSERT(MRL_mc_register_remote(kWindowBase, kWindowSize, &mapped, &cookie,
                                    kernel::mc::kAlwaysMapped) == MRL_ST_OK);
  window = _mrl_mc_bytes(cookie);
  new CSharedMemoryHeap("SharedMemoryHeap", nullptr, window);
}

hal::Address sm_malloc(size_t size) {
  const void* const block =
      CSharedMemoryHeap::instance->Malloc(size, base::FourCc("MISC"), nullptr);
  return hal::Address(block ? hal::BusAddressOf(block)->value() : 0);
}

void sm_free(hal::Address block) {
  const uint64_t offset = block.value() - kWindowBase.value();
  if (offset < window.size()) CSharedMemoryHeap::instance->Free(&window[offset]);
}

void sm_info(hal::Address* base, size_t* size) {
  *base = hal::Address(kWindowBase.value());
  *size = kWindowSize;
}
