// The ISP's runtime resource manager: multi-camera sessions and their data rates. Declared here for
// the controller; built with the processing graph, and until then `instance` stays null.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

namespace q6isp::wire {
struct sCIspCmdMultiCamSessionCreate;
}

class CIspRTResourceManager : public CObject {
 public:
  virtual int SessionCreate(const q6isp::wire::sCIspCmdMultiCamSessionCreate* session,
                            const uint32_t* data_rates) = 0;
  /// Null: every session.
  virtual int SessionDestroy(const void* session) = 0;

  static inline CIspRTResourceManager* instance = nullptr;

 protected:
  using CObject::CObject;
};
