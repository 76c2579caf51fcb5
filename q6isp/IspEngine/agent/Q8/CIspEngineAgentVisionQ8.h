// The vision engine agent: per channel it runs the host's lists of resize and key-point
// operations on the buffers that the user agent passes to it, keeping 256 global operations
// across buffer sets and 256 local ones, and passes all buffers on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/wire/general_process.h"
#include "vrn/core/CFilter.h"

class CBuffer;
class CIspOperationResKeyQ8;

class CIspEngineAgentVisionQ8 : public CMultiFilter {
 public:
  CIspEngineAgentVisionQ8(const char* name, CObject* parent, int priority, int poolCount,
                          size_t channels);
  ~CIspEngineAgentVisionQ8() override;

  void Initialization();
  static int ISRVisProcDoneFe(void* context, unsigned int status, eQeltInterruptSource source,
                              unsigned int a, unsigned int semaphore);
  static int ISRVisProcDoneBe(void* context, unsigned int status, eQeltInterruptSource source,
                              unsigned int a, unsigned int semaphore);
  void CheckAndUpdateAnGlobalOp(q6isp::wire::sCIspCmdChGeneralProcessListHeader* list,
                                unsigned int size);
  CIspOperationResKeyQ8* UpdateAnLocalOp(q6isp::wire::sCIspCmdChGeneralProcessListHeader* list,
                                         unsigned int index, unsigned int size);
  /// Prints "GPVis: dual bank %s\n".
  void SetDualBank(bool on);
  virtual int FilterStarted();
  virtual int FilterStopped();

 protected:
  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int SignalProcessor(os::Semaphore semaphore) override;
};
