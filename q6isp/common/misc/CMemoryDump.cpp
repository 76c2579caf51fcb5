#include "q6isp/common/misc/CMemoryDump.h"

CMemoryDump::CMemoryDump(const char* name, CObject* parent, std::span<uint32_t> area)
    : CObject(name, parent), words_(area) {
  instance = this;
}

CMemoryDump::~CMemoryDump() {
  if (instance == this) instance = nullptr;
}
