// The white-balance command interface: each operation packs its arguments and posts its command;
// OutputData posts the filter's output record.
#include "q6isp/filters/Algorithm/3A/CAWBBase.h"

#include <algorithm>

#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CPipe.h"

using namespace awb_args;

// Turns white-balance calls on a channel into commands: an operation packs its arguments into a
// local block and hands it, with a command code, to PostArgs, or to PostNone when there is nothing
// to carry. Getters use the same block for the reply and read it once the status is 0. OutputData
// takes another path: it posts a filled buffer, chosen beforehand through OutputBufferSet,
// straight to one of the channel's output pipes.
CAWBBase::CAWBBase(const char* name, CObject* parent, int priority, size_t channels)
    : CAMFBase(name, parent, priority, channels, kInputPorts, kOutputPorts, kPools),
      channelCount(channels) {}

CAWBBase::~CAWBBase() = default;

int CAWBBase::Info() const { return CMultiFilter::Info(); }

int CAWBBase::HRUpdateSuspend(size_t channel, bool now) {
  return PostNone(kAWBHRUpdateSuspend, channel, now);
}

int CAWBBase::HRUpdateResume(size_t channel, bool now) {
  return PostNone(kAWBHRUpdateResume, channel, now);
}

int CAWBBase::HRParamSet(size_t channel, const void* params, bool now) {
  // Only the pointer travels, not the data behind it, so the parameters must stay valid until the
  // command has been carried out.
  Pointer args{params};
  return PostArgs(kAWBHRParamSet, channel, now, args);
}

int CAWBBase::BracketingParamsSet(size_t channel, const sAWBBracketingParams* params, bool now) {
  // Null does not fail the call: a value-initialised block is sent in its place. The other setters
  // that take a structure treat null the same way.
  sAWBBracketingParams args = params != nullptr ? *params : sAWBBracketingParams{};
  return PostArgs(kAWBBracketingParamsSet, channel, now, args);
}

int CAWBBase::Manual2ndGainSet(size_t channel, const sCAWBManual2ndGain* gain, bool now) {
  sCAWBManual2ndGain args = gain != nullptr ? *gain : sCAWBManual2ndGain{};
  return PostArgs(kAWBManual2ndGainSet, channel, now, args);
}

int CAWBBase::Current2ndGainGet(size_t channel, uint32_t* red, uint32_t* green, uint32_t* blue) {
  U32x3 args{};
  // The apply-now flag is fixed to true because the reply is read from args as soon as the call
  // returns.
  const int status = PostArgs(kAWBCurrent2ndGainGet, channel, true, args);
  // A failed command leaves the caller's variables as they were, and each pointer may be null on
  // its own.
  if (status == 0) {
    if (red != nullptr) *red = args.values[0];
    if (green != nullptr) *green = args.values[1];
    if (blue != nullptr) *blue = args.values[2];
  }
  return status;
}

int CAWBBase::ChannelStart(size_t channel) { return CMultiFilter::ChannelStart(channel); }

int CAWBBase::ChannelStop(size_t channel, os::Timeout timeout) {
  return CMultiFilter::ChannelStop(channel, timeout);
}

int CAWBBase::ManualCCTSet(size_t channel, const sCAWBManualCCT* cct, bool now) {
  sCAWBManualCCT args = cct != nullptr ? *cct : sCAWBManualCCT{};
  return PostArgs(kAWBManualCCTSet, channel, now, args);
}

int CAWBBase::CurrentCCTGet(size_t channel, uint32_t* cct) {
  U32 args{0};
  const int status = PostArgs(kAWBCurrentCCTGet, channel, true, args);
  if (status == 0 && cct != nullptr) *cct = args.value;
  return status;
}

int CAWBBase::ManualCCTRangeGet(size_t channel, uint32_t* low, uint32_t* high) {
  U32x2 args{};
  const int status = PostArgs(kAWBManualCCTRangeGet, channel, true, args);
  if (status == 0) {
    if (low != nullptr) *low = args.first;
    if (high != nullptr) *high = args.second;
  }
  return status;
}

int CAWBBase::ManualWBGainSet(size_t channel, const sCAWBManualWBGain* gain, bool now) {
  sCAWBManualWBGain args = gain != nullptr ? *gain : sCAWBManualWBGain{};
  return PostArgs(kAWBManualWBGainSet, channel, now, args);
}

int CAWBBase::ManualColorCalGainSet(size_t channel, const sCAWBManualColorCalGain* gain, bool now) {
  sCAWBManualColorCalGain args = gain != nullptr ? *gain : sCAWBManualColorCalGain{};
  return PostArgs(kAWBManualColorCalGainSet, channel, now, args);
}

int CAWBBase::PreflashRunCntSet(size_t channel, uint8_t preflash1, uint8_t preflash2, bool now) {
  U8x2 args{.first = preflash1, .second = preflash2};
  return PostArgs(kAWBPreflashRunCntSet, channel, now, args);
}

int CAWBBase::GainsUnderFlashSet(size_t channel, const sBTRGB16* gains, bool now) {
  U16x3 args{};
  // With null gains the block keeps its zeros, and three zero gains are sent.
  if (gains != nullptr) args = {{gains->red, gains->green, gains->blue}};
  return PostArgs(kAWBGainsUnderFlashSet, channel, now, args);
}

int CAWBBase::MultiCamSessionSet(size_t channel, size_t count, const uint8_t* sessions) {
  Sessions args{};
  // The fill comes before the copy so that entries past `count` keep 0xFF: a count of 2 with 0 and
  // 3 sends 0, 3 and four times 0xFF.
  std::fill(std::begin(args.session), std::end(args.session), 0xFF);
  // The cap protects the six-entry block; with a count of 9 the last three sessions are ignored.
  if (sessions != nullptr) std::copy_n(sessions, std::min<size_t>(count, 6), args.session);
  return PostArgs(kAWBMultiCamSessionSet, channel, true, args);
}

int CAWBBase::OutputData(size_t channel, eCAWBOutput output) {
  CPipe* pipe = OutputGet(channel, output, 0);
  // This check comes before the message is built, so a missing pipe or buffer uses up no sequence
  // number.
  if (pipe == nullptr || outputBuffer == nullptr) return kFailed;
  // The pipe takes the consumer's reference.
  CBuffer* const buffers[] = {outputBuffer};
  return pipe->Post(vrnMsg::Buffers(NextMessageSequence(), buffers), os::kNoWait) == 0 ? 0
                                                                                       : kFailed;
}
