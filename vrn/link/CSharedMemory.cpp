#include "vrn/link/CSharedMemory.h"

#include <iterator>
#include <optional>
#include <utility>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "vrn/link/CSharedMemoryHost.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/mmu.h"
#include "vrn/wire/shared_malloc.h"

namespace {

namespace tag_word = vrn::wire::tag_word;

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CSharedMemory";

size_t WholePages(size_t size) { return base::AlignUp(size, CMMU::wiringPageSize); }

std::optional<uint32_t> FiveBitCode(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  if (letter == '0') return 0;
  return std::nullopt;
}

}  // namespace

CSharedMemory::CSharedMemory(const char* name, CObject* parent, vrn::ChannelRef channel,
                             uint64_t physical_base)
    : CObject(name, parent), channel_(channel, answered_) {
  simPhysicalBase = physical_base;
  instance = this;
}

CSharedMemory::~CSharedMemory() { instance = nullptr; }

uint32_t CSharedMemory::EncodeLegacy(uint32_t tag, eCacheMode) { return tag & ~tag_word::kPacked; }

uint32_t CSharedMemory::Encode5bPacking(uint32_t tag, eCacheMode mode) {
  if (std::to_underlying(mode) > tag_word::kLargestMode) return tag;
  uint32_t word = tag_word::kPacked | std::to_underlying(mode) << tag_word::kModeShift;
  unsigned shift = 0;
  for (uint32_t rest = tag; rest != 0; rest >>= 8, shift += tag_word::kBitsPerLetter) {
    const std::optional<uint32_t> code = FiveBitCode(static_cast<char>(rest));
    if (!code) return tag;
    word |= *code << shift;
  }
  return word;
}

hal::Address CSharedMemory::Malloc(size_t size, uint32_t tag, uint32_t* handle, eCacheMode mode) {
  const size_t encoder = std::to_underlying(mode);
  const uint32_t word =
      encoder < std::size(encode_handler) ? encode_handler[encoder](tag, mode) : 0;
  return Allocate(WholePages(size), word, handle, Collect::kOnDoorBell);
}

hal::Address CSharedMemory::MallocSynchronous(size_t size, uint32_t tag) {
  return Allocate(rounds_synchronous_ ? WholePages(size) : size, tag, nullptr, Collect::kByPolling);
}

void CSharedMemory::Free(hal::Address block) { Release(block, Collect::kOnDoorBell); }

void CSharedMemory::FreeSynchronous(hal::Address block) { Release(block, Collect::kByPolling); }

hal::Address CSharedMemory::Allocate(size_t length, uint32_t tag_word, uint32_t* handle,
                                     Collect collect) {
  if (length == 0 || length > UINT32_MAX) return {};  // A length of 0 would ask for a mapping.

  const CScopedLock lock(lock_);
  const vrn::ChannelMessage answer =
      Exchange({.length = static_cast<uint32_t>(length), .argument = tag_word}, collect);
  const hal::Address block = Adopt(answer.address, length);
  if (block && handle) *handle = answer.argument;
  return block;
}

hal::Address CSharedMemory::Remap(uint32_t handle, size_t* size) {
  const CScopedLock lock(lock_);
  const vrn::ChannelMessage answer = Exchange({.argument = handle}, Collect::kOnDoorBell);
  const hal::Address block = Adopt(answer.address, WholePages(answer.length));
  if (block && size) *size = answer.length;
  return block;
}

/// Counts a granted range and makes it usable.
hal::Address CSharedMemory::Adopt(hal::Address granted, size_t size) {
  if (!granted) return {};
  if (!vrn::InHostWindow(granted, size)) {
    VRN_ERROR("the host granted %#lx, %zu bytes, which is not host memory", granted.value(), size);
    return {};
  }
  hal::Address usable = granted;
  if (simPhysicalBase) {
    usable = granted - simPhysicalBase + CSharedMemoryHost::virtualBaseAddress;
  } else if (!Wire(granted, size)) {
    return {};
  }
  ++allocations_;
  ++outstanding_;
  return usable;
}

/// The manager answers 0 also when it declines a range that overlaps a wired one in part, and then
/// maps nothing: only a range that the processor can reach is usable.
bool CSharedMemory::Wire(hal::Address granted, size_t size) {
  const int status = CMMU::instance->WireShared(granted, size, CMMU::kTopLevel, __LINE__);
  if (status == 0 && hal::Resolve(granted, size)) return true;
  VRN_ERROR("the host granted %#lx, %zu bytes, which could not be wired (sts 0x%x)",
            granted.value(), size, status);
  return false;
}

void CSharedMemory::Release(hal::Address block, Collect collect) {
  if (!block) return;
  const CScopedLock lock(lock_);
  if (simPhysicalBase) {
    block = block + simPhysicalBase - CSharedMemoryHost::virtualBaseAddress;
  } else {
    CMMU& mmu = *CMMU::instance;
    mmu.UnwireShared(block, mmu.BaseRegionLength(block), CMMU::kTopLevel, __LINE__);
  }
  Exchange({.address = block}, collect);
  --outstanding_;
}

vrn::ChannelMessage CSharedMemory::Exchange(const vrn::ChannelMessage& request, Collect collect) {
  os::Reset(answered_);
  VRN_ASSERT(IOProcessorChannelSend(channel_, request) == 0);
  while (true) {
    if (collect == Collect::kOnDoorBell) {
      os::Wait(answered_);
    } else {
      hal::relax();
    }
    if (const auto answer = IOProcessorChannelReceive(channel_)) return *answer;
  }
}

int CSharedMemory::Info() const {
  int printed = CObject::Info();
  printed += InfoPrint("  Total number of successful allocations = %zu\n", allocations_);
  return printed + InfoPrint("  Number of outstanding allocations = %zu\n", outstanding_);
}
