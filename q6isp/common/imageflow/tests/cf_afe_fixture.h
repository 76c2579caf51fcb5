// AFE processing on its own in the graph test image: "CfAFEProc0", the graph's CAFEProcQ8 of
// channel 0 with its frame input bound, made after the boot's other rows (cf_afe_maker.cpp); the
// "cfafe" steps play the capture filter that sends each frame's metadata and waits on semaphore A.
#pragma once

#include "vrn/os/os.h"

class CAFEProcQ8;
class CBuffer;
class CBufferPoolStatic;
class CPipe;

namespace flow_test {

struct AFEFixture {
  CAFEProcQ8* filter = nullptr;
  CPipe* frames = nullptr;
  CBufferPoolStatic* records = nullptr;
  os::Semaphore semaphoreA = 0;
  CBuffer* last = nullptr;  ///< The last frame's record, kept for reading.
};

AFEFixture* AFEBuilt();

}  // namespace flow_test
