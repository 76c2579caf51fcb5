// The base of every block driver: an object of the tree whose operations turn a setting into
// writes into a register shadow. Other subsystems hold the abstract type and call it by slot.
#pragma once

#include "vrn/core/CObject.h"

class CISPDriver : public CObject {
 public:
  using CObject::CObject;
  // 1-5: CObject's.
  virtual int Reset() = 0;  // 6
};
