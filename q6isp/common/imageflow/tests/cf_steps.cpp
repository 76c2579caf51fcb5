// The "cf" steps: they play algorithm control and the engine's completions for the video flow on
// its own (cf_fixture.h), and answer what the flow did and sent.
#include <array>
#include <cstdint>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/common/imageflow/tests/cf_fixture.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CPipe.h"

namespace flow_test {

uint32_t CfFlow::JobWord(size_t ch, size_t i) const {
  const auto* job =
      static_cast<const sIspPipelineInfoQ8*>(ChannelQ8Get(ch)->pplInfoQ->PeekByIndex(i));
  return job != nullptr ? job->jobId : 0;
}

const CISPLogicalDMAQ8* CfFlow::JobDma(size_t ch, uint32_t id) const {
  const auto* job =
      static_cast<const sIspPipelineInfoQ8*>(ChannelQ8Get(ch)->pplInfoQ->PeekByIndex(0));
  if (job == nullptr || job->managers[0] == nullptr) return nullptr;
  return job->managers[0]->manager->ExistingDma(id);
}

uint32_t CfFlow::Levels(uint32_t category) const {
  switch (category) {
    case kCategoryCommand:
      return CommandDebugLevel();
    case kCategoryDma:
      return DmaDebugLevel();
    case kCategoryDrop:
      return DropDebugLevel();
    default:
      return static_cast<uint32_t>(DbgLevelGet());
  }
}

namespace {

constexpr uint64_t kNone = 0xFFFF'FFFF;
constexpr size_t kKept = 32;

/// What the steps posted, by frame number, to judge what comes back.
struct Posted {
  CBuffer* raw;
  CBuffer* host;
};
std::array<Posted, kKept> posted{};
/// The bus addresses of the last output-0 message's buffers.
std::array<uint64_t, 8> lastOutput{};

Fixture* F() { return Built(); }

uint64_t BusOf(const CBuffer* buffer) {
  if (buffer == nullptr) return 0;
  const auto bus = hal::Translate(buffer->PlaneGet(0).address);
  return bus ? bus->value() : 0;
}

/// (mode, dstEn, streams): SetupFlow of channel 0, one input of 64 × 8 16-bit samples and up to
/// two streams of its size, to the sink; the set-up's result, and the free DMA managers << 8.
uint64_t Setup(uint64_t mode, uint64_t dstEn, uint64_t streams) {
  if (F() == nullptr) return kNone;
  sFlowBaseSetupInfo info{};
  info.input = {.width = kWidth, .height = kHeight, .dmaFormat = kRawFormat, .packType = kRawPack};
  info.outStrmGroup = kFlowOutBesProc;
  info.pplMode = static_cast<uint32_t>(mode);
  info.passCount = 1;
  info.streamCount = static_cast<uint8_t>(streams);
  info.engineClient = F()->client;
  info.dstEn = static_cast<uint32_t>(dstEn);
  for (sFlowBaseOutStrmConfig& stream : info.streams) {
    stream = {.width = kWidth,
              .height = kHeight,
              .dmaFormat = kRawFormat,
              .packType = kRawPack,
              .flags = sFlowBaseOutStrmConfig::kToSink};
  }
  const int result = F()->flow->SetupFlow(info, 0);
  return static_cast<uint32_t>(result) | F()->flow->ChannelQ8Get(0)->dmaMgrQ->CountGet() << 8;
}

/// (slot): StartFlow of channel 0 with that request slot; the result.
uint64_t Start(uint64_t slot, uint64_t, uint64_t) {
  if (F() == nullptr) return kNone;
  sFlowBasePersistentTables tables{};
  const sFlowBaseStartInfo info{.requestSlot = static_cast<uint16_t>(slot), .buffers = &tables};
  return static_cast<uint32_t>(F()->flow->StartFlow(info, 0));
}

/// (number, kind, option): a frame [raw, metadata, host metadata] with its record on input 0.0;
/// 1 when posted.
uint64_t Frame(uint64_t number, uint64_t kind, uint64_t option) {
  Fixture* f = F();
  if (f == nullptr) return kNone;
  CBuffer* raw = f->raw->Get(os::kNoWait);
  CBuffer* meta = f->meta->Get(os::kNoWait);
  CBuffer* host = f->host->Get(os::kNoWait);
  if (raw == nullptr || meta == nullptr || host == nullptr) return 0;
  // A pattern of its own in each frame, so that a copy of it can be recognised.
  const std::span<std::byte> samples = raw->DataGet(0);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::byte>((i * 7 + number * 13) & 0xFF);
  }
  raw->PayloadSet(samples.size());
  auto& record = *reinterpret_cast<q6isp::sMetaData*>(meta->DataGet(0).data());
  std::memset(&record, 0, sizeof record);
  record.head.frameNumber = static_cast<uint32_t>(number);
  record.head.frameRate = 30 << 8;
  meta->PayloadSet(sizeof record);
  q6isp::wire::sFrameExtraInfo info{};
  info.frameNumber = static_cast<uint32_t>(number);
  info.width = kWidth;
  info.height = kHeight;
  info.frameKind = static_cast<uint8_t>(kind);
  info.option = static_cast<uint8_t>(option);
  posted[number % kKept] = {raw, host};
  CBuffer* const buffers[] = {raw, meta, host};
  const vrnMsg message = vrnMsg::Buffers(static_cast<size_t>(number), buffers, vrn::BytesOf(info));
  // The pipe holds its own reference for the flow: the poster's goes.
  const bool done = f->frames->Post(message, os::kNoWait) == 0;
  for (CBuffer* buffer : buffers) buffer->Release();
  return done ? 1 : 0;
}

/// The next output-0 message: the present slots' mask, bit 8 when slot 4 is the frame's raw, bit 9
/// when slot 1 its host metadata, bit 10 when slot 0 holds the raw's bytes, the frame number << 16,
/// the stream-0 width << 32 and height << 48; kNone when there is none.
uint64_t FrameOut(uint64_t, uint64_t, uint64_t) {
  if (F() == nullptr) return kNone;
  vrnMsg message;
  if (F()->frameOut->Pend(&message, os::kNoWait) != 0) return kNone;
  const std::span<CBuffer* const> buffers(message.buffers.references, message.buffers.count);
  uint32_t data[2] = {};
  std::memcpy(data, message.buffers.extra, sizeof data);
  const Posted& sent = posted[data[0] % kKept];
  uint64_t mask = 0;
  for (size_t i = 0; i < buffers.size() && i < lastOutput.size(); ++i) {
    lastOutput[i] = BusOf(buffers[i]);
    if (buffers[i] != nullptr) mask |= uint64_t{1} << i;
  }
  if (buffers.size() > 4 && buffers[4] == sent.raw) mask |= 1u << 8;
  if (buffers.size() > 1 && buffers[1] == sent.host) mask |= 1u << 9;
  if (buffers.size() > 4 && buffers[0] != nullptr && buffers[4] != nullptr) {
    const std::span<std::byte> copy = buffers[0]->DataGet(0);
    const std::span<std::byte> raw = buffers[4]->DataGet(0);
    const size_t bytes = size_t{kStride} * kHeight;
    if (copy.size() >= bytes && raw.size() >= bytes &&
        std::memcmp(copy.data(), raw.data(), bytes) == 0) {
      mask |= 1u << 10;
    }
  }
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  return mask | uint64_t{data[0] & 0xFFFF} << 16 | uint64_t{data[1]} << 32;
}

/// (slot): the bus address of slot `slot` of the last output-0 message.
uint64_t LastOutput(uint64_t slot, uint64_t, uint64_t) {
  return slot < lastOutput.size() ? lastOutput[slot] : kNone;
}

/// (number): the bus address of the raw frame posted as `number`.
uint64_t RawAddress(uint64_t number, uint64_t, uint64_t) {
  return BusOf(posted[number % kKept].raw);
}

/// The next output-1 carrier: its dropped flag, the frame number << 8 and the references that it
/// holds << 40; kNone when there is none.
uint64_t AlgDataOut(uint64_t, uint64_t, uint64_t) {
  if (F() == nullptr) return kNone;
  vrnMsg message;
  if (F()->algDataOut->Pend(&message, os::kNoWait) != 0) return kNone;
  sFlowAlgDataRecord record{};
  std::memcpy(&record, message.buffers.extra, sizeof record);
  uint64_t references = 0;
  CBuffer* carrier = message.buffers.count != 0 ? message.buffers.references[0] : nullptr;
  if (carrier != nullptr) {
    std::array<CBuffer*, 15> held{};
    std::memcpy(held.data(), carrier->DataGet(0).data(), sizeof held);
    for (CBuffer* buffer : held) {
      if (buffer == nullptr) continue;
      ++references;
      buffer->Release();
    }
    carrier->Release();
  }
  return uint64_t{record.dropped} | uint64_t{record.frameNumber} << 8 | references << 40;
}

/// (field): one of cf_field of channel 0.
uint64_t Info(uint64_t field, uint64_t, uint64_t) {
  if (F() == nullptr) return kNone;
  const CfFlow& flow = *F()->flow;
  const CVideoFlowQ8::sChannelInfoQ8& c = *flow.ChannelQ8Get(0);
  switch (field) {
    case cf_field::kState:
      return static_cast<uint64_t>(flow.State(0));
    case cf_field::kSeqNum:
      return c.seqNum;
    case cf_field::kFrameDropped:
      return c.frameDropped;
    case cf_field::kPending:
      return c.jobPendingCnt;
    case cf_field::kDone:
      return c.jobDoneCnt;
    case cf_field::kInFrameQ:
      return c.inFrameQ->CountGet();
    case cf_field::kPplInfoQ:
      return c.pplInfoQ->CountGet();
    case cf_field::kDmaMgrQ:
      return c.dmaMgrQ->CountGet();
    case cf_field::kJobRecords:
      return flow.JobRecordsInUse();
    case cf_field::kDstEn:
      return c.dstEn;
    case cf_field::kDataSrc:
      return c.dataSrc;
    case cf_field::kLastDropped:
      return c.lastPrepareDropped;
    case cf_field::kOppMissed:
      return c.oppMissed;
    case cf_field::kRecentDrops:
      return c.recentDrops;
    case cf_field::kClientSlotsFree:
      return F()->client->SlotPoolGet()->CountGet();
    case cf_field::kFlowId:
      return flow.FlowIdGet();
    default:
      return kNone;
  }
}

/// (i): the job word of the i-th job in flight.
uint64_t JobWord(uint64_t i, uint64_t, uint64_t) {
  return F() != nullptr ? F()->flow->JobWord(0, i) : kNone;
}

/// (word): the engine's completion of a run, through the flow's loop-back.
uint64_t Ack(uint64_t word, uint64_t, uint64_t) {
  if (F() == nullptr) return kNone;
  F()->flow->Ack(static_cast<uint32_t>(word));
  return 0;
}

/// (word): the engine callback's answer for that job word (1: not this flow's).
uint64_t Callback(uint64_t word, uint64_t, uint64_t) {
  if (F() == nullptr) return kNone;
  return static_cast<uint64_t>(
      CFlowBase::IspEngineCallback(F()->flow, 0, 0, 0, static_cast<uint32_t>(word)));
}

/// (id): the first job's logical DMA: enable | width << 8 | height << 24 | format << 40 |
/// pack << 48; kNone without one.
uint64_t Dma(uint64_t id, uint64_t, uint64_t) {
  const CISPLogicalDMAQ8* dma =
      F() != nullptr ? F()->flow->JobDma(0, static_cast<uint32_t>(id)) : nullptr;
  if (dma == nullptr) return kNone;
  return uint64_t{dma->enable} | uint64_t{dma->width} << 8 | uint64_t{dma->height} << 24 |
         uint64_t{dma->pixelFormat & 0xFF} << 40 | uint64_t{dma->packType & 0xFF} << 48;
}

/// (id): the first job's logical DMA's address.
uint64_t DmaAddress(uint64_t id, uint64_t, uint64_t) {
  const CISPLogicalDMAQ8* dma =
      F() != nullptr ? F()->flow->JobDma(0, static_cast<uint32_t>(id)) : nullptr;
  return dma != nullptr ? dma->address : kNone;
}

/// (id): the first job's logical DMA's first frame-companion word | its length << 32; kNone
/// without the DMA or its frame companion.
uint64_t DmaCompanion(uint64_t id, uint64_t, uint64_t) {
  const CISPLogicalDMAQ8* dma =
      F() != nullptr ? F()->flow->JobDma(0, static_cast<uint32_t>(id)) : nullptr;
  if (dma == nullptr || dma->frmCmpn == nullptr) return kNone;
  return uint64_t{dma->frmCmpn[0]} | uint64_t{dma->length} << 32;
}

/// (enable, input size): the pyramid configuration of channel 0 (format and pack 0x12).
uint64_t Pyramid(uint64_t enable, uint64_t size, uint64_t) {
  if (F() == nullptr) return kNone;
  const sFlowBasePyramidConfig config{.format = 0x12,
                                      .pack = 0x12,
                                      .inputSize = static_cast<uint32_t>(size),
                                      .enable = static_cast<uint32_t>(enable)};
  return static_cast<uint32_t>(F()->flow->SetPyramidConfig(config, 0));
}

uint64_t Stop(uint64_t, uint64_t, uint64_t) {
  return F() != nullptr ? static_cast<uint32_t>(F()->flow->StopFlow(0)) : kNone;
}

uint64_t Exit(uint64_t, uint64_t, uint64_t) {
  return F() != nullptr ? static_cast<uint32_t>(F()->flow->ExitFlow(0)) : kNone;
}

/// (id, value): PropertyWrite on channel 0.
uint64_t Property(uint64_t id, uint64_t value, uint64_t) {
  if (F() == nullptr) return kNone;
  return static_cast<uint32_t>(
      F()->flow->PropertyWrite(0, static_cast<uint32_t>(id), static_cast<uint32_t>(value)));
}

/// (category): the level of 0x200, 0x400 or 0x800, or the object's.
uint64_t Level(uint64_t category, uint64_t, uint64_t) {
  return F() != nullptr ? F()->flow->Levels(static_cast<uint32_t>(category)) : kNone;
}

/// (mp, passes | steps << 8, ms): ConfigureMultiPassMultiStep on channel 0.
uint64_t MultiPass(uint64_t mp, uint64_t counts, uint64_t ms) {
  if (F() == nullptr) return kNone;
  return static_cast<uint32_t>(F()->flow->ConfigureMultiPassMultiStep(
      static_cast<uint32_t>(mp), counts & 0xFF, static_cast<uint32_t>(ms), counts >> 8 & 0xFF, 0));
}

/// (n): takes n of the engine client's DMA-manager cells, as other users would; n = 0 gives them
/// back. The cells now held.
uint64_t Hog(uint64_t n, uint64_t, uint64_t) {
  static std::array<void*, 16> cells{};
  static size_t held = 0;
  if (F() == nullptr) return kNone;
  CPoolSecured& pool = *F()->client->SlotPoolGet();
  if (n == 0) {
    while (held != 0) (void)pool.Return(cells[--held]);
    return 0;
  }
  while (held < n && held < cells.size()) {
    void* cell = pool.Get();
    if (cell == nullptr) break;
    cells[held++] = cell;
  }
  return held;
}

constexpr std::array<DrvStep, 21> kRows{{
    {"cfsetup", Setup},       {"cfstart", Start},       {"cfframe", Frame},
    {"cfout0", FrameOut},     {"cflast", LastOutput},   {"cfrawadr", RawAddress},
    {"cfout1", AlgDataOut},   {"cfinfo", Info},         {"cfword", JobWord},
    {"cfack", Ack},           {"cfcallbk", Callback},   {"cfdma", Dma},
    {"cfdmaadr", DmaAddress}, {"cfstop", Stop},         {"cfexit", Exit},
    {"cfprop", Property},     {"cflevel", Level},       {"cfmpass", MultiPass},
    {"cfhog", Hog},           {"cfcmpn", DmaCompanion}, {"cfpyr", Pyramid},
}};

}  // namespace
}  // namespace flow_test

DRV_STEPS(cf, flow_test::kRows);
