// The resize and key-point pass (data source 18): the block image, a control word and a 65-entry
// table, six DMAs, and a result record of two words and the 5 x 5 grid, written to the buffer of
// slot 6. A run waits without limit.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"

class CIspOperationResKeyQ8 : public CIspOperationQ8 {
 public:
  using Config = q6isp::wire::sCIspGeneralProcessGCPrimConf_MalvorResKey;
  static constexpr uint32_t kPacketAreaBytes = 704;
  static constexpr unsigned kSlots = 7;
  static constexpr unsigned kResultSlot = 6;
  static constexpr uint32_t kDoneBits = 0x4'0000;

  /// What the run writes to the buffer of slot 6.
  struct sResult {
    uint32_t count;  ///< 0x80118.
    uint32_t sum;    ///< 0x80104.
    uint32_t grid[25];
  };
  static_assert(sizeof(sResult) == 108);

  using RunTimeResource = CIspOperationRuntimeResourceQ8;

  CIspOperationResKeyQ8(const char* name, CObject* parent, const Config* config, void* pioMemory,
                        uint32_t pioBytes);
  ~CIspOperationResKeyQ8() override;

  void CommonInit(const Config* config, void* pioMemory, uint32_t pioBytes);
  void setConfig(const Config& config);
  static void resetConfig(Config& config);
  /// The packet area and the reserved area; answers their sum, the PIO memory an operation needs.
  static uint32_t GetPIOMemroySize(unsigned int* packetBytes, unsigned int* reservedBytes);
  static uint32_t sharedMemorySize() { return kPacketAreaBytes + kReservedAreaBytes; }
  static int ISRKeyProcDone(void* context, unsigned int status, eQeltInterruptSource source,
                            unsigned int a, unsigned int semaphore);
  void ReadAllResultFromHW(uint32_t bank, void* context) override;
  void PrepareDMANew(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots, unsigned int count,
                     bool) override;
  int Reserved40() override { return 0; }
  /// 0, or non-zero when a buffer is refused.
  int configDMA(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots, unsigned int count);
  /// The wait status, or non-zero without a run when a buffer is refused.
  int Operate(RunTimeResource& resource, q6isp::wire::sCIspBuffer** buffers, unsigned short count);
};

/// Prints nothing.
void InfoKeyConfig(const q6isp::wire::sCIspGeneralProcessGCPrimConf_MalvorResKey& config,
                   unsigned int level);
