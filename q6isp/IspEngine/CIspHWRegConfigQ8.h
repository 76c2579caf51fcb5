// The register shadow of the Q8 ISP. Declared here for the controller's resume; built with the
// engine, and until then `instance` stays null.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CIspHWRegConfigQ8 : public CObject {
 public:
  virtual uint32_t ReadRegValue(uint32_t offset) = 0;
  /// The register's default value at `offset`.
  virtual void WriteRegValue(uint32_t offset, uint32_t value) = 0;

  static inline CIspHWRegConfigQ8* instance = nullptr;

 protected:
  using CObject::CObject;
};
