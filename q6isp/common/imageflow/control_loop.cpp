// The part of a channel's graph that every generation shares: the 3A control loop around the
// capture filter (exposure, focus, white balance, shading, depth histogram, phase detection) with
// the tone-curve, local-tone-mapping and defect-pixel pools. The common set-up makes its pipes and
// pools, the binding wires them, and the common tear-down deletes what is still in the tables.
#include <array>

#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/tone_shading_handles.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/CDepthHistProc.h"
#include "q6isp/filters/DPC/CDPCVelmo.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace {

/// Slots and pins of kinds 0 to 10, which the common set-up allocates.
struct KindSize {
  uint8_t kind;
  uint8_t poolSlots;
  uint8_t pipePins;
};
constexpr KindSize kCommonKinds[] = {
    {FILTER_IC, 11, 14}, {FILTER_AE, 1, 1},      {FILTER_AF, 1, 2},        {FILTER_AWB, 2, 2},
    {FILTER_LSC, 1, 1},  {FILTER_CHRONEL, 3, 8}, {FILTER_TONECURVE, 1, 2}, {FILTER_DPC, 1, 1},
    {FILTER_LTM, 1, 1},  {FILTER_PDAF, 1, 2},    {FILTER_DEPTHHIST, 1, 1},
};

/// A pipe of the common set-up; depth 0 stands for the channel's depth D.
struct CommonPipe {
  uint8_t kind;
  uint8_t pin;
  const char* base;
  uint8_t depth;
};
constexpr uint8_t kDepthD = 0;
constexpr CommonPipe kCommonPipes[] = {
    {FILTER_CHRONEL, 1, "ChronelSink", 2},
    {FILTER_CHRONEL, 5, "ChronelPDE", 2},
    {FILTER_CHRONEL, 0, "ChronelOut", 16},
    {FILTER_IC, 0, "ICOut", kDepthD},
    {FILTER_IC, 4, "ICLSCOut", 1},
    {FILTER_IC, 10, "ICDHPOut", 1},
    {FILTER_IC, 6, "ICFESOut", 1},
    {FILTER_IC, 7, "ICPDAFFPCAFE", 2},
    {FILTER_AE, 0, "AE2IC", kDepthD},
    {FILTER_AF, 0, "AF2IC", kDepthD},
    {FILTER_AF, 1, "AF2LC", kDepthD},
    {FILTER_AWB, 0, "AWB2IC", kDepthD},
    {FILTER_AWB, 1, "AWB2Algo", kDepthD},
    {FILTER_LTM, 0, "ltmOut", kDepthD},
    {FILTER_DPC, 0, "dpcSettingsOut", kDepthD},
    {FILTER_TONECURVE, 0, "gammaOut", kDepthD},
    {FILTER_TONECURVE, 1, "hdrOut", kDepthD},
    {FILTER_LSC, 0, "LSCOut", 1},
    {FILTER_DEPTHHIST, 0, "DHPOut", 1},
};

// Buffer sizes of the common pools, bytes.
constexpr size_t kICMetaBuffers = 30, kICMetaBytes = 10'752;
constexpr size_t kLocalRawBuffers = 16;
constexpr size_t kAEFlashBytesWithSensor = 8'944, kAEFlashBytes = 8'008;
constexpr size_t kAWBMetaBytes = 912, kAFMetaBytes = 1'152;
constexpr size_t kLSCBuffers = 7, kLSCBytes = 157'120;
constexpr size_t kDHPBytes = 256;
constexpr size_t kToneCurveBytes = 4'644;
constexpr size_t kLTMBytes = 96'208;
constexpr size_t kPDAFMetaBytes = 30'320;
constexpr size_t kMetaAlignment = 8, kLineAlignment = 64;

/// A "DpcPool" buffer by chip identifier 5 to 12; any other identifier gets 0 bytes.
constexpr uint32_t kFirstDpcChip = 5;
constexpr std::array<size_t, 8> kDpcBytesByChip = {4'136, 0, 0, 0, 4'136, 4'136, 4'136, 4'136};

size_t DpcBufferBytes(uint32_t chip) {
  if (chip < kFirstDpcChip || chip - kFirstDpcChip >= kDpcBytesByChip.size()) return 0;
  return kDpcBytesByChip[chip - kFirstDpcChip];
}

/// The channel whose exposure pool holds the larger flash record whenever it has a sensor.
constexpr size_t kFrontColourChannel = 2;

CBufferPool* StaticPool(const char* name, CObject* owner, size_t count, size_t bytes,
                        size_t alignment) {
  const vrn::PlaneFormat plane{.size = bytes, .alignment = alignment};
  return new CBufferPoolStatic(name, owner, count, std::span(&plane, 1));
}

CObject* ObjectOf(CICBase* ic) { return ic->FilterObjectGet(); }
}  // namespace

int CImageFlow::ChannelSetupCommon(size_t ch, size_t depth, bool extraBuffer) {
  sImageFlowChDescr& channel = chDescr[ch];
  channel.depth = static_cast<uint32_t>(depth);
  channel.channelStarted = 0;
  channel.generalProcessActive = 0;
  channel.fdEnabled = 0;
  channel.spareFlag = 0;
  channel.aiCamBound = 0;
  channel.commonHRBuffer = 0;
  channel.fdPermitted = 1;

  for (const KindSize& size : kCommonKinds) {
    channel.pool[size.kind] = new CBufferPool* [size.poolSlots] {};
    channel.pipe[size.kind] = new CPipe* [size.pipePins] {};
  }
  CreateCommonPipes(ch, depth);
  CreateCommonPools(ch, depth, extraBuffer);

  channel.pipe[FILTER_PDAF][0] =
      new CPipe(ChannelName("ICPDAFToCAF", ch), this, static_cast<int>(depth));
  channel.pipe[FILTER_PDAF][1] = nullptr;
  return hPDAF->BindOutput(ch, 0, 1, nullptr);
}

void CImageFlow::CreateCommonPipes(size_t ch, size_t depth) {
  sImageFlowChDescr& channel = chDescr[ch];
  for (const CommonPipe& row : kCommonPipes) {
    const int capacity = row.depth == kDepthD ? static_cast<int>(depth) : row.depth;
    channel.pipe[row.kind][row.pin] = new CPipe(ChannelName(row.base, ch), this, capacity);
  }
}

void CImageFlow::CreateCommonPools(size_t ch, size_t depth, bool extraBuffer) {
  sImageFlowChDescr& channel = chDescr[ch];
  CObject* const ic = ObjectOf(channel.hIC);
  const vrn::PlaneFormat raw{.alignment = rawAlignment};
  channel.pool[FILTER_IC][1] = new CBufferPoolDiscrete(ic->NameAppend("LocalRaw"), this,
                                                       kLocalRawBuffers, std::span(&raw, 1));
  channel.pool[FILTER_IC][4] =
      StaticPool(ic->NameAppend("ICMeta"), this, kICMetaBuffers, kICMetaBytes, kLineAlignment);

  q6isp::sCICHwInfo info{};
  const bool hwInfo = channel.hIC->HwInfoGet(ch, &info, false) == 0;
  const bool flashRecord =
      hwInfo && info.sensorPresent != 0 &&
      (ch == kFrontColourChannel || static_cast<uint32_t>(info.sensorDriverWord) == 1);
  channel.pool[FILTER_AE][0] =
      StaticPool(channel.hAE->NameAppend(0, "AEFLASHDATA"), this, depth,
                 flashRecord ? kAEFlashBytesWithSensor : kAEFlashBytes, kMetaAlignment);
  if (channel.hAWB != nullptr) {
    channel.pool[FILTER_AWB][0] = StaticPool(channel.hAWB->NameAppend(0, "AWBMETADATA1"), this,
                                             depth + 4, kAWBMetaBytes, kMetaAlignment);
  }
  channel.pool[FILTER_AF][0] = StaticPool(channel.hAF->NameAppend(0, "AFMETADATA"), this, depth,
                                          kAFMetaBytes, kMetaAlignment);
  channel.pool[FILTER_LSC][0] = StaticPool(AsFilter(channel.hLSC)->NameAppend(0, "LSCPool"), this,
                                           kLSCBuffers, kLSCBytes, kMetaAlignment);
  channel.pool[FILTER_DEPTHHIST][0] = StaticPool("DHPPool", this, 1, kDHPBytes, kMetaAlignment);
  const int number = static_cast<int>(ch);
  channel.pool[FILTER_TONECURVE][0] =
      StaticPool(AsFilter(channel.hGammaCurve)->NameAppend(number, "ToneCurvePool"), this,
                 depth + (extraBuffer ? 1 : 0), kToneCurveBytes, kMetaAlignment);
  channel.pool[FILTER_LTM][0] = StaticPool(channel.hLTM->NameAppend(number, "ltmPool"), this,
                                           extraBuffer ? 13 : 12, kLTMBytes, kLineAlignment);
  channel.pool[FILTER_DPC][0] = StaticPool(channel.hDpc->NameAppend(number, "DpcPool"), this, depth,
                                           DpcBufferBytes(ChipIDGet()), kLineAlignment);
  channel.pool[FILTER_PDAF][0] =
      StaticPool(hPDAF->NameAppend(0, "PDAFMetadata"), this, depth, kPDAFMetaBytes, kMetaAlignment);
}

int CImageFlow::Bind3AControlLoop(size_t ch) {
  sImageFlowChDescr& channel = chDescr[ch];
  CICBase* const ic = channel.hIC;
  CPipe** const* const pipe = channel.pipe;
  CBufferPool** const* const pool = channel.pool;
  int result = 0;
  // Capture filter: the 3A results in, its pools, its outputs.
  result |= ic->BindInput(ch, 0, 0, pipe[FILTER_AE][0]);
  result |= ic->BindInput(ch, 0, 1, pipe[FILTER_AF][0]);
  result |= ic->BindInput(ch, 0, 2, pipe[FILTER_AWB][0]);
  result |= ic->BindInput(ch, 0, 4, pipe[FILTER_LSC][0]);
  result |= ic->BindInput(ch, 0, 11, pipe[FILTER_DEPTHHIST][0]);
  for (size_t slot = 0; slot <= 10; ++slot) {
    result |= ic->BindBufferPool(ch, 0, slot, pool[FILTER_IC][slot]);
  }
  for (size_t pin = 0; pin <= 13; ++pin) result |= ic->BindOutput(ch, 0, pin, pipe[FILTER_IC][pin]);
  // Shading.
  result |= AsFilter(channel.hLSC)->BindBufferPool(0, pool[FILTER_LSC][0]);
  result |= AsFilter(channel.hLSC)->BindOutput(0, pipe[FILTER_LSC][0]);
  result |= AsFilter(channel.hLSC)->BindInput(0, pipe[FILTER_IC][4]);
  // Depth histogram.
  if (channel.hDepthHist != nullptr) {
    result |= channel.hDepthHist->BindBufferPool(0, pool[FILTER_DEPTHHIST][0]);
    result |= channel.hDepthHist->BindOutput(0, pipe[FILTER_DEPTHHIST][0]);
    result |= channel.hDepthHist->BindInput(0, pipe[FILTER_IC][10]);
  }
  // Phase detection.
  result |= hPDAF->BindBufferPool(ch, 0, 0, pool[FILTER_PDAF][0]);
  result |= hPDAF->BindOutput(ch, 0, 0, pipe[FILTER_PDAF][0]);
  result |= hPDAF->BindOutput(ch, 0, 1, pipe[FILTER_PDAF][1]);
  result |= hPDAF->BindInput(ch, 0, 0, pipe[FILTER_IC][7]);
  // The 3A filters' pools, the focus filter's phase-detection input, their outputs.
  result |= channel.hAE->BindBufferPool(ch, 0, 0, pool[FILTER_AE][0]);
  result |= channel.hAF->BindBufferPool(ch, 0, 0, pool[FILTER_AF][0]);
  if (channel.hAWB != nullptr) {
    result |= channel.hAWB->BindBufferPool(ch, 0, 0, pool[FILTER_AWB][0]);
    result |= channel.hAWB->BindBufferPool(ch, 0, 1, pool[FILTER_AWB][1]);
  }
  result |= channel.hAF->BindInput(ch, 0, 2, pipe[FILTER_PDAF][0]);
  result |= channel.hAE->BindOutput(ch, 0, 0, pipe[FILTER_AE][0]);
  result |= channel.hAF->BindOutput(ch, 0, 0, pipe[FILTER_AF][0]);
  result |= channel.hAF->BindOutput(ch, 0, 1, pipe[FILTER_AF][1]);
  if (channel.hAWB != nullptr) {
    result |= channel.hAWB->BindOutput(ch, 0, 0, pipe[FILTER_AWB][0]);
    result |= channel.hAWB->BindOutput(ch, 0, 1, pipe[FILTER_AWB][1]);
  }
  return result;
}

int CImageFlow::Unbind3AControlLoop(size_t ch) {
  sImageFlowChDescr& channel = chDescr[ch];
  CICBase* const ic = channel.hIC;
  int result = 0;
  for (size_t pin = 0; pin <= 11; ++pin) result |= ic->BindInput(ch, 0, pin, nullptr);
  for (size_t slot = 0; slot <= 10; ++slot) result |= ic->BindBufferPool(ch, 0, slot, nullptr);
  for (size_t pin = 0; pin <= 13; ++pin) result |= ic->BindOutput(ch, 0, pin, nullptr);
  for (size_t pin = 0; pin <= 2; ++pin) result |= hPDAF->BindInput(ch, 0, pin, nullptr);
  result |= AsFilter(channel.hLSC)->BindInput(0, nullptr);
  result |= hPDAF->BindBufferPool(ch, 0, 0, nullptr);
  result |= AsFilter(channel.hLSC)->BindBufferPool(0, nullptr);
  result |= hPDAF->BindOutput(ch, 0, 0, nullptr);
  result |= hPDAF->BindOutput(ch, 0, 1, nullptr);
  result |= AsFilter(channel.hLSC)->BindOutput(0, nullptr);
  if (channel.hDepthHist != nullptr) {
    result |= channel.hDepthHist->BindBufferPool(0, nullptr);
    result |= channel.hDepthHist->BindInput(0, nullptr);
    result |= channel.hDepthHist->BindOutput(0, nullptr);
  }
  for (size_t pin = 0; pin <= 3; ++pin) result |= channel.hAE->BindInput(ch, 0, pin, nullptr);
  for (size_t pin = 0; pin <= 3; ++pin) result |= channel.hAF->BindInput(ch, 0, pin, nullptr);
  if (channel.hAWB != nullptr) {
    result |= channel.hAWB->BindInput(ch, 0, 0, nullptr);
    result |= channel.hAWB->BindInput(ch, 0, 1, nullptr);
  }
  result |= channel.hAE->BindBufferPool(ch, 0, 0, nullptr);
  result |= channel.hAF->BindBufferPool(ch, 0, 0, nullptr);
  if (channel.hAWB != nullptr) {
    result |= channel.hAWB->BindBufferPool(ch, 0, 0, nullptr);
    result |= channel.hAWB->BindBufferPool(ch, 0, 1, nullptr);
  }
  result |= channel.hAE->BindOutput(ch, 0, 0, nullptr);
  result |= channel.hAF->BindOutput(ch, 0, 0, nullptr);
  result |= channel.hAF->BindOutput(ch, 0, 1, nullptr);
  if (channel.hAWB != nullptr) {
    result |= channel.hAWB->BindOutput(ch, 0, 0, nullptr);
    result |= channel.hAWB->BindOutput(ch, 0, 1, nullptr);
  }
  return result;
}

namespace {
/// The common tear-down's kind order, and the pins whose pipes it deletes in their order.
struct TearDownKind {
  uint8_t kind;
  uint8_t pinCount;
  uint8_t pins[5];
};
constexpr TearDownKind kTearDownOrder[] = {
    {FILTER_DPC, 1, {0}},           {FILTER_LTM, 1, {0}},       {FILTER_TONECURVE, 2, {1, 0}},
    {FILTER_LSC, 1, {0}},           {FILTER_DEPTHHIST, 1, {0}}, {FILTER_AWB, 2, {0, 1}},
    {FILTER_AF, 2, {0, 1}},         {FILTER_AE, 1, {0}},        {FILTER_IC, 5, {6, 10, 4, 7, 0}},
    {FILTER_CHRONEL, 3, {0, 1, 5}}, {FILTER_PDAF, 1, {0}},
};

size_t PoolSlotsOf(uint8_t kind) {
  for (const KindSize& size : kCommonKinds) {
    if (size.kind == kind) return size.poolSlots;
  }
  return 0;
}
}  // namespace

int CImageFlow::ChannelTearDownCommon(size_t ch) {
  sImageFlowChDescr& channel = chDescr[ch];
  for (const TearDownKind& row : kTearDownOrder) {
    CBufferPool**& slots = channel.pool[row.kind];
    if (slots == nullptr) continue;
    for (size_t slot = 0; slot < PoolSlotsOf(row.kind); ++slot) {
      delete slots[slot];
      slots[slot] = nullptr;
    }
    delete[] slots;
    slots = nullptr;
  }
  for (const TearDownKind& row : kTearDownOrder) {
    CPipe**& pins = channel.pipe[row.kind];
    if (pins == nullptr) continue;
    for (size_t n = 0; n < row.pinCount; ++n) {
      delete pins[row.pins[n]];
      pins[row.pins[n]] = nullptr;
    }
    delete[] pins;
    pins = nullptr;
  }
  return 0;
}
