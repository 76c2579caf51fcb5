// The normalised cross-correlation pass (data source 21): the block image, then two control
// words and a coefficient table twice, four DMAs. No result record; a run waits without limit.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"

class CIspOperationNccQ8 : public CIspOperationQ8 {
 public:
  using Config = q6isp::wire::sCIspGeneralProcessGCPrimConf_NCC;
  static constexpr uint32_t kPacketAreaBytes = 16'704;
  static constexpr unsigned kSlots = 4;
  static constexpr uint32_t kDoneBits = 1u << 21;

  using RunTimeResource = CIspOperationRuntimeResourceQ8;

  CIspOperationNccQ8(const char* name, CObject* parent, const Config* config, void* pioMemory,
                     uint32_t pioBytes);
  ~CIspOperationNccQ8() override;

  /// 0, or non-zero when the record is refused (a table longer than its 2,048 words).
  int setConfig(const Config& config);
  static void resetConfig(Config& config);
  static uint32_t sharedMemorySize() { return kPacketAreaBytes + kReservedAreaBytes; }
  static int ISRNccProcDone(void* context, unsigned int status, eQeltInterruptSource source,
                            unsigned int a, unsigned int semaphore);
  void PrepareDMANew(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots, unsigned int count,
                     bool) override;
  int Reserved40() override { return 0; }
  int configDMA(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots, unsigned int count);
  int Operate(RunTimeResource& resource, q6isp::wire::sCIspBuffer** buffers, unsigned short count);
};
