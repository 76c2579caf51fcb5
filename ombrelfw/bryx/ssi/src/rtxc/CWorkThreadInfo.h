// Which task runs which work-task core: one entry a task, added when a core starts on its task and
// removed when it stops.
#pragma once

#include <array>
#include <cstdint>

#include "ombrelfw/bryx/ssi/src/rtxc/vrnCommon.h"
#include "vrn/core/CObject.h"

namespace ombrel {

class CWorkTaskCore;

class CWorkThreadInfo : public CObject {
 public:
  static constexpr size_t kEntries = 128;

  CWorkThreadInfo(const char* name, CObject* parent);
  ~CWorkThreadInfo() override;

  /// 1 when an entry was added for the calling task; 0 when it has one, or all are used.
  int AddWorkThread(CWorkTaskCore* core, uint32_t tag);
  /// 1 when the calling task's entry for `core` was removed.
  int DeleteCurrThread(CWorkTaskCore* core);

  static inline CWorkThreadInfo* pInstance = nullptr;

 private:
  struct Entry {
    uint64_t thread;
    CWorkTaskCore* core;
    uint32_t tag;
    uint32_t used;
  };

  ssi::mutexId threadLock_;
  std::array<Entry, kEntries> entries_{};
};

}  // namespace ombrel
