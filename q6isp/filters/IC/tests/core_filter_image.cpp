// The core capture filter on a filter of its own that no graph binds and no wrapper serves: its
// steps are called on this task, its pools are the image's own, so that every buffer can be seen
// back in its pool. Its 30 events, the metadata pool's size check, the pins that expect no
// buffers, a stream's first record, the host-metadata layout, every 128th SIF error and a
// frame-done time-out before streaming, the check of a raw buffer against its DMA region, and a
// raw buffer taken again for a frame prepared twice.
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "q6isp/bases/COisDevice.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/eFEPixelFormat.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"
#include "q6isp/filters/IC/capture_flash_sequence.h"
#include "q6isp/filters/IC/core_command_records.h"
#include "q6isp/filters/IC/core_frame_flags.h"
#include "q6isp/filters/IC/core_records.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/tests/support/capture_stand_in_inputs.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"
#include "vrn/os/os.h"
#include "vrn/os/tests/self_test.h"

namespace {

using q6isp::core::eCoreEvent;

constexpr unsigned long kChannel = 0;
constexpr size_t kMetadataPool = 4;
constexpr size_t kPinBuffers = 6;
/// The front end's 14-bit raw format, whose samples the DMA writes as 16-bit words unpacked.
constexpr uint32_t kRaw14 = kFEPixelFormatRaw14;

/// The filter with its task never run. It is far larger than a task's stack: on the heap.
class Filter final : public CImageCaptureCoreQ8 {
 public:
  Filter()
      : CImageCaptureCoreQ8("CoreFilter", nullptr, kWrappedDebugLevel, kChannel, nullptr, false) {}
  int Pool(size_t port, CBufferPool* pool) { return BufferPool(port, pool); }
  void Deliver(size_t pin, std::span<CBuffer*> buffers) { BufferProcessor(pin, buffers, {}); }
  q6isp::sMetaData* Record() const { return currentMeta_; }
  uint16_t FrameErrors() const { return frameErrorFlags_; }
  void LayOut() { HostMetadataSectionInit(); }
  void Output(size_t port, CPipe* pipe) { SELF_CHECK(Consumers(port, pipe) == 0); }
  void StreamingStartedSet() { streamingStarted_ = 1; }
  void FrameRateSet(uint16_t rate) { frameRate_ = rate; }
  void LastRisingSyncSet(uint64_t time) { lastRisingSyncTime_ = time; }
  sReplayControl& Replay() { return replay_; }
  void ReplayDeferredSet() { replayDeferred_ = 1; }
  void OutputDmaSet(CDMADrv* dma) { sifOutputDma_ = dma; }
  void SifrActiveSet() { sifrActive_ = 1; }
  void ModeForce(uint32_t mode) { streamingMode_ = static_cast<uint8_t>(mode); }
  void CaptureFlagSet(uint8_t flag) { captureFlag_ = flag; }
  /// The frame's raw buffer, and the capture mode's pixel format with packing 1 (unpacked).
  void RawBufferSet(CBuffer* buffer) { lineState_.rawBuffer = buffer; }
  /// The configured sensor output that the frame's raw buffer is sized by.
  void RawSizeSet(uint32_t width, uint32_t height) {
    lineState_.rawWidth = width;
    lineState_.rawHeight = height;
  }
  void Release() { BuffersRelease(); }
  void SensorSet(CImageSensor* sensor) { sensor_ = sensor; }
  /// Split phase detection requested, with the SDP word's split bit beside its mode bit.
  void SplitPDRequest() {
    lineState_.sdpConfig = sdp_config::kMode | (1u << 14);
    splitPDState_ = q6isp::core::eSplitPDState::kEnableRequested;
  }
  void UnpackedFormatSet(uint32_t format) {
    namespace mode = q6isp::core_cmd::capture_mode;
    uint64_t word = 0;
    word = mode::kPixelFormat.with(word, format);
    word = mode::kPacking.with(word, 1);
    captureModeWord_ = word;
  }
};

/// An output DMA that records its completions as (bank selected, enable) pairs.
class OutputDma final : public CDMADrv {
 public:
  OutputDma() : CDMADrv("OutputDma", nullptr, hal::Window{}, hal::Window{}) {}
  std::vector<std::pair<uint32_t, bool>> completions;
  uint32_t width = 0;  ///< The region the DMA writes.
  uint32_t height = 0;
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  void RegisterBankSelect(eRegisterBankSelection bank) override { bank_ = bank; }
  void Config(uint32_t, uint32_t, eDMAPixelFormat, eFEPixelPackType,
              eDMACompandExpandType) override {}
  void ConfigFormat(eDMAPixelFormat, eFEPixelPackType, eDMACompandExpandType) override {}
  void Enable(bool on) override { completions.emplace_back(bank_, on); }
  void CmpEnable(bool on) override { completions.emplace_back(bank_, on); }
  void DMAConfig(uint64_t, uint32_t, uint32_t, uint32_t) override {}
  void RTTraffic(bool) override {}
  void DMACmpConfig(uint64_t, uint32_t, uint32_t) override {}
  void DMACmpConfig(uint64_t, uint32_t, uint32_t, uint32_t) override {}
  void DMAConfigBaseStride(uint64_t, uint32_t) override {}
  void PixelScaleOffsetConfig(uint32_t, uint32_t, bool) override {}
  void RegionSet(uint32_t, uint32_t, uint32_t, uint32_t) override {}
  void RegionGet(uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h) override {
    *x = 0;
    *y = 0;
    *w = width;
    *h = height;
  }
  void DMAConfigInfoGet(uint32_t, sCIspMetaDataShared*) override {}
  uint32_t Bank() const { return bank_; }

 private:
  uint32_t bank_ = 0;
};

class Buffers {
 public:
  CBuffer* Take() { return pool_.Get(os::kNoWait); }
  size_t Free() const { return pool_.BufferInPoolGet(); }
  CBufferPool* Pool() { return &pool_; }

 private:
  static constexpr vrn::PlaneFormat kPlane{.size = 1024};
  CBufferPoolStatic pool_{"PinBuffers", nullptr, kPinBuffers, std::span(&kPlane, 1)};
};

std::unique_ptr<Filter> Make() { return std::unique_ptr<Filter>(new Filter()); }

void ItsThirtyEventsAreItsWaitList() {
  auto filter = Make();
  uint32_t count = 0;
  const SEMA* list = filter->SignalListGet(&count);
  SELF_CHECK(count == 30 && list != nullptr);
  SELF_CHECK(filter->SignalListGet().size() == 30);
  SELF_CHECK(list[static_cast<size_t>(eCoreEvent::kFrameStart)] ==
             filter->EventGet(eCoreEvent::kFrameStart));
  SELF_CHECK(filter->EventSignalGet(eCaptureEvent::kFrameEnd) ==
             filter->EventGet(eCoreEvent::kFrameEnd));
}

void AMetadataPoolHoldsWholeRecords() {
  auto filter = Make();
  static constexpr vrn::PlaneFormat kShort{.size = 10751};
  static constexpr vrn::PlaneFormat kWhole{.size = 10752};
  CBufferPoolStatic shortPool{"Short", nullptr, 1, std::span(&kShort, 1)};
  CBufferPoolStatic wholePool{"Whole", nullptr, 1, std::span(&kWhole, 1)};
  SELF_CHECK(filter->Pool(kMetadataPool, &shortPool) == -1);
  SELF_CHECK(filter->Pool(kMetadataPool, &wholePool) == 0);
  SELF_CHECK(filter->Pool(kMetadataPool, nullptr) == 0);
}

void BuffersThatAreNotForwardedAreReleased() {
  auto filter = Make();
  Buffers buffers;
  // Focus results and the pins that expect none: each buffer goes back.
  for (size_t pin : {1u, 8u, 9u, 10u}) {
    std::array<CBuffer*, 2> message{buffers.Take(), buffers.Take()};
    filter->Deliver(pin, message);
    SELF_CHECK(buffers.Free() == kPinBuffers);
  }
}

void AStreamsFirstRecordTakesTheDefaults() {
  static constexpr vrn::PlaneFormat kRecord{.size = sizeof(q6isp::sMetaData)};
  CBufferPoolStatic pool{"Records", nullptr, 2, std::span(&kRecord, 1)};
  {
    auto filter = Make();
    SELF_CHECK(filter->Pool(kMetadataPool, &pool) == 0);
    filter->MetaBufferGet();
    const q6isp::sMetaData* record = filter->Record();
    SELF_CHECK(record != nullptr);
    if (record == nullptr) return;
    SELF_CHECK(record->head.valid == 1);
    // The white balance without a stored value, 4.12.
    SELF_CHECK(record->head.colourGains.r.get() == 0x1DBB);
    SELF_CHECK(record->head.colourGains.gr.get() == 0x1000);
    SELF_CHECK(record->head.colourGains.b.get() == 0x23DF);
    filter->MetaBufferRelease();
    SELF_CHECK(pool.BufferInPoolGet() == 2);
    SELF_CHECK(filter->Pool(kMetadataPool, nullptr) == 0);
  }
}

void TheHostMetadataStartsWithItsFixedSections() {
  auto filter = Make();
  filter->LayOut();
  const q6isp::HostMetaDataLayout& layout = filter->HostMetaLayoutGet();
  // From the header's end, each enabled section at a multiple of 4.
  SELF_CHECK(layout.Offset(0) == 268);
  SELF_CHECK(layout.Offset(1) == 268 + 760);
  SELF_CHECK(layout.Offset(2) == 268 + 760 + 4280);
  SELF_CHECK(layout.Offset(11) == 0 && layout.Offset(12) == 0);
  SELF_CHECK(layout.Enabled(29) && !layout.Enabled(28));
}

void EveryHundredAndTwentyEighthSifErrorIsAMipiError() {
  auto filter = Make();
  const os::Semaphore mipi = filter->EventGet(eCoreEvent::kMipiError);
  for (int i = 0; i < 127; ++i) (void)filter->ProcessSifError();
  SELF_CHECK(!os::IsSignalled(mipi));
  (void)filter->ProcessSifError();
  SELF_CHECK(os::IsSignalled(mipi));
  SELF_CHECK(filter->ErrorCountersGet().sifErrorCount == 128);
  // Without a MIPI receiver the error only logs and marks the frame.
  SELF_CHECK(filter->SignalProcessor(mipi) == 0);
  SELF_CHECK((filter->FrameErrors() & 1) != 0);
}

void ATimeOutBeforeStreamingOnlyLogs() {
  auto filter = Make();
  SELF_CHECK(filter->SignalProcessor(filter->EventGet(eCoreEvent::kFrameDoneTimeout)) == 0);
  // An event that is none of the filter's.
  SELF_CHECK(filter->SignalProcessor(0) == -1);
}

/// A pool of host-metadata buffers as the filter lays them out, bound to its port 5.
class HostMetadata {
 public:
  explicit HostMetadata(Filter& filter)
      : plane_{.size = filter.HostMetaSizeGet()},
        pool_{"HostMeta", nullptr, 2, std::span(&plane_, 1)},
        filter_(filter) {
    SELF_CHECK(filter.Pool(5, &pool_) == 0);
  }
  ~HostMetadata() { (void)filter_.Pool(5, nullptr); }
  size_t Free() const { return pool_.BufferInPoolGet(); }

 private:
  vrn::PlaneFormat plane_;
  CBufferPoolStatic pool_;
  Filter& filter_;
};

/// A pool of whole records bound to the filter's port 4, unbound again at the end; the filter's
/// records go back to it.
class Records {
 public:
  explicit Records(Filter& filter) : filter_(filter) {
    SELF_CHECK(filter.Pool(kMetadataPool, &pool_) == 0);
  }
  ~Records() {
    filter_.MetaBufferRelease();
    SELF_CHECK(pool_.BufferInPoolGet() == kCount);
    (void)filter_.Pool(kMetadataPool, nullptr);
  }

 private:
  static constexpr size_t kCount = 3;
  static constexpr vrn::PlaneFormat kRecord{.size = sizeof(q6isp::sMetaData)};
  CBufferPoolStatic pool_{"Records", nullptr, kCount, std::span(&kRecord, 1)};
  Filter& filter_;
};

template <typename T>
T At(CBuffer* buffer, size_t offset) {
  T value{};
  std::memcpy(&value, buffer->DataGet().data() + offset, sizeof(T));
  return value;
}

void TheHostMetadataHeaderIsTheFramesStart() {
  auto filter = Make();
  filter->LayOut();
  static constexpr vrn::PlaneFormat kRecord{.size = sizeof(q6isp::sMetaData)};
  CBufferPoolStatic records{"Records", nullptr, 2, std::span(&kRecord, 1)};
  SELF_CHECK(filter->Pool(kMetadataPool, &records) == 0);
  filter->MetaBufferGet();
  {
    HostMetadata pool(*filter);
    SELF_CHECK(filter->MiscBufferRequest() == 0);
    CBuffer* buffer = filter->CurrentHostMetaBufferGet();
    SELF_CHECK(buffer != nullptr);
    if (buffer == nullptr) return;
    // Without an image sensor the directory names no section.
    SELF_CHECK(At<uint32_t>(buffer, 16) == 0);
    sCaptureFrameTimes& times = filter->FrameTimesGet();
    times.frameStartTime = 0x1'2345'6789;
    times.frameStartCount = 7;
    filter->UpdateHostMetaData(buffer);
    SELF_CHECK(At<uint16_t>(buffer, 0) == 0x0A03);
    SELF_CHECK(At<uint32_t>(buffer, 4) == 0x2345'6789 && At<uint32_t>(buffer, 8) == 1);
    SELF_CHECK(At<uint32_t>(buffer, 12) == 7);
    // Section 0 holds the channel at its byte 458.
    const uint32_t section0 = filter->HostMetaLayoutGet().Offset(0);
    SELF_CHECK(section0 == 268 && At<uint16_t>(buffer, section0 + 458) == kChannel);
    filter->BuffersRelease();
    SELF_CHECK(pool.Free() == 2);
  }
  filter->MetaBufferRelease();
  SELF_CHECK(records.BufferInPoolGet() == 2);
  (void)filter->Pool(kMetadataPool, nullptr);
}

// Each motion record (capture_test::DecodedMotionRecord's) becomes one sample of section 21 in the
// host's fixed point (attitude x 2^30, the rest x 2^16, truncated), until the section holds 110.
void MotionRecordsBecomeSamplesUntilTheSectionIsFull() {
  auto filter = Make();
  filter->LayOut();
  SELF_CHECK(filter->HostMetaSectionEnable(21, true));
  HostMetadata pool(*filter);
  SELF_CHECK(filter->MiscBufferRequest() == 0);
  CBuffer* host = filter->CurrentHostMetaBufferGet();
  if (host == nullptr) return;
  const uint32_t section = filter->HostMetaLayoutGet().Offset(21);
  Buffers buffers;
  for (uint64_t i = 0; i < 112; ++i) {
    const sMotionDataMeta record = capture_test::DecodedMotionRecord(600'000 + 6'000 * i, i + 1);
    std::array<CBuffer*, 1> message{buffers.Take()};
    if (message[0] == nullptr) return;
    std::memcpy(message[0]->DataGet().data(), &record, sizeof(record));
    filter->Deliver(7, message);
  }
  SELF_CHECK(At<uint16_t>(host, section + 2) == 110);
  const size_t second = section + 8 + 100;
  SELF_CHECK(At<uint64_t>(host, second) == 606'000 && At<uint64_t>(host, second + 8) == 102'000);
  SELF_CHECK(At<uint16_t>(host, second + 16) == 2 && At<uint16_t>(host, second + 20) == 0x5A5A);
  SELF_CHECK(At<uint16_t>(host, second + 22) == 2);
  SELF_CHECK(At<int32_t>(host, second + 24) == 536'870'912);   // 0.5 x 2^30
  SELF_CHECK(At<int32_t>(host, second + 28) == -268'435'456);  // -0.25 x 2^30
  SELF_CHECK(At<int32_t>(host, second + 40) == 65'536);        // 1.0 x 2^16
  SELF_CHECK(At<int32_t>(host, second + 44) == -163'840);      // -2.5 x 2^16
  SELF_CHECK(At<uint32_t>(host, second + 80) == 1);            // acceleration valid
  SELF_CHECK(At<int32_t>(host, second + 84) == 49'152);        // 0.75 x 2^16
  SELF_CHECK(At<int32_t>(host, second + 96) == 8'192);         // 0.125 x 2^16
  // The last sample is the 110th record's.
  SELF_CHECK(At<uint16_t>(host, section + 8 + 100 * 109 + 22) == 110);
  SELF_CHECK(buffers.Free() == kPinBuffers);
  filter->BuffersRelease();
}

/// A sensor with a split readout over region {64, 32}-{575, 447} at 10 bits a value, scaling codes
/// 2 and 3 (capture_test::SplitRegionSet gives its words).
class SplitSensor final : public CImageSensorSimulated {
 public:
  SplitSensor() : CImageSensorSimulated("SplitSensor", nullptr, false, ModeTable(640, 480)) {
    split.capacity = capture_test::kSplitCapacity;
    split.capable = 1;
    capture_test::SplitRegionSet(split);
  }
  using CImageSensorSimulated::StreamingStart;
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  const sSensorSplitPDConfig* GetSplitPDConfig() override { return &split; }
  uint32_t SplitPDOnGet() override { return on; }
  int SplitPDEnable(bool enable) override {
    on = enable ? 1 : 0;
    return 0;
  }
  uint32_t SplitPDCropSet(unsigned short, unsigned short, unsigned short, unsigned short) override {
    return 0;
  }

  sSensorSplitPDConfig split{};
  uint32_t on = 0;
};

// A zoom step that switches the split readout on gives the record the whole split block from
// the sensor's readout; while the readout is not active, only the on byte follows the sensor.
void AZoomStepFillsTheSplitBlockFromTheSensor() {
  auto filter = Make();
  Records records(*filter);
  filter->MetaBufferGet();
  q6isp::sMetaData* record = filter->Record();
  if (record == nullptr) return;
  SplitSensor sensor;
  filter->SensorSet(&sensor);
  filter->SplitPDRequest();
  const q6isp::sMetaDataSplitPD& block = record->splitPD;
  for (const uint8_t active : {0, 1}) {
    sensor.split.active = active;
    std::memset(&record->splitPD, 0xA5, sizeof(record->splitPD));
    filter->UpdateZoomParam();
    SELF_CHECK(sensor.on == 1 && block.splitPDOn == 1);
    if (active == 0) {
      SELF_CHECK(block.startX.get() == 0xA5A5'A5A5 && block.pattern.get() == 0xA5A5'A5A5);
      continue;
    }
    SELF_CHECK(block.timeUs.get() != 0xA5A5'A5A5'A5A5'A5A5);
    SELF_CHECK(block.startX.get() == 64 && block.startY.get() == 32);
    SELF_CHECK(block.width.get() == 512 && block.height.get() == 416);
    const uint32_t words[6] = {53'264, 80, 128, 64, 208, 384};
    for (size_t k = 0; k < 6; ++k) SELF_CHECK(block.offsetPitch[k].get() == words[k]);
    SELF_CHECK(block.pixelCount.get() == 0x0012'3450);
    SELF_CHECK(block.pattern.get() == 1);  // 10-bit values
    SELF_CHECK(block.lineMask == 4 && block.secondMode == 3);
  }
  filter->SensorSet(nullptr);
}

void ATimeOutWhileStreamingNotifiesTheChannel() {
  auto filter = Make();
  CPipe notices("Notices", nullptr, 4);
  notices.AttachFilter(CPipe::AnonymousConsumer());
  filter->Output(3, &notices);
  filter->StreamingStartedSet();
  SELF_CHECK(filter->SignalProcessor(filter->EventGet(eCoreEvent::kFrameDoneTimeout)) == 0);
  vrnMsg message;
  SELF_CHECK(notices.Pend(&message, os::kNoWait) == 0);
  uint32_t kind = 1;
  uint32_t channel = 9;
  std::memcpy(&kind, message.data, sizeof(kind));
  std::memcpy(&channel, message.data + 12, sizeof(channel));
  SELF_CHECK(kind == 0 && channel == kChannel);
  filter->Output(3, nullptr);
}

void APauseSetsItsMinimumFromTheFramePeriod() {
  auto filter = Make();
  // 8.8 frames a second of a 33,333 µs frame.
  filter->FrameRateSet(7680);
  q6isp::core::sCoreStreamPause& pause = filter->StreamPauseGet();
  pause.state = 1;
  pause.enabled = 1;
  // Two more rising synchronisations count down; the third pauses.
  (void)filter->ProcessRVSync();
  SELF_CHECK(pause.state == 2);
  (void)filter->ProcessRVSync();
  SELF_CHECK(pause.state == 3);
  // Paused right after the rising synchronisation: the rest of this frame and a millisecond.
  filter->LastRisingSyncSet(IspTimeCodeGet());
  (void)filter->ProcessRVSync();
  SELF_CHECK(pause.state == 4);
  // (33,333 - 0 + 1,000) / 100, in 100 µs units.
  SELF_CHECK(pause.minimum == 343);
}

// A replay that does not loop: its host buffers stay until its last frame is done, then go back
// and the deferred replay command is acknowledged.
void AReplaysLastFrameReturnsTheHostBuffers() {
  auto filter = Make();
  Buffers buffers;
  sReplayControl& replay = filter->Replay();
  replay.frameCount = 2;
  replay.inputType = 2;
  replay.pInputRawBuffer = buffers.Take();
  replay.pInputHostMetaBuffer = buffers.Take();
  filter->ReplayDeferredSet();
  replay.frameIndex = 1;
  SELF_CHECK(filter->OneFrameDone() == 0);
  SELF_CHECK(buffers.Free() == kPinBuffers - 2 && filter->ReplayDeferredGet());
  replay.frameIndex = 2;
  SELF_CHECK(filter->OneFrameDone() == 0);
  SELF_CHECK(buffers.Free() == kPinBuffers);
  SELF_CHECK(replay.pInputRawBuffer == nullptr && replay.pInputHostMetaBuffer == nullptr);
  SELF_CHECK(!filter->ReplayDeferredGet());
  SELF_CHECK(filter->CountersGet().replayProcessedFrames == 2);
}

// The frame end completes the output DMA's main plane and, while the side stream runs, its plane
// on the second bank, the main bank selected again after it.
void AFrameEndCompletesTheSideStreamsPlaneToo() {
  for (const bool sifr : {false, true}) {
    auto filter = Make();
    OutputDma dma;
    filter->OutputDmaSet(&dma);
    filter->ModeForce(q6isp::core::streaming_mode::kDmaOtf);
    if (sifr) filter->SifrActiveSet();
    SELF_CHECK(filter->OneFrameDone() == 0);
    const std::vector<std::pair<uint32_t, bool>> main{{0, false}};
    const std::vector<std::pair<uint32_t, bool>> both{{0, false}, {1, false}};
    SELF_CHECK(dma.completions == (sifr ? both : main));
    SELF_CHECK(dma.Bank() == 0);
    filter->OutputDmaSet(nullptr);
  }
}

// The DMA check finds a raw buffer smaller than the region the output DMA writes: 32 pixels of
// 16 bits a line fill the 1,024-byte buffer in 16 lines, not in 17.
void TheDmaCheckFindsABufferTooSmallForItsRegion() {
  auto filter = Make();
  Buffers buffers;
  OutputDma dma;
  CBuffer* raw = buffers.Take();
  filter->OutputDmaSet(&dma);
  filter->RawBufferSet(raw);
  filter->UnpackedFormatSet(kRaw14);
  dma.width = 32;
  dma.height = 16;
  SELF_CHECK(filter->ValidateSifDMAConfig() == 0);
  dma.height = 17;
  SELF_CHECK(filter->ValidateSifDMAConfig() == 1);
  filter->RawBufferSet(nullptr);
  filter->OutputDmaSet(nullptr);
  raw->Release();
}

// A frame prepared again before it ended (a missed arm) takes a raw buffer again: the one it held
// goes back to its pool, which a channel's tear-down would otherwise wait for for ever.
void ARawBufferTakenAgainGivesBackTheOneHeld() {
  auto filter = Make();
  Buffers buffers;
  SELF_CHECK(filter->Pool(0, buffers.Pool()) == 0);
  filter->RawSizeSet(16, 8);
  for (int preparation = 0; preparation < 3; ++preparation) {
    SELF_CHECK(filter->RawBufferRequest(true) == 0);
    SELF_CHECK(buffers.Free() == kPinBuffers - 1);
  }
  filter->Release();
  SELF_CHECK(buffers.Free() == kPinBuffers);
  SELF_CHECK(filter->Pool(0, nullptr) == 0);
}

// The core filter's black level averages the main reading and its second output; the second
// readout only gives the newest value. Two frames of 100, 40 and 70.
void TheBlackLevelAveragesTheSecondOutput() {
  auto filter = Make();
  q6isp::CDynamicBlackLevel& level = filter->BlackLevelGet();
  level.SetPerChannelDynamic(1);
  level.SetUniform(0);
  for (int frame = 0; frame < 2; ++frame) {
    level.SlotA() = {{100, 100, 100, 100}, 100};
    level.SlotC() = {{40, 40, 40, 40}, 40};
    (void)level.TrackGain(0x100);
    level.SlotB() = {{70, 70, 70, 70}, 70};
    level.TakeLatest(11);
    level.Advance(11);
  }
  using Level = q6isp::CDynamicBlackLevel;
  SELF_CHECK(level.ResultGet(Level::kAveragedMain).channel[2] == 100);
  SELF_CHECK(level.ResultGet(Level::kAveragedSecond).channel[2] == 40);
  SELF_CHECK(level.ResultGet(Level::kLatestSecond).channel[2] == 70);
}

// The flash sequence's white-balance signal marks the same done flags that the white-balance
// results do: the next frame's record carries them. (Mode 5 arms nothing, so the record stays.)
void TheFlashWhiteBalanceSignalMarksTheFrame() {
  auto filter = Make();
  Records records(*filter);
  filter->MetaBufferGet();
  filter->SignalFlashAWBDone(false);
  filter->NewFrameProcessing(q6isp::core::streaming_mode::kReprocess5);
  const q6isp::sMetaData* record = filter->Record();
  SELF_CHECK(record != nullptr && q6isp::core::CoreFlagsOf(*record).flagB == 0);
  filter->SignalFlashAWBDone(true);
  filter->NewFrameProcessing(q6isp::core::streaming_mode::kReprocess5);
  record = filter->Record();
  SELF_CHECK(record != nullptr && q6isp::core::CoreFlagsOf(*record).flagB == 1);
}

// The flash sequence's words of the frame go into every new record: a first pre-flash's
// exposure step (flash stage 3, white-balance stage 2) shows in the next record's flash block.
void TheFlashSequencesWordsReachTheRecord() {
  auto filter = Make();
  Records records(*filter);
  filter->MetaBufferGet();
  const q6isp::sMetaData* record = filter->Record();
  SELF_CHECK(record != nullptr && q6isp::capture::FlashStateOf(*record).stageWord[0].get() == 1);
  (void)capture_flash::FlashSequence<CImageCaptureCore>::FSMFlashPreflash1AEUpdate(filter.get());
  filter->MetaBufferGet();
  record = filter->Record();
  SELF_CHECK(record != nullptr);
  if (record == nullptr) return;
  const q6isp::capture::sFlashStateBlock flash = q6isp::capture::FlashStateOf(*record);
  SELF_CHECK(flash.stageWord[0].get() == 3 && flash.stageWord[1].get() == 2);
  SELF_CHECK(flash.stageWord[2].get() == 1 && flash.strengthRatio.get() == 256);
}

// A slave camera's record takes its master's white balance, G twice, with the largest over the
// smallest main gain in Q12; a record whose white balance is locked keeps its own.
void ASlaveTakesItsMastersWhiteBalance() {
  auto filter = Make();
  Records records(*filter);
  filter->MetaBufferGet();
  q6isp::sSlaveCameraAWBParam master{};
  master.gain[0] = 0x1C00;  // 1.75
  master.gain[1] = 0x1000;
  master.gain[2] = 0x2400;  // 2.25
  master.colorRatioX = 0.5F;
  master.valid = 1;
  filter->SlaveAWBGainUpdate(&master);
  q6isp::sMetaData* record = filter->Record();
  SELF_CHECK(record != nullptr);
  if (record == nullptr) return;
  const q6isp::sAWBMetaData& awb = record->awb;
  SELF_CHECK(awb.wbGain[0].get() == 0x1C00 && awb.wbGain[1].get() == 0x1000 &&
             awb.wbGain[2].get() == 0x1000 && awb.wbGain[3].get() == 0x2400);
  SELF_CHECK(awb.gainRatio.get() == 9216);  // 2.25 / 1.0 in Q12
  SELF_CHECK(awb.wpPair[0].get() == 2048 && awb.frameFlags.get() == 1);
  // Locked: the master's next gains do not reach the record.
  record->awb.flashLock = 1;
  master.gain[0] = 0x3000;
  filter->SlaveAWBGainUpdate(&master);
  SELF_CHECK(record->awb.wbGain[0].get() == 0x1C00);
}

/// A stabiliser that answers every operation without moving.
class StillStabiliser final : public COisDevice {
 public:
  StillStabiliser() : COisDevice("StillOis", nullptr, nullptr, 0) {}
  int MoveToPosition(unsigned short) override { return 0; }
  int OisMoveToPosition(int, int, int*, int*) override { return 0; }
  int OisTriggerPositionRead() override { return 0; }
  int OisGetPosition(int*, int*, bool) override { return 0; }
  void OisGetLastDriveValue(int*, int*) override {}
  void OisGetRawActuatorValue(short*, short*) override {}
  bool OisGetActuatorIsSaturated() override { return false; }
  int OisGetMeanTilvarCurrent() override { return 0; }
  int OisStandby() override { return 0; }
  int OisSetRawActuatorValue(short, short) override { return 0; }
  int OisGetRawSensorMeasurement(short*, short*, bool, short*, short*) override { return 0; }
  int OisTemperatureGet(unsigned short*) override { return 0; }
  void OisCalibrationDataGet(sOisCalData*) override {}
  int OisCalibrationDataSet(const sOisCalData*) override { return 0; }
  int OisPositionConstrained(int&, int&) override { return 0; }
  void OisTravelLimitsGet(int*, int*, int*, int*, bool, bool) override {}
};

// The lens controller hears of every frame, but gets the frame's record only when the record says
// it was captured: a frame whose arm was skipped has none, whatever the next arm set since.
void TheLensControllerGetsTheRecordOfCapturedFramesOnly() {
  auto filter = Make();
  StillStabiliser ois;
  filter->StabiliserAttach(&ois);
  filter->StreamingStartedSet();
  filter->LayOut();
  CPipe lens("Lens", nullptr, 4);
  lens.AttachFilter(CPipe::AnonymousConsumer());
  filter->Output(9, &lens);
  Records records(*filter);
  filter->MetaBufferGet();
  HostMetadata host(*filter);
  SELF_CHECK(filter->MiscBufferRequest() == 0);
  CBuffer* const frame = filter->HeldBuffersGet().metadata;
  for (const uint8_t captured : {0, 1}) {
    q6isp::sMetaData* record = filter->Record();
    if (record == nullptr) return;
    q6isp::core::sCoreFrameFlags flags = q6isp::core::CoreFlagsOf(*record);
    flags.capture = captured;
    q6isp::core::CoreFlagsSet(*record, flags);
    filter->CaptureFlagSet(1);
    (void)filter->CaptureDataSend(frame);
    vrnMsg message;
    SELF_CHECK(lens.Pend(&message, os::kNoWait) == 0);
    const auto references = message.References();
    SELF_CHECK(references.size() == 7 && references[1] == (captured != 0 ? frame : nullptr));
    for (CBuffer* buffer : references) {
      if (buffer != nullptr) buffer->Release();
    }
  }
  filter->BuffersRelease();
  filter->Output(9, nullptr);
  filter->StabiliserAttach(nullptr);
}

constexpr self_test::Case kCases[] = {
    {"events", ItsThirtyEventsAreItsWaitList},
    {"metadata pool", AMetadataPoolHoldsWholeRecords},
    {"unforwarded buffers", BuffersThatAreNotForwardedAreReleased},
    {"first record", AStreamsFirstRecordTakesTheDefaults},
    {"host metadata layout", TheHostMetadataStartsWithItsFixedSections},
    {"sif errors", EveryHundredAndTwentyEighthSifErrorIsAMipiError},
    {"time-out before streaming", ATimeOutBeforeStreamingOnlyLogs},
    {"host metadata header", TheHostMetadataHeaderIsTheFramesStart},
    {"motion samples", MotionRecordsBecomeSamplesUntilTheSectionIsFull},
    {"zoom split block", AZoomStepFillsTheSplitBlockFromTheSensor},
    {"time-out notice", ATimeOutWhileStreamingNotifiesTheChannel},
    {"stream pause", APauseSetsItsMinimumFromTheFramePeriod},
    {"replay end", AReplaysLastFrameReturnsTheHostBuffers},
    {"side stream plane", AFrameEndCompletesTheSideStreamsPlaneToo},
    {"dma check", TheDmaCheckFindsABufferTooSmallForItsRegion},
    {"raw buffer taken again", ARawBufferTakenAgainGivesBackTheOneHeld},
    {"black level", TheBlackLevelAveragesTheSecondOutput},
    {"flash white balance", TheFlashWhiteBalanceSignalMarksTheFrame},
    {"flash words", TheFlashSequencesWordsReachTheRecord},
    {"slave white balance", ASlaveTakesItsMastersWhiteBalance},
    {"lens controller record", TheLensControllerGetsTheRecordOfCapturedFramesOnly},
};

}  // namespace

void target_task() {
  self_test::Run(kCases);
  os::Terminate(os::kThisTask);
}
