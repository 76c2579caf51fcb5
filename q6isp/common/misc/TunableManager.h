// The tunable register tables. Declared here for the controller's resume; built with the
// configuration, and until then `instance` stays null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"

class TunableManager : public CObject {
 public:
  /// One write of a resume table: the register's default becomes (value & mask) | (old & ~mask).
  struct sTunableEntry {
    uint32_t offset;
    uint32_t mask;
    uint32_t value;
  };

  virtual int ReLoadAllTunables() = 0;
  /// The table of `mode` and its length in entries; null when there is none.
  virtual const sTunableEntry* GetTunableTable(uint32_t mode, size_t* count) = 0;

  static TunableManager* GetInstance() { return instance; }

  static inline TunableManager* instance = nullptr;

 protected:
  using CObject::CObject;
};
