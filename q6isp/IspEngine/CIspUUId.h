// The system-wide version counter of the register shadows. Every stamp that a section, group or
// table takes comes from here, so two stamps are equal only when one was copied from the other.
#pragma once

#include <cstdint>

#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

class CIspUUId : public CObject {
 public:
  CIspUUId(const char* name, CObject* parent);
  ~CIspUUId() override;

  /// The next version: read and incremented under the lock.
  [[nodiscard]] uint32_t Take();

  static inline CIspUUId* instance = nullptr;

 private:
  uint32_t next_ = 0;
  RESOURCE lock_ = 0;
};
