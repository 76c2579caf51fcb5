// The local tone-mapping steps: the filter's setters by command code, and one frame through it
// in lock step (lt_exchange.h).
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/3A/Q8/ltm_sections.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/focus_services_double.h"
#include "q6isp/tests/tone_shading/lt_exchange.h"
#include "q6isp/tests/tone_shading/lt_rig.h"
#include "q6isp/tests/tone_shading/tone_graph.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/os.h"

namespace {

using ltm_test::FrameExchange;
using ltm_test::TheRig;

constexpr uint64_t kNoFilter = 0xDEAD'0001;
constexpr int kCollectMs = 200;

uint64_t Answer(int result, uint32_t value = 0) {
  return static_cast<uint64_t>(static_cast<uint32_t>(result)) << 32 | value;
}

/// a: the command code, b and c its arguments. The setter's result in the high word, an answer in
/// the low one.
uint64_t CommandStep(uint64_t code, uint64_t b, uint64_t c) {
  CLTMQ8* f = TheRig().filter;
  if (f == nullptr) return kNoFilter;
  const auto low = static_cast<unsigned short>(b);
  const auto high = static_cast<unsigned short>(b >> 16);
  unsigned int value = 0;
  switch (code) {
    case kLTMReset:
      return Answer(f->Reset(b != 0));
    case kLTMUpdateSuspend:
      return Answer(f->UpdateSuspend(b != 0));
    case kLTMUpdateResume:
      return Answer(f->UpdateResume(b != 0));
    case kLTMPropertyWrite:
      return Answer(f->PropertyWrite(static_cast<unsigned>(b), static_cast<unsigned>(c), -1));
    case kLTMPropertyRead: {
      value = static_cast<unsigned>(c);
      const int result = f->PropertyRead(static_cast<unsigned>(b), &value);
      return Answer(result, value);
    }
    case kLTMProcessFreqSet:
      return Answer(f->ProcessFreqSet(low, true));
    case kLTMInitParamsSet:
      return Answer(f->InitParamsSet(low, high, static_cast<eLTMMode>(c)));
    case kLTMModeSet:
      return Answer(f->ModeSet(static_cast<eLTMMode>(b)));
    case kLTMParamsConfigure: {
      const sLTMConfigureParams params{{static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8)}};
      return Answer(f->ParamsConfigure(&params));
    }
    case kLTMParamsReset:
      return Answer(f->ParamsReset(low, high));
    case kLTMDeInit:
      return Answer(f->DeInit());
    case kLTMFilterStrengthSet:
      return Answer(f->FilterStrengthSet(static_cast<unsigned>(b), c != 0));
    case kLTMFilterStrengthGet: {
      const int result = f->FilterStrengthGet(&value);
      return Answer(result, value);
    }
    case kLTMMSControlEnable:
      return Answer(f->MSControlEnable(b != 0));
    case kLTMEnableRGBToneCurve:
      return Answer(f->EnableRGBToneCurve(b != 0));
    case kLTMStartRGBToneCurve:
      return Answer(f->StartRGBToneCurve());
    case kLTMStopRGBToneCurve:
      return Answer(f->StopRGBToneCurve());
    case kLTMEnableHLGGammaCurve:
      return Answer(f->EnableHLGGammaCurve(b != 0));
    case kLTMUpdateSuspendLtm:
      return Answer(f->ltmUpdateSuspend());
    case kLTMUpdateResumeLtm:
      return Answer(f->ltmUpdateResume());
    case kLTMUpdateStart:
      return Answer(f->ltmUpdateStart());
    case kLTMUpdateStop:
      return Answer(f->ltmUpdateStop());
    case kLTMNShotUpdate:
      return Answer(f->ltmNShotUpdate(low));
    default:
      return kNoFilter;
  }
}

/// The statistics record over the exchange's arrays, in a harness buffer.
CBuffer* StatisticsOf(const FrameExchange& exchange) {
  CBuffer* buffer = TheRig().statistics->Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  auto* record = base::View<sCLRProcHITHStat>(buffer->DataGet());
  *record = {};
  record->thumbnailSize = exchange.thumbnailSize;
  record->thumbnailCellWidth = exchange.thumbnailCellWidth;
  record->thumbnailCellHeight = exchange.thumbnailCellHeight;
  record->thumbnailChannels = exchange.thumbnailChannels;
  record->thumbnailBins = exchange.thumbnailBins;
  record->localRegionWidth = exchange.localRegionWidth;
  record->localRegionHeight = exchange.localRegionHeight;
  record->localSubsampleShift = exchange.localSubsampleShift;
  record->globalSize = exchange.globalSize;
  record->thumbnailData = reinterpret_cast<const uint16_t*>(exchange.thumbnail);
  record->thumbnailDataSize = sizeof exchange.thumbnail;
  record->localHistogramData = reinterpret_cast<const uint16_t*>(exchange.localHistograms);
  record->localHistogramDataSize = sizeof exchange.localHistograms;
  record->globalHistogramData = reinterpret_cast<const uint32_t*>(exchange.globalHistograms);
  buffer->PayloadSet(sizeof *record);
  return buffer;
}

CBuffer* MetaDataOf(const FrameExchange& exchange) {
  CBuffer* buffer = TheRig().metadata->Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  std::memcpy(buffer->DataGet().data(), &exchange.meta, sizeof exchange.meta);
  buffer->PayloadSet(sizeof exchange.meta);
  return buffer;
}

/// Takes what the filter posted for the frame into the exchange; the count.
uint32_t Collect(FrameExchange& exchange) {
  vrnMsg message;
  uint32_t posted = 0;
  while (TheRig().output->Pend(&message,
                               posted == 0 ? os::Milliseconds(kCollectMs) : os::kNoWait) == 0) {
    for (CBuffer* buffer : message.References()) {
      if (buffer == nullptr) continue;
      const std::span<std::byte> data = buffer->DataGet();
      std::memcpy(&exchange.buffer, data.data(), std::min(data.size(), sizeof exchange.buffer));
      const auto bus = hal::BusAddressOf(data.data());
      exchange.bufferAddress = bus ? bus->value() : 0;
      buffer->Release();
      ++posted;
    }
  }
  return posted;
}

/// Posts the exchange's frame to the filter's input 1; false when it could not.
bool PostFrame(const FrameExchange& exchange);

namespace acknowledge {
constexpr int kWriterPriority = 30;
constexpr size_t kWriterStack = 4096;
constexpr int kSettleMs = 5;
uint32_t value = 0;

/// A task of its own writes property 0x203, which holds it until the filter posts a buffer.
void Writer() {
  (void)TheRig().filter->PropertyWrite(ltm_property::kAcknowledgeOnPost, value, -1);
  os::Terminate(os::kThisTask);
}
}  // namespace acknowledge

/// Bits of the "ltack" step's answer.
namespace acked {
constexpr uint64_t kHeldBeforeTheFrame = 1u << 0;
constexpr uint64_t kReleasedByTheFrame = 1u << 1;
constexpr unsigned kPostedShift = 8;
}  // namespace acked

/// a: the device address of a FrameExchange, b: its size, c: the property's value. A writer task
/// writes property 0x203; once it is held, the frame goes to the filter; the acked:: bits, with the
/// buffers collected from bit 8.
uint64_t AcknowledgeStep(uint64_t address, uint64_t size, uint64_t value) {
  if (TheRig().filter == nullptr) return kNoFilter;
  const auto lent = vrn::ResolveHostMemory(hal::Address(address), size);
  if (!lent || lent->size() < sizeof(FrameExchange)) return ltm_test::kRefused;
  auto* exchange = base::View<FrameExchange>(*lent);
  acknowledge::value = static_cast<uint32_t>(value);
  const os::Task writer = os::Spawn("LtAckWriter", acknowledge::kWriterPriority,
                                    acknowledge::kWriterStack, &acknowledge::Writer, nullptr);
  os::Sleep(acknowledge::kSettleMs);
  uint64_t bits = os::IsAlive(writer) ? acked::kHeldBeforeTheFrame : 0;
  if (!PostFrame(*exchange)) return ltm_test::kRefused;
  exchange->posted = Collect(*exchange);
  for (int waited = 0; os::IsAlive(writer) && waited < acknowledge::kSettleMs; ++waited) {
    os::Sleep(1);
  }
  if (!os::IsAlive(writer)) bits |= acked::kReleasedByTheFrame;
  return bits | uint64_t{exchange->posted} << acked::kPostedShift;
}

/// Bits of the "ltstopak" step's answer.
namespace stop_acked {
constexpr uint64_t kHeldBeforeTheStop = 1u << 0;
constexpr uint64_t kReleasedByTheStop = 1u << 1;
constexpr uint64_t kStopFailed = 1u << 2;
constexpr uint64_t kStartFailed = 1u << 3;
}  // namespace stop_acked

/// A writer task writes property 0x203 (value a) and, with no frame coming, is held; then the
/// filter is stopped, which answers the writer, and started again. The stop_acked:: bits.
uint64_t StopAcknowledgeStep(uint64_t value, uint64_t, uint64_t) {
  if (TheRig().filter == nullptr) return kNoFilter;
  acknowledge::value = static_cast<uint32_t>(value);
  const os::Task writer = os::Spawn("LtAckWriter", acknowledge::kWriterPriority,
                                    acknowledge::kWriterStack, &acknowledge::Writer, nullptr);
  os::Sleep(acknowledge::kSettleMs);
  uint64_t bits = os::IsAlive(writer) ? stop_acked::kHeldBeforeTheStop : 0;
  if (TheRig().filter->Stop() != 0) bits |= stop_acked::kStopFailed;
  for (int waited = 0; os::IsAlive(writer) && waited < acknowledge::kSettleMs; ++waited) {
    os::Sleep(1);
  }
  if (!os::IsAlive(writer)) bits |= stop_acked::kReleasedByTheStop;
  if (TheRig().filter->Start() != 0) bits |= stop_acked::kStartFailed;
  return bits;
}

/// a: the device address of a FrameExchange, b: its size, c: nonzero leaves what the filter posts
/// in its output (as a frame history that has fallen behind). The buffers collected.
uint64_t FrameStep(uint64_t address, uint64_t size, uint64_t leave) {
  if (TheRig().filter == nullptr) return kNoFilter;
  const auto lent = vrn::ResolveHostMemory(hal::Address(address), size);
  if (!lent || lent->size() < sizeof(FrameExchange)) return ltm_test::kRefused;
  auto* exchange = base::View<FrameExchange>(*lent);
  if (!PostFrame(*exchange)) return ltm_test::kRefused;
  if (leave != 0) {
    // Long enough for the filter to have handled the frame.
    vrnMsg none;
    (void)TheRig().spare->Pend(&none, os::Milliseconds(kCollectMs));
    return 0;
  }
  exchange->posted = Collect(*exchange);
  static_assert(sizeof exchange->faceDescriptor == sizeof(sCIspFDProcDescr));
  std::memcpy(exchange->faceDescriptor, &TheRig().filter->DriverGet()->faceDataGet().descriptor,
              sizeof exchange->faceDescriptor);
  return exchange->posted;
}

/// a: the channel, b: the node's face count (lt_exchange.h). 0 when added.
uint64_t FacesStep(uint64_t channel, uint64_t count, uint64_t) {
  static uint64_t added = 0;
  static _sROIInfoNode node;  // Too large for the debug agent's stack.
  node = {};
  node.timestamp = ltm_test::kFaceNodeTime + added;
  node.frameNumber = ltm_test::kFaceNodeFrame + static_cast<uint32_t>(count);
  node.faceCount = static_cast<uint32_t>(std::min<uint64_t>(count, _sROIInfoNode::kFaces));
  for (uint32_t i = 0; i < node.faceCount; ++i) {
    _sROIItem& face = node.faces[i];
    const float side = i < 10 ? 0.05f + 0.01f * static_cast<float>(i) : 0.5f;
    face.identifier = 100 + i;
    face.haveFace = i == 2 ? 0 : 1;
    face.confidence = static_cast<float>(i) + 0.75f;
    face.face = {.x = 0.01f * static_cast<float>(i),
                 .y = 0.02f * static_cast<float>(i),
                 .width = side,
                 .height = side};
  }
  if (!focus_services::roi::NeuralNodeAdd(static_cast<uint32_t>(channel), node)) return 1;
  ++added;
  return 0;
}

/// a: the device address of a BufferExchange, b: its size. 0 when written.
uint64_t BufferStep(uint64_t address, uint64_t size, uint64_t) {
  if (TheRig().filter == nullptr) return kNoFilter;
  const auto lent = vrn::ResolveHostMemory(hal::Address(address), size);
  if (!lent || lent->size() < sizeof(ltm_test::BufferExchange)) return ltm_test::kRefused;
  // The debug agent's task is the only caller; the records are too large for its stack.
  static q6isp::sLtmComputeOutput result;
  static q6isp::sLtmComputeInput input;
  result = {};
  input = {};
  for (auto& curve : result.localCurves) {
    for (size_t k = 0; k < q6isp::ltm_grid::kLocalPoints; ++k)
      curve[k] = static_cast<float>(k) / 64;
  }
  result.localCurves[0][0] = 1.5f;
  result.localCurves[0][1] = -0.5f;
  result.localCurves[9][1] = 0.75f;
  result.spatialCcm[0][0] = -1.0f / 4096;
  result.spatialCcm[0][1] = 1.0f;
  result.spatialCcm[0][2] = 16.0f;
  result.floorLevel = 1.5f;
  const q6isp::sLtmDriverMetaData summary{.frameNumber = 0x1234,
                                          .flags = q6isp::ltm_frame_flags::kSpatialCcm | 3 << 2,
                                          .hrFactor = 1.5f,
                                          .gainD = 2.75f,
                                          .ltmScale = 3.0f,
                                          .captureFlags = 0xA5};
  auto* exchange = base::View<ltm_test::BufferExchange>(*lent);
  static_cast<const q6isp::CLTMDrvLTM52*>(TheRig().filter->DriverGet())
      ->assembleOutputBuffer(&result, &input, &summary, &exchange->buffer);
  return 0;
}

/// What the older path's frame travels in.
struct SectionRig {
  CPipe* pipe = nullptr;
  CBufferPool* records = nullptr;
  CBufferPool* auxiliary = nullptr;
};

SectionRig& Sections() {
  static SectionRig rig;
  if (rig.pipe != nullptr) return rig;
  CObject* parent = tone_test::Graph();
  rig.pipe = new CPipe("LtSectionsIn", parent, 2);
  const vrn::PlaneFormat record{.size = sizeof(ltm_sections::sStatsRecord) +
                                        sizeof(ltm_test::SectionExchange::bins)};
  rig.records = new CBufferPoolStatic("LtSections", parent, 1, std::span(&record, 1));
  const vrn::PlaneFormat status{.size = sizeof(uint32_t)};
  rig.auxiliary = new CBufferPoolStatic("LtAuxiliary", parent, 1, std::span(&status, 1));
  return rig;
}

/// a: the device address of a SectionExchange, b: its size. The buffers posted for the frame.
uint64_t SectionStep(uint64_t address, uint64_t size, uint64_t) {
  CLTMQ8* filter = TheRig().filter;
  if (filter == nullptr) return kNoFilter;
  const auto lent = vrn::ResolveHostMemory(hal::Address(address), size);
  if (!lent || lent->size() < sizeof(ltm_test::SectionExchange)) return ltm_test::kRefused;
  auto* exchange = base::View<ltm_test::SectionExchange>(*lent);
  SectionRig& rig = Sections();
  CBuffer* record = rig.records->Get(os::kNoWait);
  CBuffer* status = rig.auxiliary->Get(os::kNoWait);
  static FrameExchange frame;  // Only its metadata travels.
  CBuffer* meta = MetaDataOf(frame);
  if (record == nullptr || status == nullptr || meta == nullptr) return ltm_test::kRefused;
  const std::span<std::byte> bytes = record->DataGet();
  ltm_sections::sStatsRecord header{};
  header.section = {.sizeWord = 2u << 16 | 2u,
                    .tileWidth = 1,
                    .tileHeight = 1,
                    .binCount = 64,
                    .reserved = 0,
                    .format = 7};
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, exchange->bins, sizeof exchange->bins);
  const uint32_t word = exchange->status;
  std::memcpy(status->DataGet().data(), &word, sizeof word);
  if (filter->BindInput(0, rig.pipe) != 0) return ltm_test::kRefused;
  CBuffer* const buffers[] = {record, meta, nullptr, status};
  const int sent = rig.pipe->Post(vrnMsg::Buffers(0, buffers), os::kForever);
  // Whatever the frame posts arrives within the wait; the filter has handled it by then.
  vrnMsg message;
  uint32_t posted = 0;
  while (sent == 0 && TheRig().output->Pend(&message, os::Milliseconds(kCollectMs)) == 0) {
    for (CBuffer* buffer : message.References()) {
      if (buffer != nullptr) buffer->Release();
      ++posted;
    }
  }
  (void)filter->BindInput(0, nullptr);
  std::memcpy(exchange->bins, bytes.data() + sizeof header, sizeof exchange->bins);
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  if (sent != 0) return ltm_test::kRefused;
  exchange->posted = posted;
  exchange->poolFree = static_cast<uint32_t>(TheRig().pool->BufferInPoolGet());
  exchange->poolTotal = static_cast<uint32_t>(TheRig().pool->BufferTotGet());
  return posted;
}

/// Takes everything the filter has posted, once it has had time to post: the count in the low
/// half, the last buffer's frame number in the high half.
uint64_t DrainStep(uint64_t, uint64_t, uint64_t) {
  vrnMsg message;
  (void)TheRig().spare->Pend(&message, os::Milliseconds(kCollectMs));
  uint64_t count = 0;
  uint64_t frame = 0;
  while (TheRig().output->Pend(&message, os::kNoWait) == 0) {
    for (CBuffer* buffer : message.References()) {
      if (buffer == nullptr) continue;
      frame = base::View<const q6isp::sLTMMetaDataBuffer>(buffer->DataGet())->frameNumber;
      buffer->Release();
      ++count;
    }
  }
  return count | frame << 32;
}

bool PostFrame(const FrameExchange& exchange) {
  CBuffer* const buffers[] = {StatisticsOf(exchange), MetaDataOf(exchange)};
  std::byte extra[40] = {};
  extra[37] = std::byte{exchange.deliveryMode};
  int sent = -1;
  if (buffers[0] != nullptr && buffers[1] != nullptr) {
    sent = TheRig().input->Post(vrnMsg::Buffers(0, buffers, extra), os::kForever);
  }
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  return sent == 0;
}

constexpr DrvStep kRows[] = {
    {"ltack", &AcknowledgeStep},
    {"ltcmd", &CommandStep},
    {"ltdrain", &DrainStep},
    {"ltframe", &FrameStep},
    {"ltbuffer", &BufferStep},
    {"ltsect", &SectionStep},
    {"ltstopak", &StopAcknowledgeStep},
    {"ltfaces", &FacesStep},
};

}  // namespace

DRV_STEPS(lt, kRows);
