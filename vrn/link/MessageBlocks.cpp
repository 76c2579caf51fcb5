#include "vrn/link/MessageBlocks.h"

#include <utility>

#include "base/fourcc.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"

namespace vrn {
namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CBufferPoolDynamicManager";
constexpr size_t kBlockSize = sizeof(wire::BufferMessage);

}  // namespace

MessageBlocks::MessageBlocks(size_t count)
    : memory_(CSharedMemory::instance->Malloc(count * kBlockSize, base::FourCc("MISC"))),
      with_host_(count),
      free_(count) {
  const auto message_blocks = ResolveHostMemory(memory_, count * kBlockSize);
  VRN_ASSERT(message_blocks);
  messages_ = base::View<wire::BufferMessage>(*message_blocks);
  for (size_t block = 0; block < count; ++block) free_.Put(block);
}

MessageBlocks::~MessageBlocks() { CSharedMemory::instance->Free(memory_); }

hal::Address MessageBlocks::Lend(size_t block) {
  with_host_[block] = true;
  return memory_ + block * kBlockSize;
}

bool MessageBlocks::Reclaim(hal::Address address) {
  const uint64_t offset = address - memory_;
  const size_t block = offset / kBlockSize;
  if (offset % kBlockSize != 0 || block >= size()) return false;
  if (!std::exchange(with_host_[block], false)) return false;
  free_.Put(block);
  return true;
}

}  // namespace vrn
