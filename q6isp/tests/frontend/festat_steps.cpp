// Steps over the statistics filter "FEStat<channel>" on the front end's statistics pipe: the
// test plays the capture filter (it sends each frame with its metadata record) and the
// consumers (it counts and reads what the outputs carry). Rectangles travel packed as x, y,
// width and height of 16 bits each, x lowest.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/Q8TunableManagerDouble.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CObject.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/os.h"

namespace {

constexpr int kPriority = 20;
constexpr size_t kOutputs = 7;
constexpr size_t kStatsBuffers = 3, kStatsBufferSize = 96 * 1024;
constexpr size_t kMetaBuffers = 4;
/// Raw frames fed again from memory: 1920 x 1080 samples in 16-bit containers. Raw output
/// targets: the pipe's output DMA only takes their address.
constexpr uint32_t kRawWidth = 1920, kRawHeight = 1080, kRawStride = 2 * kRawWidth;
constexpr size_t kRawBuffers = 2, kRawBufferSize = size_t{kRawStride} * kRawHeight;
constexpr size_t kRawOutBufferSize = 4096;

struct Rig {
  CFEStatQ8* filter = nullptr;
  CPipe* input = nullptr;
  std::array<CPipe*, kOutputs> outputs{};
  CBufferPoolStatic* stats = nullptr;
  CBufferPoolStatic* meta = nullptr;
  CBufferPoolStatic* raw = nullptr;
  CBufferPoolStatic* rawOut = nullptr;
  /// The statistics buffer and the metadata of the last message that each output carried.
  std::array<CBuffer*, kOutputs> last{};
  std::array<CBuffer*, kOutputs> lastMeta{};
  /// The capture filter's two semaphores that a frame's message data may carry.
  std::array<os::Semaphore, 2> semaphores{};
  /// Statistics buffers taken away from the filter.
  std::array<CBuffer*, kStatsBuffers> heldStats{};
};

constinit Rig rig = {};

sBTRect Unpack(uint64_t packed) {
  return {static_cast<int32_t>(packed & 0xFFFF), static_cast<int32_t>(packed >> 16 & 0xFFFF),
          static_cast<uint32_t>(packed >> 32 & 0xFFFF), static_cast<uint32_t>(packed >> 48)};
}

/// The configuration block serves the statistics pipes' lines: it hooks every ISP line when it
/// is made, as the system configurator will make it.
void ServeStatisticsLines() { (void)CConfigDrv::Instance(); }

/// a: channel. Creates the filter and binds its input, outputs and statistics pool.
uint64_t NewStep(uint64_t channel, uint64_t, uint64_t) {
  ServeStatisticsLines();
  static char name[16];
  std::snprintf(name, sizeof(name), "FEStat%u", static_cast<unsigned>(channel));
  CObject* parent = CObject::GetByName("SystemConfigurator");
  static constexpr vrn::PlaneFormat kStats{.size = kStatsBufferSize, .alignment = 64};
  static constexpr vrn::PlaneFormat kMeta{.size = sizeof(q6isp::sMetaData)};
  rig.stats =
      new CBufferPoolStatic("FEStatTestStats", parent, kStatsBuffers, std::span(&kStats, 1));
  rig.meta = new CBufferPoolStatic("FEStatTestMeta", parent, kMetaBuffers, std::span(&kMeta, 1));
  static constexpr vrn::PlaneFormat kRaw{
      .size = kRawBufferSize, .alignment = 64, .stride = kRawStride};
  static constexpr vrn::PlaneFormat kRawOut{
      .size = kRawOutBufferSize, .alignment = 64, .stride = kRawStride};
  rig.raw = new CBufferPoolStatic("FEStatTestRaw", parent, kRawBuffers, std::span(&kRaw, 1));
  rig.rawOut =
      new CBufferPoolStatic("FEStatTestRawOut", parent, kRawBuffers, std::span(&kRawOut, 1));
  rig.filter = new CFEStatQ8(name, parent, kPriority, 96, channel);
  for (os::Semaphore& semaphore : rig.semaphores) semaphore = os::AcquireSemaphore();
  rig.input = new CPipe("FEStatTestIn", parent, 8);
  static_cast<void>(rig.filter->BindInput(0, rig.input));
  for (size_t o = 0; o < kOutputs; ++o) {
    if (o == 4) continue;
    rig.outputs[o] = new CPipe("FEStatTestOut", parent, 8);
    rig.outputs[o]->AttachFilter(CPipe::AnonymousConsumer());
    static_cast<void>(rig.filter->BindOutput(o, rig.outputs[o]));
  }
  static_cast<void>(rig.filter->BindBufferPool(1, rig.rawOut));
  return static_cast<uint64_t>(rig.filter->BindBufferPool(0, rig.stats));
}

uint64_t StartStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(rig.filter->Start());
}
uint64_t StopStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(rig.filter->Stop());
}
/// a: 0 tears the filter down (state Off), 1 sets it up again.
uint64_t SetupStep(uint64_t setup, uint64_t, uint64_t) {
  return static_cast<uint64_t>(setup != 0 ? rig.filter->Setup() : rig.filter->TearDown());
}
/// A gamma table of a entries, entry i = b + i. Once answered, the caller's table is cleared, as
/// a caller's stack is reused: what reaches the pipe later must be the filter's own copy.
uint64_t GammaStep(uint64_t count, uint64_t first, uint64_t) {
  static unsigned short table[257] = {};
  const auto entries = static_cast<unsigned short>(count < 257 ? count : 257);
  for (unsigned short i = 0; i < entries; ++i) table[i] = static_cast<unsigned short>(first + i);
  const int result = rig.filter->CSCGammaSet(table, entries);
  std::fill(std::begin(table), std::end(table), 0);
  return static_cast<uint64_t>(result);
}
/// The colour histogram's capture into an array of the caller's, filled with a first; a: the
/// array's word to read back (1 << 32 asks for the capture instead).
uint64_t HistogramStep(uint64_t word, uint64_t, uint64_t) {
  static unsigned int histogram[16384 / 4];
  if (word == uint64_t{1} << 32) {
    std::fill(std::begin(histogram), std::end(histogram), 0xA5A5A5A5u);
    return static_cast<uint64_t>(rig.filter->ColorHistCapture(histogram));
  }
  return word < std::size(histogram) ? histogram[word] : ~uint64_t{0};
}
uint64_t StateStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(rig.filter->StateGet());
}
uint64_t MasksStep(uint64_t, uint64_t, uint64_t) {
  return uint64_t{rig.filter->ExpectedMaskGet()} << 32 | rig.filter->CollectedMaskGet();
}

uint64_t InputSizeStep(uint64_t width, uint64_t height, uint64_t) {
  return static_cast<uint64_t>(
      rig.filter->InputSizeConfig(static_cast<unsigned>(width), static_cast<unsigned>(height)));
}

/// a: window, b: packed rectangle, c: bit 0 enable, bit 1 apply flag clear, bits 8-9 kind
/// (0 AE, 1 AWB, 2 AF).
uint64_t WindowStep(uint64_t window, uint64_t packed, uint64_t options) {
  const sBTRect rect = Unpack(packed);
  const bool enable = (options & 1) != 0, apply = (options & 2) == 0;
  const int index = static_cast<int>(window);
  switch (options >> 8 & 3) {
    case 0:
      rig.filter->AEWindowSet(index, &rect, apply);
      return static_cast<uint64_t>(rig.filter->AEWindowEnable(index, enable, apply));
    case 1:
      rig.filter->AWBWindowSet(index, &rect, apply);
      return static_cast<uint64_t>(rig.filter->AWBWindowEnable(index, enable, apply));
    default:
      rig.filter->AFWindowSet(index, &rect, apply);
      return static_cast<uint64_t>(rig.filter->AFWindowEnable(index, enable, apply));
  }
}

/// The rectangle of a window read back; a: window, b: kind as above.
uint64_t WindowGetStep(uint64_t window, uint64_t kind, uint64_t) {
  sBTRect rect{};
  const int index = static_cast<int>(window);
  if (kind == 2) {
    rig.filter->AFWindowGet(index, &rect);
  } else {
    rig.filter->AEWindowGet(index, &rect);
  }
  return (static_cast<uint64_t>(rect.x) & 0xFFFF) | (static_cast<uint64_t>(rect.y) & 0xFFFF) << 16 |
         uint64_t{rect.width.get() & 0xFFFF} << 32 | uint64_t{rect.height.get() & 0xFFFF} << 48;
}

/// a: horizontal, b: vertical pre-scale (16.16), c: maximum width | maximum height << 16.
uint64_t PreScaleStep(uint64_t horizontal, uint64_t vertical, uint64_t maximum) {
  return static_cast<uint64_t>(rig.filter->PreScaleSet(
      static_cast<unsigned>(horizontal), static_cast<unsigned>(vertical),
      static_cast<unsigned short>(maximum & 0xFFFF), static_cast<unsigned short>(maximum >> 16)));
}

/// The pre-ISP crop that the filter keeps, as a packed rectangle; the filter is not streaming.
uint64_t CropStep(uint64_t packed, uint64_t, uint64_t) {
  const sBTRect crop = Unpack(packed);
  rig.filter->SetDefaultPreISPCrop(static_cast<uint32_t>(crop.x), static_cast<uint32_t>(crop.y),
                                   crop.width.get(), crop.height.get());
  return 0;
}

/// a: the floating AF window's mask (its lowest bit names the window; 0 none).
uint64_t FloatingStep(uint64_t mask, uint64_t, uint64_t) {
  return static_cast<uint64_t>(
      rig.filter->AFFloatingWindowSet(static_cast<unsigned short>(mask), true));
}

/// a: the face AF window's index (65535 none), b: its scale (4096 unity).
uint64_t FaceWindowStep(uint64_t index, uint64_t scale, uint64_t) {
  return static_cast<uint64_t>(rig.filter->AF4FDWindowSet(
      static_cast<unsigned short>(index), static_cast<unsigned short>(scale), true));
}

uint64_t ComponentStep(uint64_t component, uint64_t enable, uint64_t) {
  return static_cast<uint64_t>(
      rig.filter->ComponentEnable(static_cast<eCFEStatComponent>(component), enable != 0, true));
}

uint64_t BankModeStep(uint64_t mode, uint64_t, uint64_t) {
  return static_cast<uint64_t>(rig.filter->RegisterBankOpModeSet(static_cast<eBankOpMode>(mode)));
}

/// a: channel, b: gain, c: white level | black level << 16 | bit depth << 32.
uint64_t BLCStep(uint64_t channel, uint64_t gain, uint64_t c) {
  return static_cast<uint64_t>(
      rig.filter->BLCConfig(static_cast<eColorChannel>(channel), static_cast<unsigned short>(gain),
                            c >> 16 & 0xFFFF, 0, 0, 0xFFFF, c & 0xFFFF, c >> 32 & 0xFF));
}

/// The sensor of the frames that follow: its tuning-parameter id and configuration index.
struct Sensor {
  uint32_t tuningParamId;
  uint16_t configuration;
};
constinit Sensor sensor = {};

/// a: tuning-parameter id, b: configuration index of the frames that follow.
uint64_t SensorStep(uint64_t id, uint64_t configuration, uint64_t) {
  sensor = {static_cast<uint32_t>(id), static_cast<uint16_t>(configuration)};
  return 0;
}

/// The flat scene in RGGB: R = 200 left of x = 960 and 600 right of it, Gr = Gb = 400, B = 100.
void FillFlatScene(CBuffer* raw) {
  // Two rows make the scene: R/Gr on even rows, Gb/B on odd ones. Build each once, then copy.
  static std::array<uint16_t, kRawWidth> rows[2];
  for (uint32_t x = 0; x < kRawWidth; ++x) {
    const bool even = x % 2 == 0;
    rows[0][x] = even ? (x < 960 ? 200 : 600) : 400;
    rows[1][x] = even ? 400 : 100;
  }
  auto* samples = reinterpret_cast<uint16_t*>(raw->DataGet().data());
  for (uint32_t y = 0; y < kRawHeight; ++y) {
    std::memcpy(samples + size_t{y} * kRawWidth, rows[y % 2].data(), sizeof(rows[0]));
  }
}

/// a: frame number, b: register bank, c: bit 0 control byte A, bit 1 a frame fed again from
/// memory (processing mode 1, RAW10 unpacked in buffer 0) rather than streamed (mode 2), bit 2
/// the flat scene in buffer 0, bit 3 a frame that comes in two parts, bit 4 the message data
/// carries the two semaphores of the capture filter, bits
/// 16-31 the exposure record's ISP gain and bits 32-47 its compensation gain (8.8 each). Sends
/// the frame's metadata record (buffer 1) with the message data of the capture filter.
uint64_t FrameStep(uint64_t frame, uint64_t bank, uint64_t options) {
  CBuffer* meta = rig.meta->Get(os::kNoWait);
  if (meta == nullptr) return 1;
  auto* record = reinterpret_cast<q6isp::sMetaData*>(meta->DataGet().data());
  std::memset(record, 0, sizeof(*record));
  record->head.frameNumber = static_cast<uint32_t>(frame);
  record->head.controlA = static_cast<uint8_t>(options & 1);
  const bool refed = (options & 2) != 0;
  // A frame fed again from memory is unpacked (pack type 1), in 16-bit containers.
  record->head.streamWord = uint64_t{refed ? 1u : 2u} << q6isp::stream_word::kStreamingMode.shift |
                            uint64_t{refed ? 1u : 0u} << q6isp::stream_word::kPackType.shift;
  record->head.pixelFormat = 1;
  record->tail.secondReadoutMark = static_cast<uint8_t>(options >> 3 & 1);
  record->sensor.tuningParamId = sensor.tuningParamId;
  record->sensor.configurationIndex = sensor.configuration;
  q6isp::sAEMetaData exposure{};
  exposure.ispGain = static_cast<uint16_t>(options >> 16);
  exposure.intermediateGain = static_cast<uint16_t>(options >> 32);
  q6isp::AERecordSet(record->exposure, exposure);
  CBuffer* raw = refed ? rig.raw->Get(os::kNoWait) : nullptr;
  if (raw != nullptr && (options & 4) != 0) FillFlatScene(raw);
  q6isp::wire::sFrameExtraInfo extra{};
  extra.frameNumber = static_cast<uint32_t>(frame);
  extra.width = 1920;
  extra.height = 1080;
  extra.bank = static_cast<uint32_t>(bank);
  if ((options & 16) != 0) {
    extra.semaphoreA = static_cast<uint64_t>(rig.semaphores[0]);
    extra.semaphoreB = static_cast<uint64_t>(rig.semaphores[1]);
  }
  CBuffer* const buffers[] = {raw, meta};
  const vrnMsg message = vrnMsg::Buffers(0, buffers, vrn::BytesOf(extra));
  const int posted = rig.input->Post(message, os::kNoWait);
  // The pipe holds the filter's references.
  meta->Release();
  if (raw != nullptr) raw->Release();
  return static_cast<uint64_t>(posted);
}

/// A message that carries only a host-metadata buffer (position 2). Answers the metadata pool's
/// free buffers before it is sent.
uint64_t BareStep(uint64_t, uint64_t, uint64_t) {
  const uint64_t before = rig.meta->BufferInPoolGet();
  CBuffer* buffer = rig.meta->Get(os::kNoWait);
  CBuffer* const buffers[] = {nullptr, nullptr, buffer};
  static_cast<void>(rig.input->Post(vrnMsg::Buffers(0, buffers), os::kNoWait));
  buffer->Release();
  return before;
}

/// The free buffers of the metadata pool, those of the raw pool << 8 and those of the raw
/// output pool << 16.
uint64_t MetaFreeStep(uint64_t, uint64_t, uint64_t) {
  return rig.meta->BufferInPoolGet() | rig.raw->BufferInPoolGet() << 8 |
         rig.rawOut->BufferInPoolGet() << 16;
}

/// Takes what waits on output a and releases it; answers the count. The statistics buffer and
/// the metadata of the last message stay retained for fsword and fsmgain.
uint64_t DrainStep(uint64_t output, uint64_t, uint64_t) {
  CPipe* pipe = rig.outputs.at(output);
  uint64_t count = 0;
  vrnMsg message;
  while (pipe != nullptr && pipe->Pend(&message, os::kNoWait) == 0) {
    ++count;
    const auto references = message.References();
    for (size_t position = 0; position < 2 && position < references.size(); ++position) {
      CBuffer*& kept = position == 0 ? rig.last[output] : rig.lastMeta[output];
      if (references[position] == nullptr) continue;
      if (kept != nullptr) kept->Release();
      kept = references[position];
      kept->Retain();
    }
    for (CBuffer* buffer : references) {
      if (buffer != nullptr) buffer->Release();
    }
  }
  return count;
}

/// The u32 at byte b of the last statistics buffer that output a carried.
uint64_t WordStep(uint64_t output, uint64_t offset, uint64_t) {
  CBuffer* buffer = rig.last.at(output);
  if (buffer == nullptr) return 0xDEAD'0000'0000;
  uint32_t word = 0;
  std::memcpy(&word, buffer->DataGet().data() + offset, sizeof(word));
  return word;
}

/// Which of the two semaphores were signalled since the last look (bit 0 the first); clears them.
uint64_t SemaphoresStep(uint64_t, uint64_t, uint64_t) {
  uint64_t signalled = 0;
  for (size_t i = 0; i < rig.semaphores.size(); ++i) {
    if (os::IsSignalled(rig.semaphores[i])) signalled |= uint64_t{1} << i;
    os::Reset(rig.semaphores[i]);
  }
  return signalled;
}

/// The exposure record's compensation gain in the metadata of the last message on output a.
uint64_t MetaGainStep(uint64_t output, uint64_t, uint64_t) {
  CBuffer* buffer = rig.lastMeta.at(output);
  if (buffer == nullptr) return 0xDEAD'0000'0000;
  const auto* record = reinterpret_cast<const q6isp::sMetaData*>(buffer->DataGet().data());
  return q6isp::AERecordOf(record->exposure).intermediateGain;
}

/// Sends `count` AE window commands with the apply flag a.
uint64_t FloodStep(uint64_t count, uint64_t apply, uint64_t) {
  const sBTRect rect{0, 0, 64, 64};
  for (uint64_t i = 0; i < count; ++i) rig.filter->AEWindowSet(5, &rect, apply != 0);
  return 0;
}

/// The AF tuning record of the frames' sensor (id 0), as bytes.
std::byte* AFRecord() {
  CSensorTuningParam* tuning = CTuningParamService::instance->TuningParamsByID(0);
  return reinterpret_cast<std::byte*>(tuning->GetAfStatsConfig());
}

/// The u32 at byte a of the AF tuning record.
uint64_t AFRecordStep(uint64_t offset, uint64_t, uint64_t) {
  uint32_t word = 0;
  std::memcpy(&word, AFRecord() + offset, sizeof word);
  return word;
}

/// Writes the gain range b (minimum) to c (maximum) into the band whose range lies at byte a of
/// the AF tuning record, as a sensor's tuning would hold it.
uint64_t AFRangeStep(uint64_t offset, uint64_t minimum, uint64_t maximum) {
  const uint32_t range[2] = {static_cast<uint32_t>(minimum), static_cast<uint32_t>(maximum)};
  std::memcpy(AFRecord() + offset, range, sizeof range);
  return 0;
}

/// a: 0 the default AF configuration, 1 the tuned one, 2 the tuned one and the override, 3 the
/// default one without the tuning-parameter service; b: the frame's analogue, sensor digital
/// and ISP gains (8.8), 16 bits each, analogue lowest. Answers the header's band bytes 1084,
/// 1086-1089, 1106 and 1107, a byte each from the lowest.
uint64_t AFConfigStep(uint64_t mode, uint64_t gains, uint64_t) {
  static q6isp::sMetaData record;
  std::memset(&record, 0, sizeof record);
  q6isp::sAEMetaData exposure{};
  exposure.analogGain = static_cast<uint16_t>(gains);
  exposure.digitalGain = static_cast<uint16_t>(gains >> 16);
  exposure.ispGain = static_cast<uint16_t>(gains >> 32);
  q6isp::AERecordSet(record.exposure, exposure);
  CTuningParamService* const service = CTuningParamService::instance;
  if (mode == 3) CTuningParamService::instance = nullptr;
  if (mode == 0 || mode == 3) rig.filter->MetaDataProcessConfigDefaultAFStats(&record);
  if (mode == 1 || mode == 2) rig.filter->MetaDataProcessConfigAFStats(&record);
  if (mode == 2) rig.filter->MetaDataProcessConfigAFQuadraneOverride(&record);
  CTuningParamService::instance = service;
  std::byte header[sizeof(q6isp::_FE_3A_Stats_Q8)];
  std::memcpy(header, &rig.filter->StatHdrGet(), sizeof header);
  uint64_t bands = 0;
  unsigned shift = 0;
  for (const size_t at : {1084, 1086, 1087, 1088, 1089, 1106, 1107}) {
    bands |= uint64_t{static_cast<uint8_t>(header[at])} << shift;
    shift += 8;
  }
  return bands;
}

/// a: index of a real-time DMA marking, or all ones for their count. A marking answers the DMA,
/// the channel << 16, the real-time flag << 32 and the flags << 40.
uint64_t RtDmaStep(uint64_t index, uint64_t, uint64_t) {
  if (index == ~uint64_t{0}) return test_support::RtDmaMarkingCount();
  const test_support::RtDmaMarking m = test_support::RtDmaMarkingAt(index);
  return m.dma | uint64_t{m.channel} << 16 | uint64_t{m.realTime} << 32 | uint64_t{m.flags} << 40;
}

/// a: 1 takes every free statistics buffer away from the filter, 0 gives them back. Answers
/// how many are held.
uint64_t HoldStatsStep(uint64_t hold, uint64_t, uint64_t) {
  uint64_t held = 0;
  for (CBuffer*& buffer : rig.heldStats) {
    if (hold != 0 && buffer == nullptr) buffer = rig.stats->Get(os::kNoWait);
    if (hold == 0 && buffer != nullptr) {
      buffer->Release();
      buffer = nullptr;
    }
    if (buffer != nullptr) ++held;
  }
  return held;
}

constexpr DrvStep kRows[] = {
    {"fsnew", &NewStep},           {"fsstart", &StartStep},
    {"fsstop", &StopStep},         {"fsstate", &StateStep},
    {"fsmasks", &MasksStep},       {"fsinsize", &InputSizeStep},
    {"fswin", &WindowStep},        {"fswinget", &WindowGetStep},
    {"fscomp", &ComponentStep},    {"fsbank", &BankModeStep},
    {"fsblc", &BLCStep},           {"fsframe", &FrameStep},
    {"fsbare", &BareStep},         {"fsmeta", &MetaFreeStep},
    {"fsdrain", &DrainStep},       {"fsword", &WordStep},
    {"fsflood", &FloodStep},       {"fsafrec", &AFRecordStep},
    {"fsafrange", &AFRangeStep},   {"fsafcfg", &AFConfigStep},
    {"fsrtdma", &RtDmaStep},       {"fsmgain", &MetaGainStep},
    {"fssensor", &SensorStep},     {"fssem", &SemaphoresStep},
    {"fssetup", &SetupStep},       {"fsgamma", &GammaStep},
    {"fshist", &HistogramStep},    {"fsholdstats", &HoldStatsStep},
    {"fsprescale", &PreScaleStep}, {"fscrop", &CropStep},
    {"fsfloat", &FloatingStep},    {"fsface", &FaceWindowStep},
};

}  // namespace

DRV_STEPS(festat, kRows);
