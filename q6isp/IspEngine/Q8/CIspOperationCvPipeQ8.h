// The computer-vision statistics pipe (data source 14, or 15 for the second pipe): two packets
// into the pipe's block, three input DMAs, a 72-byte statistics record read back after the run.
// A run gives up after 100 ms.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"

class CIspOperationCvPipeQ8 : public CIspOperationQ8 {
 public:
  static constexpr uint32_t kPacketAreaBytes = 320;
  static constexpr unsigned kSlots = 4;
  static constexpr uint32_t kDoneBits = 0xC000;

  /// The host's configuration of the pipe; offsets in bytes.
  struct Config {
    uint32_t control;  ///< Bit 0: the second pipe.
    uint16_t inputWidth;
    uint16_t inputHeight;
    uint32_t mode;  ///< Bits 0-2.
    uint32_t reserved12;
    uint16_t cropX;
    uint16_t cropY;
    uint16_t window[8];  ///< +20 to +35.
    uint32_t reserved36[3];
    uint32_t invert;  ///< Bit 0, inverted into the block.
    uint32_t reserved52;
    uint32_t thresholds[3];  ///< 17 bits each.
    uint32_t levels[6];      ///< 17 bits each.
    uint32_t scales[3];
    uint16_t coefficients[9];
    uint16_t reserved122[3];
    uint32_t extraInput;  ///< Bit 0: a fourth buffer receives the results.
    uint32_t reserved132;
    uint16_t outputWindow[4];  ///< +136 to +143.
    uint16_t gains[6];         ///< +144 to +155.
    uint32_t reserved156;
  };
  static_assert(sizeof(Config) == 160 && offsetof(Config, invert) == 48 &&
                offsetof(Config, thresholds) == 56 && offsetof(Config, levels) == 68 &&
                offsetof(Config, scales) == 92 && offsetof(Config, coefficients) == 104 &&
                offsetof(Config, extraInput) == 128 && offsetof(Config, outputWindow) == 136 &&
                offsetof(Config, gains) == 144);

  /// The 72-byte record written to the extra buffer.
  struct sResult {
    uint32_t sums[3];
    uint16_t lows[3];
    uint16_t highs[3];
    uint64_t first[3];
    uint64_t second[3];
  };
  static_assert(sizeof(sResult) == 72 && offsetof(sResult, first) == 24);

  class RunTimeResource : public CIspOperationRuntimeResourceQ8 {
   public:
    int Acquire();
    int Release();
    uint64_t interruptTime = 0;
  };

  CIspOperationCvPipeQ8(const char* name, CObject* parent, const Config* config, void* pioMemory,
                        uint32_t pioBytes);
  ~CIspOperationCvPipeQ8() override;

  void setConfig(const Config& config);
  static void resetConfig(Config& config);
  static void GetPIOMemroySize(unsigned int* packetBytes, unsigned int* reservedBytes);
  static int ISRCvPipeDone(void* context, unsigned int status, eQeltInterruptSource source,
                           unsigned int a, unsigned int semaphore);
  void ReadAllResultFromHW(uint32_t bank, void* context) override;
  int Reserved40() override { return -1; }
  /// 0, or non-zero when a buffer is refused.
  int configDMA(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots, unsigned int count);
  /// `buffers`: three DMA buffers and the extra one. The wait status.
  int Operate(RunTimeResource& resource, q6isp::wire::sCIspBuffer* buffers);
};
