// The engine agent base: a multi-channel filter whose setters post commands to its own task and
// wait for them. Other subsystems hold this type and call the setters by slot, so their order is
// the contract; the generation's agent handles the commands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/general_process.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"

/// The command codes that the setters post.
enum eIspEngineAgentCmd : int {
  kAgentCmdReset = 0,
  kAgentCmdModeSet = 1,
  kAgentCmdOTFOutputEnable = 2,
  kAgentCmdRegSettingsLoad = 3,
  kAgentCmdOutputSizeSet = 4,
  kAgentCmdOutputFormatSet = 5,
  kAgentCmdSubBlockEnable = 6,
  kAgentCmdRegisterBankOpModeSet = 7,
  kAgentCmdScalerCropSet = 8,
  kAgentCmdReserved9 = 9,
  kAgentCmdChromaSampleOffsetSet = 10,
  kAgentCmdZoom1xCropSet = 11,
  kAgentCmdPropertyWrite = 12,
  kAgentCmdReserved13 = 13,
  kAgentCmdVisAlgParamSet = 14,
  kAgentCmdPicTileWarpProcess = 15,
  kAgentCmdScalerSharpnessKnobSet = 16,
  kAgentCmdScalerSharpnessKnobGet = 17,
  kAgentCmdStripProcessingFrameCntGet = 18,
  kAgentCmdStripProcessingCompressConfigSet = 19,
  kAgentCmdLast = 19,
};

using eBackEndOutput = uint32_t;
using eBankOpMode = uint32_t;

class CIspEngineAgent : public CMultiFilter {
 public:
  /// What every channel-bound command's arguments begin with.
  struct sChannelHeader {
    uint64_t channel;
    uint32_t acknowledge;  ///< 1: the channel-bound commands.
    uint32_t reserved;
  };
  static_assert(sizeof(sChannelHeader) == 16);
  struct sPropertyWriteArgs {
    sChannelHeader header;
    uint32_t id;
    uint32_t value;
  };
  static_assert(sizeof(sPropertyWriteArgs) == 0x1C - 4);
  struct sFrameCountArgs {
    uint32_t request;  ///< 1.
    uint32_t count;    ///< The answer.
  };
  static_assert(sizeof(sFrameCountArgs) == 0x0C - 4);
  struct sCompressConfigArgs {
    q6isp::wire::sCIspCmdChGeneralProcessCompressConfig* config;
  };
  static_assert(sizeof(sCompressConfigArgs) == 0x0C - 4);
  static constexpr uint32_t kSharedBlockBytes = 128;
  static constexpr uint32_t kSharedBlockTag = 0x4D49'5343;

  /// `inputs` and `outputs` a channel; a pool of `poolCount` request records of `recordBytes`.
  CIspEngineAgent(const char* name, CObject* parent, int priority, size_t channels, size_t inputs,
                  size_t outputs, int poolCount, size_t recordBytes);
  ~CIspEngineAgent() override;

  // After the CMultiFilter slots, in order.
  virtual int OutputSizeSet(unsigned long channel, uint16_t width, uint16_t height, uint16_t third,
                            eBackEndOutput output);
  virtual int RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode);
  virtual int ScalerCropSet(unsigned long channel, const q6isp::wire::sBTRect* crop,
                            eBackEndOutput output);
  virtual int ChromaSampleOffsetSet(unsigned long channel, uint8_t x, uint8_t y,
                                    eBackEndOutput output);
  virtual int Zoom1xCropSet(unsigned long channel, const q6isp::wire::sBTRect* crop, uint8_t flag);
  virtual int VisAlgParamSet(unsigned long channel, int a, int b, int c, float value);
  virtual int ScalerSharpnessKnobSet(unsigned long channel, uint8_t knob);
  virtual int ScalerSharpnessKnobGet(unsigned long channel, uint8_t* knob);
  virtual int StripProcessingFrameCntGet(uint32_t* count);
  virtual int StripProcessingCompressConfigSet(
      q6isp::wire::sCIspCmdChGeneralProcessCompressConfig* config);
  virtual void Reserved() {}

  int PropertyWrite(unsigned long channel, uint32_t id, uint32_t value);

 protected:
  /// Posts `record` as command `code` of `length` bytes (the message's length) and waits.
  template <typename T>
  int Post(int code, T& record, size_t length);
  CPool& RequestPool() { return requestPool_; }

 private:
  CPool requestPool_;
  hal::Address shared_{};
};
