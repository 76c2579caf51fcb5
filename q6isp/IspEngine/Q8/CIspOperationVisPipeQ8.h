// The vision pipes (data source 17): the kind always programs pipe 1, with its resizer,
// multi-scale stage and optional PDP table; one input and one output DMA; a 24-byte statistics
// record read back after the run. A run gives up after 100 ms and logs what the hardware shows.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"

class CISPPDPDrvQ8;

/// A resize as the user asks for it.
struct ResizeUserConfig {
  uint16_t inputWidth;
  uint16_t inputHeight;
  uint16_t outputWidth;
  uint16_t outputHeight;
  float cropX, cropY, cropWidth, cropHeight;
};
/// The same in the block's fixed point.
struct ResizeConfig {
  uint16_t inputWidth;
  uint16_t inputHeight;
  uint16_t outputWidth;
  uint16_t outputHeight;
  uint32_t cropX;  ///< 1/8 pixel.
  uint32_t cropY;
  uint32_t stepX;  ///< 16.16.
  uint32_t stepY;
  uint32_t inverseStepX;
  uint32_t inverseStepY;
  uint8_t downScaling;
  uint8_t downScalingCopy;
};
void getResizeConfig(ResizeConfig& out, const ResizeUserConfig& in);

class CIspOperationVisPipeQ8 : public CIspOperationQ8 {
 public:
  using Config = q6isp::wire::sCIspGeneralProcessGCPrimConf_VisPipesKey;
  static constexpr uint32_t kPacketAreaBytes = 5760;
  static constexpr unsigned kSlots = 7;
  static constexpr uint32_t kDoneBits = 0x3'0000;
  static constexpr uint32_t kPdpTableSlotWords = 1156;

  /// The 24-byte record of pipe 1.
  struct sResult {
    uint32_t sum;
    uint16_t low;
    uint16_t high;
    uint64_t first;
    uint64_t second;
  };
  static_assert(sizeof(sResult) == 24);

  class RunTimeResource : public CIspOperationRuntimeResourceQ8 {
   public:
    int Acquire();
    int Release();
    CISPPDPDrvQ8* pdp = nullptr;
    q6isp::wire::sCIspBuffer internalBuffer = {};
    alignas(64) uint8_t internalArea[64] = {};
  };

  CIspOperationVisPipeQ8(const char* name, CObject* parent, const Config* config, void* pioMemory,
                         uint32_t pioBytes);
  ~CIspOperationVisPipeQ8() override;

  /// 0, or non-zero when the record is refused (a PDP table longer than its slot).
  int setConfig(const Config& config);
  static void configReset(Config& config);
  static void configRes(Config& config, const ResizeConfig& resize, bool pipe1);
  static void configMms(Config& config, const q6isp::wire::sCIspGeneralProcessParamVisPipeMMS& mms,
                        bool pipe1);
  static void GetPIOMemroySize(unsigned int* packetBytes, unsigned int* reservedBytes);
  static int ISRVisPipeDone(void* context, unsigned int status, eQeltInterruptSource source,
                            unsigned int a, unsigned int semaphore);
  void ReadAllResultFromHW(uint32_t bank, void* context) override;
  int Reserved40() override { return -1; }
  int configDMA(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots, unsigned int count);
  /// The wait status; RC_TIMEOUT after a time-out, non-zero without a run for a refused buffer.
  int Operate(RunTimeResource& resource, const q6isp::wire::sCIspBuffer** inputs,
              q6isp::wire::sCIspBuffer** outputs, unsigned short inputCount,
              unsigned short outputCount);

 private:
  void LogTimeout(int status);
};
