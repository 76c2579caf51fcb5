// The white-balance filter's per-channel records. A channel state is zero-filled when the channel
// is created and is touched only on the filter's task; so is its output slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/awb_frame_inputs.h"
#include "q6isp/common/awb_records.h"
#include "q6isp/common/fd_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/wire/host_metadata_awb.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/message.h"

/// The buffers one input pin delivered for the frame being assembled.
struct sAWBPinBuffers {
  uint64_t count;
  CBuffer* buffers[vrn::kMaxBuffersPerMessage];
};

struct sAWBChannelState {
  CAWBVelmo* owner;
  uint64_t channel;
  q6isp::CAWBAFEQ8* engine;
  uint8_t hrUpdateSuspended;
  sAWBBracketingParams bracketing;  ///< words[0]: frames left.
  fsm::Machine* machine;
  sAWBPinBuffers pins[2];
  uint16_t expectedPins;
  uint16_t pin0Received;
  uint16_t pin1Received;
  uint16_t savedGains[4];
  uint8_t preflashCountdown;
  uint8_t preflash1RunCount;
  uint8_t preflash2RunCount;
  sBTRGB16 gainsUnderFlash;
  q6isp::sAWBMetaData lastOutput;
  q6isp::wire::sCIspMetaDataSharedAWB* savedHost;    ///< Owned copy.
  q6isp::wire::sCIspMetaDataSharedAWB* currentHost;  ///< In this frame's host record, or null.
  uint8_t suspendUponAEStable;
  uint32_t lastFrameCounter;
  uint8_t runFlag;
  q6isp::sCIspFDProcDescr faceDescr;
  q6isp::sCIspFDProcFaceDescr faces[10];
  uint8_t sessionId;  ///< 255: none.
  q6isp::SensorConfigAWBParams sensorConfig;
};

struct sAWBOutputSlot {
  uint8_t updateSuspended;
  q6isp::sAWBMetaData* record;  ///< The current buffer's payload.
  CBuffer* current;
  CBuffer* lastPosted;  ///< Retained.
};

/// The white-balance filter's machine: states and events.
namespace awb_fsm {
enum State : int {
  kIdle = 0,
  kNormal = 1,
  kPreflash1 = 2,
  kPreflash1Settled = 3,
  kPreflash2 = 4,
  kPreflash2Settled = 5,
  kMainFlash = 6,
  kBracketing = 7,
};
enum Event : int {
  kStart = 0,
  kStop = 1,
  kPreflash1Done = 2,
  kPreflash1Frame = 3,
  kPreflash2Done = 4,
  kPreflash2Frame = 5,
  kMainFlashFrame = 6,
  kNormalFrame = 7,
  kBracketingStart = 8,
  kBracketingDone = 9,
};
/// The machine table; its procedures take the channel state.
extern const sCFSMElem kDefinition[];
}  // namespace awb_fsm

/// What the filter's sources reach inside CAWBVelmo.
struct AWBFilterAccess {
  static sAWBChannelState* State(CAWBVelmo& filter, size_t channel) {
    return channel < CAWBVelmo::kMaxChannels ? filter.state[channel] : nullptr;
  }
  static sAWBOutputSlot* Slot(CAWBVelmo& filter, size_t channel) {
    return channel < CAWBVelmo::kMaxChannels ? filter.slot[channel] : nullptr;
  }
  static FrameNumberMark& LastFrameNumber(CAWBVelmo& filter) { return filter.lastFrameNumber; }
  static size_t ChannelCount(const CAWBVelmo& filter) { return filter.ChannelCountGet(); }
  static int DbgLevel(const CAWBVelmo& filter) { return filter.DbgLevelGet(); }
  static const char* Name(const CAWBVelmo& filter) { return filter.NameGet(); }
  static int Post(CAWBVelmo& filter, size_t channel, CBuffer* buffer, eCAWBOutput output) {
    filter.OutputBufferSet(buffer);
    return filter.OutputData(channel, output);
  }
  static bool OutputBound(const CAWBVelmo& filter, size_t channel) {
    return filter.OutputGet(channel, 0, 0) != nullptr;
  }
  static CBufferPool* Pool(const CAWBVelmo& filter, size_t channel) {
    return filter.BufferPoolGet(channel, 0, 0);
  }
  static bool PinBound(const CAWBVelmo& filter, size_t channel, size_t pin);
  static bool RequestOutputBuffer(CAWBVelmo& filter, size_t channel) {
    return filter.RequestOutputBuffer(channel);
  }
};

// The per-frame work and the machine's actions (CAWBVelmoFSM.cpp).
namespace awb_frame {
/// The normal per-frame run: statistics, frame gate, engine, results.
void Process(sAWBChannelState& state);
/// Slave matching of the channel's result into the blocks of the other cameras.
void ProcessMatchingSlaveCameraAWBParam(sAWBChannelState& state, q6isp::sAWBMetaData& record,
                                        q6isp::wire::sCIspMetaDataSharedAWB* host);
/// This frame's metadata, from pin 0's second buffer; null without it.
q6isp::sMetaData* Metadata(const sAWBChannelState& state);
/// This frame's host record, pin 0's third buffer; null without it.
q6isp::wire::sCIspMetaDataShared* HostRecord(const sAWBChannelState& state, size_t* size);
}  // namespace awb_frame
