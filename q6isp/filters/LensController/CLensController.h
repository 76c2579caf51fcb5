// The lens controller: closed-loop focus and stabilisation. Declared here for the controller's
// suspend; built with lens control, and until then the channel controller has none.
#pragma once

#include "vrn/core/CObject.h"

class CLensController : public CObject {
 public:
  virtual int Suspend(unsigned long channel) = 0;

 protected:
  using CObject::CObject;
};
