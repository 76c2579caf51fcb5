#include "ombrelfw/bryx/ssi/src/rtxc/CWorkThreadInfo.h"

#include "vrn/os/owned.h"

namespace ombrel {
namespace {
constexpr char kLogSource[] = "./bryx/ssi/src/rtxc/CWorkThreadInfo";
}

CWorkThreadInfo::CWorkThreadInfo(const char* name, CObject* parent) : CObject(name, parent) {
  VRN_ASSERT_TEXT(nullptr == pInstance, "__null == pInstance");
  threadLock_ = ssi::mutexCreate();
  VRN_ASSERT_TEXT(((ssi::mutexId)-1) != threadLock_, "((mutexId_t) -1) != threadLock");
  pInstance = this;
}

CWorkThreadInfo::~CWorkThreadInfo() {
  VRN_ASSERT(this == pInstance);
  (void)ssi::mutexDelete(threadLock_);
  pInstance = nullptr;
}

int CWorkThreadInfo::AddWorkThread(CWorkTaskCore* core, uint32_t tag) {
  VRN_ASSERT_TEXT(nullptr != core, "__null != pThread");
  const uint64_t self = static_cast<uint64_t>(os::CurrentTask());
  CScopedLock lock(threadLock_);
  for (const Entry& entry : entries_) {
    if (entry.used && entry.thread == self) return 0;
  }
  for (Entry& entry : entries_) {
    if (entry.used) continue;
    entry = {.thread = self, .core = core, .tag = tag, .used = 1};
    return 1;
  }
  return 0;
}

int CWorkThreadInfo::DeleteCurrThread(CWorkTaskCore* core) {
  const uint64_t self = static_cast<uint64_t>(os::CurrentTask());
  CScopedLock lock(threadLock_);
  for (Entry& entry : entries_) {
    if (!entry.used || entry.thread != self) continue;
    if (entry.core != core) return 0;
    entry = {};
    return 1;
  }
  return 0;
}

}  // namespace ombrel
