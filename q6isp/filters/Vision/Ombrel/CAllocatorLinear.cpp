// Placing a filter's requests in one block, and that block.
#include "q6isp/filters/Vision/Ombrel/CAllocatorLinear.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"

namespace {

// Lays out requests as offsets first and turns them into addresses once a single block exists.
// Callers make their requests, then call allocate, which writes through the stored pointers. A
// non-null cpu_ marks a held block and bars further requests until deallocate.
constexpr char kLogSource[] = "q6isp/filters/Vision/Ombrel/CAllocatorLinear";

// Works by division: 100 at alignment 64 becomes 128.
constexpr uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

CAllocatorLinear::CAllocatorLinear(unsigned int alignment, unsigned int type)
    : alignment_(std::max(alignment, kMinAlignment)), type_(type) {}

CAllocatorLinear::~CAllocatorLinear() { deallocate(); }

// For 100 bytes and then 10 bytes at alignment 256, the offsets are 0 and 256 and the total is
// 266, which allocate rounds up to 320.
void CAllocatorLinear::request(uint64_t* address, uint64_t size, unsigned int alignment) {
  const uint64_t align = std::max({alignment, alignment_, kMinAlignment});
  if (address == nullptr || count_ == kMaxRequests || cpu_ != nullptr ||
      (align & (align - 1)) != 0) {
    VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, vrn::prefix::kError,
               "request %zu of %llu bytes refused\n", count_,
               static_cast<unsigned long long>(size));
    // Never cleared again, so one refused request makes each later allocate fail.
    refused_ = true;
    return;
  }
  const uint64_t offset = AlignUp(total_, align);
  requests_[count_++] = {.address = address, .offset = offset};
  total_ = offset + size;
}

int CAllocatorLinear::allocate() {
  COmbrelClient* const client = COmbrelClient::instance;
  if (refused_ || cpu_ != nullptr || total_ == 0 || type_ != kNeuralEngineShared ||
      client == nullptr)
    return -1;
  const uint64_t size = AlignUp(total_, kMinAlignment);
  if (client->SharedMemoryMalloc(size, block_, session_) != 0) {
    VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, vrn::prefix::kError,
               "no shared block of %llu bytes\n", static_cast<unsigned long long>(size));
    return -1;
  }
  const auto bytes = vrn::ResolveHostMemory(block_.address, size);
  if (!bytes) {
    (void)client->SharedMemoryFree(block_, session_);
    block_ = {};
    return -1;
  }
  cpu_ = bytes->data();
  // From here totalSize reports the rounded size of the block.
  total_ = size;
  // Runs after the last step that can fail, so a failed allocate leaves the callers' fields
  // untouched.
  for (size_t i = 0; i < count_; ++i)
    *requests_[i].address = (block_.address + requests_[i].offset).value();
  return 0;
}

void CAllocatorLinear::deallocate() {
  if (cpu_ == nullptr) return;
  if (COmbrelClient* const client = COmbrelClient::instance)
    (void)client->SharedMemoryFree(block_, session_);
  // Cleared even without a client; the requests and their total stay, and the callers' address
  // fields keep their old values.
  cpu_ = nullptr;
  block_ = {};
}

void* CAllocatorLinear::cpuAddress() const { return cpu_; }
uint64_t CAllocatorLinear::totalSize() const { return total_; }
uint64_t CAllocatorLinear::deviceAddress() const { return block_.index; }
