// The base of every block driver: an object of the tree whose operations turn a setting into
// writes into a register shadow. Other subsystems hold the abstract type and call it by slot, so
// the order of the virtual operations of each block interface is the contract.
#pragma once

#include "vrn/core/CObject.h"

class CISPDriver : public CObject {
 public:
  using CObject::CObject;
  // 1-5: CObject's (Info is the object's own).
  virtual int Reset() = 0;  // 6
};
