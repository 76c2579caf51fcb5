/*
 * Runs a stream's rate control by handing each call to one of two pass contexts, which work from
 * the same settings and look-ahead window. The traced entry points forward to Process methods.
 * These, like the timing calls, turn the caller's frame numbers into indices from
 * frameNumberBase_, so a pass counts from the last reset. Some calls name their pass; the others
 * go to the one in rcIndex_.
 */
#include "cendro2/ratecontrol/RateController.h"

#include <utility>

namespace cendro {

void RateController::Init(const sCRCInitParams& parameters) {
  trace_("+ CRateControl::Init: thread id:%d\n", trace_.task_id());
  parameters_ = parameters;
  initialised_ = true;
  ProcessInit(parameters_);
  // ProcessInit leaves the run of B frames alone, so Init and Reset each clear it. A stale anchor
  // type would give the new stream's first B frames the wrong list entries.
  run_ = {};
  frameNumberBase_ = 0;
  trace_("- CRateControl::Init\n");
}

void RateController::ProcessInit(const sCRCInitParams& parameters) {
  trace_("+ CRateControl::ProcessInit\n");
  stream_ = StreamSettings(parameters);
  // Comes before the window test below, which reads rcIndex_. The passes start after stream_ is
  // assigned, because their bitrate and first QP come from it.
  SelectPass(parameters.lookAheadPassRcIndex);
  for (sCRCContext& pass : ctx_) pass.Start();
  // With look-ahead, the window is started here only if the look-ahead pass is selected; otherwise
  // it keeps its contents.
  if (stream_.single_pass() || rcIndex_ != 0) window_.Start(stream_);
  trace_("- CRateControl::ProcessInit\n");
}

void RateController::Reset(const RCFrameInfo& frame) {
  if (!initialised_) return;
  // The base must move before updatePTS, which then sees index 0 and sets the time origin. After a
  // reset at frame 500, frame 503 has index 3.
  frameNumberBase_ = frame.frameNumber;
  ProcessInit(parameters_);
  run_ = {};
  updatePTS(frame);
}

void RateController::updatePTS(const RCFrameInfo& frame) {
  // Unsigned subtraction survives a wrap of the frame number: base 0xFFFFFFFE and frame 1 give
  // index 3.
  const uint32_t index = frame.frameNumber - frameNumberBase_;
  const uint64_t stamp = Pass(frame.ctxIndex).clock().Stamp(index, frame);
  if (index == 0) Current().clock().SetOrigin(stamp);
}

void RateController::calcFPSinstantaneous(const RCFrameInfo& frame, uint32_t frame_number,
                                          uint32_t pass_index) {
  // A restart of timing hands the clock index 0, as for the first frame after a reset, but leaves
  // the base that the other calls use.
  const uint32_t index = frame.restartTiming ? 0 : frame_number - frameNumberBase_;
  Pass(pass_index).clock().MeasureRate(index, frame.timeScale);
}

RateController::FpsAndDuration RateController::getFpsAndDuration() const {
  return {.fps = pass().clock().fps(), .duration = pass().clock().frameInterval()};
}

Marking RateController::getIsThisFrameMarkedAsNonReference(const RCFrameInfo& frame) {
  return Current().planner().Mark(stream_, pass().clock(), frame);
}

uint32_t RateController::getFrameIndexReferenceFrameL0(const RCFrameInfo& frame,
                                                       unsigned position) {
  // Position 0 comes from the run that both passes share, and may change it. Ask it before list 1,
  // whose indices depend on whether this frame has just become the last reference.
  if (position == 0) return run_.Forward(stream_, frame);
  return Current().planner().FurtherForward(stream_, frame.frameType, position);
}

uint32_t RateController::getFrameIndexReferenceFrameL1(const RCFrameInfo& frame,
                                                       unsigned position) {
  if (frame.frameType != FrameType::kB) return kNoReference;
  if (position > 0 && !Current().planner().HasFurtherBackward(stream_, position))
    return kNoReference;
  return run_.Backward(stream_, position);
}

void RateController::setRateControlFrameInfo(const RCFrameInfo& frame,
                                             std::span<const DataRateLimit, kDataRateLimits> limits,
                                             uint32_t pass_index) {
  trace_("+ CRateControl::setRateControlFrameInfo: thread id:%d\n", trace_.task_id());
  Pass(pass_index).SetFrame(frame, limits);
  trace_("- CRateControl::setRateControlFrameInfo\n");
}

void RateController::updateTempID(uint16_t temporal_id, uint16_t virtual_id) {
  Current().modulation().SetLayer(temporal_id, virtual_id);
}

uint32_t RateController::RateControl(const QpRequest& request) {
  trace_("+ CRateControl::RateControl: thread id:%d\n", trace_.task_id());
  const uint32_t qp = ProcessRateControl(request);
  trace_("got the qp:%08x\n", qp);
  trace_("- CRateControl::RateControl\n");
  return qp;
}

// Works on its own copy of the request, since both orders are rebased here: with base 500, encode
// order 503 and display order 505 become 3 and 5. A caller must not take the base off first.
uint32_t RateController::ProcessRateControl(QpRequest request) {
  trace_(
      "+ CRateControl::ProcessRateControl rcIndex %d isSinglePass %d slice_type %d eo %d do %d "
      "mode %d\n",
      rcIndex_, stream_.single_pass(), std::to_underlying(request.slice_type), request.encode_order,
      request.display_order, std::to_underlying(stream_.rcMode));
  request.encode_order -= frameNumberBase_;
  request.display_order -= frameNumberBase_;
  return Current().ChooseQp(request);
}

void RateController::UpdateBits(uint32_t frame_number, const sCRCStatPerFrame& statistics,
                                Engine engine, uint32_t pass_index) {
  trace_("+ CRateControl::UpdateBits: thread id:%d\n", trace_.task_id());
  ProcessUpdateBits(frame_number, statistics, engine, pass_index);
  trace_("- CRateControl::UpdateBits\n");
}

void RateController::ProcessUpdateBits(uint32_t frame_number, const sCRCStatPerFrame& statistics,
                                       Engine engine, uint32_t pass_index) {
  trace_("+ CRateControl::ProcessUpdateBits: thread id:%d\n", trace_.task_id());
  const uint32_t index = frame_number - frameNumberBase_;
  if (engine == Engine::kTranscoder) {
    Pass(pass_index).RecordBits(index, engine, statistics.bitsFromTranscode);
    if (pass_index == 1)
      trace_("ProcessUpdateBits idx %d bitsFromTranscode %d\n", index,
             statistics.bitsFromTranscode);
  } else if (engine == Engine::kEntropyCoder) {
    Pass(pass_index).RecordBits(index, engine, statistics.bitsFromCAVLC);
    if (pass_index == 1)
      trace_("ProcessUpdateBits idx %d bitsFromCAVLC %d\n", index, statistics.bitsFromCAVLC);
  } else {
    trace_("Wrong engine type = %d!!! \n", std::to_underlying(engine));
  }
  trace_("- CRateControl::ProcessUpdateBits\n");
}

void RateController::Accumulate(const FrameResult& frame) {
  trace_("+ CRateControl::Accumulate: thread id:%d\n", trace_.task_id());
  ProcessAccumulate(frame);
  trace_("- CRateControl::Accumulate\n");
}

void RateController::ProcessAccumulate(FrameResult frame) {
  trace_("+ CRateControl::ProcessAccumulate: rcIndex %d isSinglePass %d\n", rcIndex_,
         stream_.single_pass());
  // Without rate control nothing is booked, and the closing trace line is skipped too.
  if (!stream_.controlled()) return;
  frame.encode_order -= frameNumberBase_;
  frame.display_order -= frameNumberBase_;
  Current().Book(frame);
  trace_("- CRateControl::ProcessAccumulate\n");
}

}  // namespace cendro
