#include "cendro2/pipe/CRateControl.h"

#include "vrn/core/CLogger.h"
#include "vrn/core/message.h"

namespace cendro {
namespace {

constexpr uint32_t kHevcCodec = 1;

int TaskId() { return static_cast<int>(os::CurrentTask()); }

Trace TraceOf(bool verbose) { return verbose ? Trace(&CLogger::VPrint, &TaskId) : Trace(); }

}  // namespace

sCRCInitParams ParamsOf(const sCRCInitRecord& record) {
  return {
      .hevc = record.codec == kHevcCodec,
      .width = record.width,
      .height = record.height,
      .rcMode = static_cast<RateMode>(record.rcMode),
      .bitrate = record.bitrate,
      .frameRate = record.frameRate,
      .targetFrameRate = record.targetFrameRate,
      .idrPeriod = record.idrPeriod,
      .qpOffset = record.qpOffset,
      .minQP = record.minQP,
      .maxQP = record.maxQP,
      .minQPMode = record.minQPMode,
      .maxQPMode = record.maxQPMode,
      .singleFrameBuffer = record.singleFrameBuffer != 0,
      .bUseFrameDrop = record.bUseFrameDrop != 0,
      .bUseCAVLCBits = record.bUseCAVLCBits != 0,
      .cavlcBitsScaleEnable = record.cavlcBitsScaleEnable != 0,
      .bAllowFrameReordering = record.bAllowFrameReordering != 0,
      .hierarchyFlag = record.hierarchyFlag != 0,
      .numBFrames = record.numBFrames,
      .refCountP = record.refCountP,
      .refCountB = record.refCountB,
      .refCountL1 = record.refCountL1,
      .refBFrames = record.refBFrames,
      .qpInitI = record.qpInitI,
      .qpInitP = record.qpInitP,
      .qpInitB = record.qpInitB,
      .picTemporalIdConfig = record.picTemporalIdConfig,
      .picVirtualTIdConfig = record.picVirtualTIdConfig,
      .cqp = record.cqp,
      .lookaheadDepth = record.lookaheadDepth,
      .enableStaticAreasLowQP = record.enableStaticAreasLowQP != 0,
      .lookAheadPassRcIndex = static_cast<uint8_t>(record.lookAheadPassRcIndex),
      .dataRateLimitEnable = record.dataRateLimitEnable != 0,
      .dataRateLimits = {{.seconds = record.drlDuration1, .bits = record.drlLimit1},
                         {.seconds = record.drlDuration2, .bits = record.drlLimit2}},
  };
}

CRateControl::CRateControl(const char* name, CObject* parent, int priority, size_t stack_size,
                           bool verbose)
    : CCENDROFilterBase(name, parent, priority, verbose, 0, 0), RateController(TraceOf(verbose)) {
  Spawn(stack_size);
}

CRateControl::~CRateControl() { EndTask(); }

int CRateControl::CmdProcessor(int kind, size_t /*length*/, size_t /*reply_capacity*/,
                               void* arguments) {
  // Every record fits the command's argument area, which is always there in full.
  switch (kind) {
    case kInit:
      ProcessInit(ParamsOf(vrn::RecordAt<rate_command::Init>(arguments).parameters));
      break;
    case kQpDecision:
      RunQpDecision(vrn::RecordAt<rate_command::QpDecision>(arguments));
      break;
    case kAccumulation:
      RunAccumulation(vrn::RecordAt<rate_command::Accumulation>(arguments));
      break;
    case kBitUpdate:
      RunBitUpdate(vrn::RecordAt<rate_command::BitUpdate>(arguments));
      break;
    default:
      CLogger::Log("invalid rate control command\n");
  }
  return 0;
}

void CRateControl::RunQpDecision(rate_command::QpDecision& record) {
  record.qp = ProcessRateControl({.slice_type = static_cast<SliceType>(record.sliceType),
                                  .encode_order = record.encodeOrder,
                                  .display_order = record.displayOrder,
                                  .notBSlice = record.notBSlice,
                                  .forceIntraQP = record.forceIntraQP != 0,
                                  .rampBitrate = record.rampBitrate != 0,
                                  .changeAtIntraOnly = record.changeAtIntraOnly != 0,
                                  .qpHoldHint = record.qpHoldHint != 0,
                                  .holdOnChange = record.holdOnChange != 0,
                                  .total_dSSD = record.total_dSSD});
}

void CRateControl::RunAccumulation(const rate_command::Accumulation& record) {
  ProcessAccumulate({.slice_type = static_cast<SliceType>(record.sliceType),
                     .encode_order = record.encodeOrder,
                     .display_order = record.displayOrder,
                     .statistics = record.statistics,
                     .static_area = record.staticArea != 0});
}

void CRateControl::RunBitUpdate(const rate_command::BitUpdate& record) {
  ProcessUpdateBits(record.frameNumber, record.statistics, static_cast<Engine>(record.engine),
                    record.ctxIndex);
}

}  // namespace cendro
