// The focus filter's base: a multi-channel filter with four inputs and two outputs a channel, whose
// public setters post the focus commands (af_commands.h) to the filter's own task. A command whose
// immediate flag is set runs when the task takes it; one whose flag is clear is parked, its sender
// released at once, and runs at the next frame trigger before that frame is processed. The 16
// entries of `cmdEntryPool` are the only store for parked commands.
//
// The base also holds the one output buffer through which a frame's focus result (1,152 bytes)
// leaves the filter; it is held only while one frame is processed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/Algorithm/AF/af_commands.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CMsgQueue.h"

class CBuffer;

class CAFBase : public CMultiFilter {
 public:
  static constexpr size_t kInputPorts = 4, kOutputPorts = 2, kPools = 1;
  static constexpr size_t kCmdEntries = 16, kCmdEntrySize = 200;
  /// The focus result's payload (`sAFMetaData`).
  static constexpr size_t kOutputPayloadBytes = 1152;

  CAFBase(const char* name, CObject* parent, int priority, size_t channelCount);
  ~CAFBase() override;

  int Info() const override;

  // Codes 0 to 25. The channel is absolute; every setter returns 0 once the task took the command.
  virtual int Reset(size_t channel, bool immediate);
  virtual int UpdateSuspend(size_t channel, bool immediate);
  virtual int UpdateResume(size_t channel, bool immediate);
  /// `timeout` 0 does not wait, a positive one waits that long, a negative one for ever; -1 when
  /// it passed.
  virtual int PropertyWrite(size_t channel, uint32_t id, uint32_t value, int timeout);
  virtual int PropertyRead(size_t channel, uint32_t id, uint32_t* value);
  int WindowWeightSet(size_t channel, const uint8_t* weights, bool immediate);
  int WindowWeightGet(size_t channel, uint8_t* weights);
  /// The record is copied, but its list stays the caller's: this always runs at once.
  int SearchPositionSet(size_t channel, const sAFSearchPos* positions, bool immediate);
  int SearchPositionGet(size_t channel, sAFSearchPos* positions);
  int EarlyOutParamSet(size_t channel, const sAFEarlyOutParams* params, bool immediate);
  int EarlyOutParamGet(size_t channel, sAFEarlyOutParams* params);
  int OneShot(size_t channel, bool immediate);
  int PeakPredictEnable(size_t channel, bool enable, bool immediate);
  int ManualPositionSet(size_t channel, uint32_t position, uint16_t mode, bool immediate);
  int FocusNowHintFWParamsSet(size_t channel, const sAFFocusNowHintFWParams* params,
                              bool immediate);
  int FocusNowHintFWParamsGet(size_t channel, sAFFocusNowHintFWParams* params);
  int NewCBAFStatsParamsSet(size_t channel, const sAFNewCBAFStatsParams* params, bool immediate);
  int NewCBAFStatsParamsGet(size_t channel, sAFNewCBAFStatsParams* params);
  int NewCBAFSearchParamsSet(size_t channel, const sAFNewCBAFSearchParams* params, bool immediate);
  int NewCBAFSearchParamsGet(size_t channel, sAFNewCBAFSearchParams* params);
  int QuadraneParamsSet(size_t channel, const sAFQuadraneParams* params, bool immediate);
  int QuadraneParamsGet(size_t channel, sAFQuadraneParams* params);
  int FocusRangeRestrictionModeSet(size_t channel, const sAFFocusRangeRestrictionModeParams* params,
                                   bool immediate);
  int FocusRangeRestrictionModeGet(size_t channel, sAFFocusRangeRestrictionModeParams* params);
  int FocusNowHintPreFlashFWGet(size_t channel, sAFFocusNowHintPreFlashFWParams* params);
  int AllocateAFHistoryBuffers(size_t channel, uint32_t count, bool immediate);

  size_t ParkedCmdCountGet() const { return pendingCmdQueue.CountGet(); }

 protected:
  void Stopped() override;
  /// A frame trigger runs every parked command, in arrival order; other data is ignored.
  void DataProcessor(size_t input, std::span<std::byte> payload) override;

  /// Takes a buffer from the first channel's pool (or keeps the one held): 1 with a buffer whose
  /// payload is the focus result, 0 without.
  int RequestOutputBuffer();
  void ReleaseOutputBuffer();

  /// Parks a command body until the next trigger. 0, or -1 with a log line naming the command when
  /// no entry is free (the command is lost, its sender already released).
  int ParkCmd(uint32_t code, size_t length, size_t waitLength, const void* body);
  /// Runs the handler of `code` on the filter's task with the command body.
  virtual void CmdRun(uint32_t code, size_t length, void* body) = 0;

  /// Posts `payload` as code `code` and waits until the task took it; copies the body back.
  template <typename Payload>
  int Post(uint32_t code, size_t channel, bool immediate, Payload& payload,
           const vrn::CmdWait& wait = os::kForever) {
    sAFCmd<Payload> body{.head = {.channel = channel, .immediate = uint8_t(immediate ? 1 : 0)},
                         .payload = payload};
    const int result = PostBody(code, &body, sizeof(body), wait);
    if (result == 0) payload = body.payload;
    return result;
  }
  int PostNone(uint32_t code, size_t channel, bool immediate);
  int PostBody(uint32_t code, void* body, size_t size, const vrn::CmdWait& wait);

  CPool cmdEntryPool;
  CMsgQueue readyCmdQueue;
  CMsgQueue pendingCmdQueue;
  std::byte* outputPayload = nullptr;
  CBuffer* outputBuffer = nullptr;
  vrnMsg outputMsg{};

 private:
  static void RunParked(void* owner, int code, size_t length, const void* body);
  /// A one-byte record in, or out of, an immediate getter.
  template <typename Record>
  int GetRecord(uint32_t code, size_t channel, Record* record);
};
