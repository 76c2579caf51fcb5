// The Q8 flow's smaller configuration commands and its per-channel description.
#include <algorithm>

#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr size_t kCtfSlot = 11;
constexpr uint32_t kBesStreamBits = 0x7E0;  ///< Back-end scaler enable bits 5 to 10.

bool IsTwoPlane(uint32_t format) { return format >= 0x12 && format <= 0x15; }
uint16_t HalfUp(uint32_t value) { return static_cast<uint16_t>((value + 1) / 2); }

/// The VIO exponent of a down-scale ratio.
uint8_t VioExponentOf(uint32_t ratio) {
  switch (ratio) {
    case 1:
    case 2:
      return 0;
    case 4:
      return 1;
    case 8:
      return 2;
    default:
      return 3;
  }
}
}  // namespace

void CVideoFlowQ8::CmdEnableDma(const sFlowEnableDmaCommand& command) {
  if (command.block >= flow_block::kCount) return;
  uint32_t& word = Q8(command.channel).dmaEnInfo[command.block];
  const uint32_t bit = 1u << (command.bit % 32);
  word = command.enable != 0 ? word | bit : word & ~bit;
}

void CVideoFlowQ8::CmdStatsBufferConfig(const sFlowStatsBufferCommand& command) {
  sChannelInfoQ8& channel = Q8(command.channel);
  sFlowBaseStatsBufferInfo& holder = *channel.statsHolders[command.index == 0 ? 0 : 1];
  if (command.info.configuration != nullptr) command.info.configuration->Retain();
  if (holder.configuration != nullptr) holder.configuration->Release();
  holder = command.info;
}

void CVideoFlowQ8::CmdConfigOutStrm(const sFlowOutStreamCommand& command) {
  sChannelInfoQ8& channel = Q8(command.channel);
  if (command.group >= kFlowOutGroups) return;
  const uint32_t count = std::min<uint32_t>(command.count, sFlowOutStreamCommand::kRecords);
  if (command.group == kFlowOutBesProc) {
    uint32_t& bes = channel.dmaEnInfo[flow_block::kBes];
    bes &= ~kBesStreamBits;
    channel.outStrmCount = static_cast<uint8_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
      const sFlowBaseOutStrmConfig& stream = command.streams[i];
      const uint32_t s = static_cast<uint32_t>(sFlowBaseOutStrmConfig::kScaler.in(stream.flags));
      bes |= 1u << (5 + 2 * s);
      if (IsTwoPlane(stream.dmaFormat)) bes |= 1u << (6 + 2 * s);
    }
  }
  // A third back-end scaler stream has a record of its own beside the group's two.
  std::copy_n(command.streams, std::min<uint32_t>(count, 2), channel.groups[command.group].begin());
  if (command.group == kFlowOutBesProc && count == 3) {
    channel.thirdScalerStream = command.streams[2];
  }
}

void CVideoFlowQ8::CmdConfigOutStreamSelect(const sFlowOutStreamSelectCommand& command) {
  sChannelInfoQ8& channel = Q8(command.channel);
  if (command.passIndex >= kFlowPasses || command.group >= kFlowOutGroups) return;
  uint8_t& selected = channel.outSel[command.passIndex];
  const auto bit = static_cast<uint8_t>(1u << command.group);
  selected = command.enable != 0 ? selected | bit : selected & ~bit;
  if (command.enable == 0 || command.group == kFlowOutRscl0Proc) return;
  const auto mark = [&](sFlowBaseOutStrmConfig& stream) {
    stream.flags = command.toSink != 0 ? stream.flags | sFlowBaseOutStrmConfig::kToSink
                                       : stream.flags & ~sFlowBaseOutStrmConfig::kToSink;
  };
  if (command.group == kFlowOutBesProc) {
    for (sFlowBaseOutStrmConfig& stream : channel.groups[kFlowOutBesProc]) mark(stream);
    mark(channel.thirdScalerStream);
  } else {
    mark(channel.groups[command.group][0]);
  }
}

void CVideoFlowQ8::CmdStartCTF(const sFlowStartCTFCommand& command) {
  sChannelInfoQ8& channel = Q8(command.channel);
  channel.ctfEnable[0] = command.enable0;
  channel.ctfEnable[1] = command.enable1;
  channel.ctfDmaFormat = command.dmaFormat;
  channel.ctfPackType = command.packType;
  channel.ctfSize = uint32_t{command.sizeLow} | uint32_t{command.sizeHigh} << 16;
  channel.ctfReset = 1;
  uint32_t& noi = channel.dmaEnInfo[flow_block::kNoi];
  if (command.enable0 != 0) noi |= 0xA;
  if (command.enable1 != 0) noi |= 0x14;
  for (CBuffer*& history : channel.ctfHistory) {
    if (history == nullptr) history = TakeBuffer(command.channel, kCtfSlot);
  }
}

void CVideoFlowQ8::CmdStopCTF(size_t ch, bool release) {
  sChannelInfoQ8& channel = Q8(ch);
  if (release) {
    for (CBuffer*& history : channel.ctfHistory) {
      if (history != nullptr) history->Release();
      history = nullptr;
    }
  }
  channel.ctfEnable[0] = channel.ctfEnable[1] = 0;
  channel.dmaEnInfo[flow_block::kNoi] &= ~0x1Eu;
}

void CVideoFlowQ8::CmdEnableOptionalPipeDst(size_t ch, uint32_t mask) {
  sChannelInfoQ8& channel = Q8(ch);
  channel.dstEn = DstEnWithScalerRule(channel, mask);
}

void CVideoFlowQ8::CmdSetVIODownScaleFactor(size_t ch, uint16_t factor) {
  sChannelInfoQ8& channel = Q8(ch);
  channel.vioFactor = factor;
  const uint32_t ratio = factor >> 10;
  channel.vioExponent = VioExponentOf(ratio);
  if (sFlowBasePyramidConfig::kEnable.in(channel.pyramid.enable) == 0) return;
  uint32_t width =
      static_cast<uint32_t>(sFlowBasePyramidConfig::kWidth.in(channel.pyramid.inputSize));
  uint32_t height =
      static_cast<uint32_t>(sFlowBasePyramidConfig::kHeight.in(channel.pyramid.inputSize));
  if (ratio != 1) {
    for (uint32_t i = 0; i <= channel.vioExponent; ++i) {
      width = HalfUp(width);
      height = HalfUp(height);
    }
  }
  channel.pyramidWidth = static_cast<uint16_t>(width);
  channel.pyramidHeight = static_cast<uint16_t>(height);
}

void CVideoFlowQ8::CmdSetPyramidConfig(size_t ch, const sFlowBasePyramidConfig& config) {
  sChannelInfoQ8& channel = Q8(ch);
  channel.pyramid = config;
  uint32_t width = static_cast<uint32_t>(sFlowBasePyramidConfig::kWidth.in(config.inputSize));
  uint32_t height = static_cast<uint32_t>(sFlowBasePyramidConfig::kHeight.in(config.inputSize));
  for (uint32_t i = 0; i <= channel.vioExponent; ++i) {
    width = HalfUp(width);
    height = HalfUp(height);
  }
  channel.pyramidWidth = static_cast<uint16_t>(width);
  channel.pyramidHeight = static_cast<uint16_t>(height);
}

void CVideoFlowQ8::CmdSetMsMBNRConfig(size_t ch, const sMsMbnrM$ConfigInfo& config) {
  Q8(ch).mbnr = config;
}

void CVideoFlowQ8::CmdSetFrameCompanionM$Config(const sFlowFrameCompanionCommand& command) {
  if (command.group < kFlowFrameCompanionGroups) {
    Q8(command.channel).frameCompanion[command.group] = command.packed;
  }
}

void CVideoFlowQ8::CmdSetStripConfig(const sFlowStripCommand& command) {
  Q8(command.channel).strip = command.info;
}

void CVideoFlowQ8::InfoChannel(size_t ch) const {
  const sChannelInfoQ8* c = ChannelQ8Get(ch);
  if (c == nullptr || c->inFrameQ == nullptr) return;
  const auto d = [c](base::Bit bit) { return bit.in(c->dstEn) ? 1 : 0; };
  using namespace flow_destination;
  CLogger::Print(
      "flow=%d,ch=%d,inFrameQSize=%d,ispJobQSize=%d,pplInfoQSize=%d(2nd:%d), dmaMgrQSize=%d\n",
      static_cast<int>(FlowIdGet()), static_cast<int>(ch),
      static_cast<int>(c->inFrameQ->CountGet()), static_cast<int>(c->ispJobQ->CountGet()),
      static_cast<int>(c->pplInfoQ->CountGet()), static_cast<int>(c->pplInfoQ2->CountGet()),
      static_cast<int>(c->dmaMgrQ->CountGet()));
  CLogger::Print("seqNum=%d, jobDoneCnt=%d, jobPendingCnt=%d, frameDropped=%d, oppMissed=%d\n",
                 static_cast<int>(c->seqNum), static_cast<int>(c->jobDoneCnt),
                 static_cast<int>(c->jobPendingCnt), static_cast<int>(c->frameDropped),
                 static_cast<int>(c->oppMissed));
  for (size_t i = 0; i < c->pplInfoQ->CountGet(); ++i) {
    const auto* job = static_cast<const sIspPipelineInfoQ8*>(c->pplInfoQ->PeekByIndex(i));
    CLogger::Print(
        "pendingJob[%d]:seqNum=%d,mp=%d,ms=%d,jobId=%#x,passId=%d,stepId=%d,jobDone=%d,%d\n",
        static_cast<int>(i), static_cast<int>(job->seqNum), static_cast<int>(job->mpMode),
        static_cast<int>(job->msMode), job->jobId, job->passId, job->stepId, job->runsDone,
        job->runCount);
  }
  CLogger::Print(
      "pplMode=%d,stats0=%d,stats1=%d,BEIF=%d,outSel=(%#x,%#x),dstEn=%#x,mpMode=%d,maxP=%d,"
      "dataSrc=%d\n",
      static_cast<int>(c->pplMode), d(kStats0), d(kStats1), d(kBEIF), c->outSel[0], c->outSel[1],
      c->dstEn, static_cast<int>(c->mpMode), c->maxP[c->mpMode], static_cast<int>(c->dataSrc));
  CLogger::Print(
      "dst:rscl0=%d,bayer=%d,noi=%d,clrFE=%d,clrBE=%d,bes=%d,aux=%d, VISPIPE0=%d,VISSDET=%d\n",
      d(kRscl0), d(kBayer), d(kNoi), d(kColourFront), d(kColourBack), d(kBackEndScaler),
      d(kAuxScaler), d(kVisionPipe0), d(kVisionDetect));
  if (c->seqNum != 0) {
    CLogger::Print("inStrm:width=%d, height=%d, inX=%d, inY=%d, dmaFmt=%d, packType=%d\n",
                   c->input.width, c->input.height, c->input.x, c->input.y,
                   static_cast<int>(c->input.dmaFormat), static_cast<int>(c->input.packType));
  }
  for (size_t i = 0; i < std::min<size_t>(c->outStrmCount, 2); ++i) {
    const sFlowBaseOutStrmConfig& s = c->groups[kFlowOutBesProc][i];
    CLogger::Print(
        "BesProc outStrm[%d]:strmId=%d, scl=%d, width=%d,height=%d,x=%d,y=%d,dmaFmt=%d,pType=%d,"
        "2Sink=%d,cmp=%d,sel=%d\n",
        static_cast<int>(i), static_cast<int>(sFlowBaseOutStrmConfig::kStreamId.in(s.flags)),
        static_cast<int>(sFlowBaseOutStrmConfig::kScaler.in(s.flags)), s.width, s.height, s.cropX,
        s.cropY, static_cast<int>(s.dmaFormat), static_cast<int>(s.packType),
        (s.flags & sFlowBaseOutStrmConfig::kToSink) != 0,
        (s.flags & sFlowBaseOutStrmConfig::kCompressed) != 0, c->outSel[0] & 1);
  }
  const sFlowBaseOutStrmConfig& clr = c->groups[kFlowOutClrProc][0];
  CLogger::Print(
      "ClrProc outStrm[0]:interleaved=%d, width=%d,height=%d,x=%d,y=%d,dmaFmt=%d,pType=%d,2Sink=%d,"
      "cmp=%d,sel=%d\n",
      (clr.flags & sFlowBaseOutStrmConfig::kInterleaved) != 0, clr.width, clr.height, clr.cropX,
      clr.cropY, static_cast<int>(clr.dmaFormat), static_cast<int>(clr.packType),
      (clr.flags & sFlowBaseOutStrmConfig::kToSink) != 0,
      (clr.flags & sFlowBaseOutStrmConfig::kCompressed) != 0, (c->outSel[0] >> 2) & 1);
  const uint32_t inW =
      static_cast<uint32_t>(sFlowBasePyramidConfig::kWidth.in(c->pyramid.inputSize));
  const uint32_t inH =
      static_cast<uint32_t>(sFlowBasePyramidConfig::kHeight.in(c->pyramid.inputSize));
  CLogger::Print("Pyramid:En=%d,bChromaEn=%d,Levels=%d,inWidth=%d,inHeight=%d,PyrA:W=%d,H=%d\n",
                 static_cast<int>(sFlowBasePyramidConfig::kEnable.in(c->pyramid.enable)),
                 static_cast<int>(sFlowBasePyramidConfig::kChromaEnable.in(c->pyramid.enable)),
                 static_cast<int>(sFlowBasePyramidConfig::kLevels.in(c->pyramid.enable)),
                 static_cast<int>(inW), static_cast<int>(inH), HalfUp(inW), HalfUp(inH));
  const auto& e = c->dmaEnInfo;
  CLogger::Print("dmaEnInfo:RSCL=%#x,STAT=%#x,BAYER=%#x,NOI=%#x,CLR=%#x,RSM=%#x,bes=%#x,VIS=%#x\n",
                 e[flow_block::kRscl], e[flow_block::kStats], e[flow_block::kBayer],
                 e[flow_block::kNoi], e[flow_block::kClr], e[flow_block::kRsm], e[flow_block::kBes],
                 e[flow_block::kVision]);
  (void)CFSM::Log(c->fsm, CLogger::Print);
}
