// The two programmed-I/O DMA engines. Declared here for the controller's resume; built with the
// engine, and until then both instances stay null.
#pragma once

#include "vrn/core/CObject.h"

class CPIODMA : public CObject {
 public:
  virtual int Init(bool reset) = 0;

  static inline CPIODMA* instance[2] = {nullptr, nullptr};

 protected:
  using CObject::CObject;
};
