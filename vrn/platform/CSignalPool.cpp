// The budget of signals. Interrupt handlers use it too, so it masks them instead of locking.
#include <algorithm>

#include "vrn/os/os.h"
#include "vrn/os/pools.h"

CSignalPool::CSignalPool(const char* name, CObject* parent, size_t count)
    : CObject(name, parent), total_(count), free_(count) {
  instance = this;
}

CSignalPool::~CSignalPool() { instance = nullptr; }

bool CSignalPool::Acquire() {
  const os::InterruptsMasked masked;
  if (free_ == 0) return false;
  --free_;
  ++exchanged_;
  watermark_ = std::max(watermark_, total_ - free_);
  return true;
}

void CSignalPool::Return() {
  const os::InterruptsMasked masked;
  if (free_ < total_) ++free_;
}

int CSignalPool::Info() const {
  int printed = CObject::Info();
  printed += InfoPrint("  pool = %d\n", static_cast<int>(total_));
  printed += InfoPrint("  in-use = %zu, watermark = %zu\n", total_ - free_, watermark_);
  printed += InfoPrint("  free = %zu\n", free_);
  return printed + InfoPrint("  exchanged = %zu\n", exchanged_);
}
