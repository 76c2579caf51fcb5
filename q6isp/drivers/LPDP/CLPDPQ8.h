// The LPDP receiver of the Q8 ISP. Declared here for the controller's resume; built with the front
// end, and until then `instance` stays null.
#pragma once

#include "vrn/core/CObject.h"

class CLPDPQ8 : public CObject {
 public:
  virtual int Reset() = 0;
  virtual void ErrorCountClear() = 0;

  static inline CLPDPQ8* instance = nullptr;

 protected:
  using CObject::CObject;
};
