// The white-balance command interface. Each operation builds its command (awb_commands.h) and
// sends it to the filter's own task, where CAWBVelmo carries it out. A setter's last argument is
// the apply-now flag; getters always run at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/3A/CAMFBase.h"
#include "q6isp/filters/Algorithm/3A/awb_commands.h"

class CBuffer;

class CAWBBase : public CAMFBase {
 public:
  /// Two input ports, two output ports and two pools a channel.
  static constexpr size_t kInputPorts = 2, kOutputPorts = 2, kPools = 2;

  CAWBBase(const char* name, CObject* parent, int priority, size_t channels);
  ~CAWBBase() override;

  int Info() const override;

  virtual bool ChannelInMF(size_t channel) const { return channel < channelCount; }
  virtual int HRUpdateSuspend(size_t channel, bool now);
  virtual int HRUpdateResume(size_t channel, bool now);
  virtual int HRParamSet(size_t channel, const void* params, bool now);
  virtual int BracketingParamsSet(size_t channel, const sAWBBracketingParams* params, bool now);
  virtual int Manual2ndGainSet(size_t channel, const sCAWBManual2ndGain* gain, bool now);
  virtual int Current2ndGainGet(size_t channel, uint32_t* red, uint32_t* green, uint32_t* blue);
  virtual int ChannelStart(size_t channel);
  virtual int ChannelStop(size_t channel, os::Timeout timeout);

  int ManualCCTSet(size_t channel, const sCAWBManualCCT* cct, bool now);
  int CurrentCCTGet(size_t channel, uint32_t* cct);
  int ManualCCTRangeGet(size_t channel, uint32_t* low, uint32_t* high);
  int ManualWBGainSet(size_t channel, const sCAWBManualWBGain* gain, bool now);
  int ManualColorCalGainSet(size_t channel, const sCAWBManualColorCalGain* gain, bool now);
  int PreflashRunCntSet(size_t channel, uint8_t preflash1, uint8_t preflash2, bool now);
  int GainsUnderFlashSet(size_t channel, const sBTRGB16* gains, bool now);
  /// Sends six session entries, 0xFF where `sessions` gives none (null or `count` 0 gives none).
  int MultiCamSessionSet(size_t channel, size_t count, const uint8_t* sessions);
  /// Posts the output record's buffer on output `output` of the channel.
  int OutputData(size_t channel, eCAWBOutput output);

  size_t ChannelCountGet() const { return static_cast<size_t>(channelCount); }

 protected:
  /// Sets the buffer that OutputData posts next; null posts nothing.
  void OutputBufferSet(CBuffer* buffer) { outputBuffer = buffer; }

  uint64_t channelCount;
  /// The record OutputData posts: one buffer.
  CBuffer* outputBuffer = nullptr;
};
