#include "q6isp/common/misc/CMemoryDump.h"

#include <cstring>

#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/os.h"

namespace {

/// The words of `size` bytes of shared memory, rounded up to the cache line and zeroed; empty
/// when there is none. `block` is what to give back.
std::span<uint32_t> TakeShared(size_t size, hal::Address* block) {
  const size_t line = os::CacheLineSize();
  const size_t rounded = line != 0 ? (size + line - 1) / line * line : size;
  if (CSharedMemory::instance == nullptr || rounded == 0) return {};
  *block = CSharedMemory::instance->Malloc(rounded, CMemoryDump::kTag);
  if (block->value() == 0) return {};
  const auto bytes = vrn::ResolveHostMemory(*block, rounded);
  if (!bytes) return {};
  std::memset(bytes->data(), 0, bytes->size());
  return {reinterpret_cast<uint32_t*>(bytes->data()), bytes->size() / sizeof(uint32_t)};
}

}  // namespace

CMemoryDump::CMemoryDump(const char* name, CObject* parent, std::span<uint32_t> area)
    : CObject(name, parent), words_(area) {
  instance = this;
}

CMemoryDump::CMemoryDump(const char* name, CObject* parent, size_t size) : CObject(name, parent) {
  words_ = TakeShared(size, &shared_);
  instance = words_.empty() ? nullptr : this;
}

CMemoryDump::~CMemoryDump() {
  if (shared_.value() != 0 && CSharedMemory::instance != nullptr) {
    CSharedMemory::instance->Free(shared_);
  }
  if (instance == this) instance = nullptr;
}

int CMemoryDump::Info() const {
  CObject::Info();
  for (size_t i = 0; i + 4 <= words_.size(); i += 4) {
    CLogger::Log("  %08x : %08x %08x %08x %08x\n", static_cast<unsigned>(i * sizeof(uint32_t)),
                 words_[i], words_[i + 1], words_[i + 2], words_[i + 3]);
  }
  return 0;
}
