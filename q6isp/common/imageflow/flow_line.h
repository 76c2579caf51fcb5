// What the processing graph calls of the flows and the frame history: the frame-history filter
// declared here, and the video and still flows, the synchronising sink, the vision-resize filter
// and the AFE processing filter from their own headers. The graph creates them through its
// creation table and reaches them through their virtual slots. Operations that post a numbered
// command wait for its acknowledgement and answer its status.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AFEProc/CAFEProc.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "q6isp/filters/Sink/CSyncSink.h"
#include "q6isp/filters/VisionProc/Q8/CVisionResizeQ8.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CFilter.h"

class CBufferPoolDynamicManager;
struct sChronelSnapShot;
struct sCIspBracketingTuningInfo;

using eBankOpMode = uint32_t;

/// The frame-history filter "Chronel".
class CChronel : public CMultiFilter {
 public:
  virtual int Reset(size_t ch) = 0;
  virtual int PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) = 0;  // 1
  /// Reads one of the frame history's properties into `value`.
  virtual int PropertyRead(unsigned long ch, unsigned int id, unsigned int* value) = 0;
  virtual int SnapShot(unsigned long ch, sChronelSnapShot* record) = 0;              // 5
  virtual int GeneralProcessSessionStart(unsigned int type, uint16_t* session) = 0;  // 6
  virtual int GeneralProcessSessionStop(uint16_t session, uint16_t* out) = 0;        // 7
  virtual int CaptureConfig(unsigned long ch, unsigned int mode) = 0;                // 9
  virtual int LockLTM(unsigned long ch, bool lock) = 0;                              // 14
  virtual int SlaveCameraProcessingConfig(unsigned long ch, unsigned int mode) = 0;  // 16
  virtual int MultiCamSessionsCreate(unsigned int active, unsigned int count,
                                     const uint32_t* sessionMasks,
                                     const uint8_t* channelSessions) = 0;  // 20
  virtual int FlushCapturedFrames(unsigned long ch) = 0;
  virtual int FlushMasterSlaveSyncFrames(unsigned long ch) = 0;
  virtual int CmdReleaseInternalBuffers(unsigned long ch) = 0;
  virtual int RegisterBankOpModeSet(unsigned long ch, eBankOpMode mode) = 0;
  virtual int PDEEnable(unsigned long ch, bool enable, bool flag) = 0;

  // The channel commands' setters. Each posts its command through the filter's own Cmd, waits
  // without limit and answers 0 once the filter has acknowledged it.
  /// Drops the stored frames; `depth` frames are kept from then on, replaced by `scheme`.
  int DepthSet(unsigned long ch, uint16_t depth, uint16_t scheme);
  /// No channel: the mask of channels that the master/slave synchronisation covers.
  int MSControlEnable(unsigned int mask);
  int SuspendQueue(unsigned long ch, uint16_t suspend);
  /// Both values are written only when the command was acknowledged.
  int PTSRangeGet(unsigned long ch, unsigned long long* oldest, unsigned long long* newest);
  /// The record must stay valid until the filter has copied it, which it has on return.
  int BracketingTuningSet(unsigned long ch, const sCIspBracketingTuningInfo* tuning);
  int EnqueueFrameEnable(unsigned long ch, bool enable, bool second);

 protected:
  CChronel(const char* name, CObject* parent, int priority, const Layout& layout)
      : CMultiFilter(name, parent, priority, layout) {}
};

/// The current generation's frame history, made with (name, parent, priority, 16, 16).
class CChronelQ5 : public CChronel {
 public:
  /// Prints the synchronisation state.
  virtual void CurrZRSyncInfo() = 0;

 protected:
  using CChronel::CChronel;
};
