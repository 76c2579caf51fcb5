// The core capture filter's raw replay: the command and its state machine "FSMReplay", the
// metadata and raw files of each replayed frame, its start and stop, and the replay's inputs by
// channel. A replay never goes on without what it reads: a missing host buffer, allocation or
// file ends it.
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/core_command_records.h"
#include "q6isp/filters/IC/replay/host_record.h"
#include "q6isp/filters/IC/replay/replay_input.h"
#include "q6isp/wire/back_channel.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CTimeProfiler.h"
#include "vrn/os/environment.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreReprocess";

/// "FSMReplay"'s states and events.
enum ReplayState : int { kIdle = 0, kBusy = 1, kQueued = 2 };
enum ReplayEvent : int { kRequest = 0, kDone = 1, kReset = 2 };

constexpr size_t kReplayAlignment = 64;
/// The replay input's data source is its SIF DMA input + 5.
constexpr int kReplaySourceBase = 5;
constexpr eRegisterBank kNoSecondBank = 255;
/// The replay input's input selection is its SIF DMA input + 4.
constexpr uint32_t kReplaySelectionBase = 4;
/// Destinations: the front-end processing inputs from 540, the sensor interfaces' from 535.
constexpr uint32_t kFepDestination = 540;
constexpr uint32_t kSifDestination = 535;
/// A sensor interface's input word holds 0 from reset: it takes its own link. Input selection
/// writes 0 for any selection the interface does not accept, this one included.
constexpr uint32_t kSifOwnLink = 0;
constexpr uint32_t kSifCount = 5;
constexpr uint32_t kReplayThroughSifArgument = 16;
constexpr uint32_t kReplayBeforeStreaming = 4;  ///< Boot argument 16's bit.
constexpr uint16_t kCompressionModeVersion = 2330;

// The input section's fields the replay takes its raw format from.
constexpr size_t kSampleSize = 68;
constexpr size_t kPacking = 70;
constexpr size_t kCompressed = 660;
constexpr size_t kCompressionMode = 757;
constexpr size_t kOutputWidth = 24;
constexpr size_t kOutputHeight = 26;
constexpr size_t kSecondWidth = 412;
constexpr size_t kBytesPerLine = 94;
constexpr size_t kCaptureModeWord = 400;
constexpr size_t kSecondHeight = 414;

}  // namespace

/// A condition the replay needs, logged as failed at the caller's line; the replay then ends
/// rather than stopping the processor.
#define ReplayAssertLog(condition) \
  (void)CLogger::Assert(vrn::prefix::kAssert, kLogSource, __LINE__, "%s", condition)

const sCFSMElem CImageCaptureCore::icFSMDefinitionReplay[] = {
    fsm::Begin("FSMReplay"),
    fsm::State(kIdle, "Idle"),
    fsm::On(kRequest, "Request", kBusy, "Busy",
            &fsm::Action<&CImageCaptureCore::FSMProcessReplayCmd>),
    fsm::State(kBusy, "Busy"),
    fsm::On(kDone, "Done", kIdle, "Idle"),
    fsm::On(kRequest, "Request", kQueued, "Queued"),
    fsm::On(kReset, "Reset", kIdle, "Idle"),
    fsm::State(kQueued, "Queued"),
    fsm::On(kDone, "Done", kBusy, "Busy", &fsm::Action<&CImageCaptureCore::FSMProcessReplayCmd>),
    fsm::On(kReset, "Reset", kIdle, "Idle"),
    fsm::End(),
};

uint32_t CImageCaptureCore::ReplayFrameCountGet() const {
  return static_cast<uint32_t>(replay_.frameCount);
}

bool CImageCaptureCore::ReplayActive() const { return replay_.frameCount != 0; }

int CImageCaptureCore::ReplayGetDMAInputIndex() {
  return q6isp::replay::CoreReplayDmaInput(channel_);
}

int CImageCaptureCore::InputSourceGet(int mode) {
  return q6isp::replay::InputSourceOf(mode, sifIndex_);
}

int CImageCaptureCore::ReplayCommand(const sReplayControl& request) {
  // Channel 5 has no replay input: its "input + 5" would drive the fourth sensor interface.
  if (ReplayGetDMAInputIndex() < 0) {
    VRN_ERROR("%s: no replay input on channel %u\n", NameGet(), static_cast<unsigned>(channel_));
    return -1;
  }
  replayPending_ = request;
  return fsmReplay_ != nullptr ? CFSM::PostCallback(fsmReplay_, kRequest) : -1;
}

void CImageCaptureCore::ReplayEnd() {
  replay_.frameCount = 0;
  replayStopOwed_ = 0;
  // A replay that a start began and that ends before its frames ran hands the camera back as the
  // stop would: its devices on their own buses, its frames watched as live ones.
  if (replayDevicesDetached_ != 0) DetachedDevicesRestore();
  // What a replay that ends early took (the frame's host metadata it retained, its file
  // buffers) goes back as at its stop: the host's buffer would be lost else.
  ReplayRelease();
  // A replay that ends before its frames ran answers the command that waits for it: no frame
  // done will.
  if (replayDeferred_ != 0) ReplayAcknowledge();
  if (fsmReplay_ != nullptr) (void)CFSM::PostCallback(fsmReplay_, kReset);
}

void CImageCaptureCore::ReplayInputFormatTake(std::span<const std::byte> metadata) {
  const q6isp::replay::HostRecord record(
      std::span<std::byte>(const_cast<std::byte*>(metadata.data()), metadata.size()));
  replay_.sampleSizeCode = record.U16(0, kSampleSize) & 0xFF;
  replay_.packingCode = record.U16(0, kPacking) & 0xF;
  replay_.compressed = record.U8(0, kCompressed) != 0 ? 1 : 0;
  replay_.compressionMode =
      record.Version() >= kCompressionModeVersion ? record.U8(0, kCompressionMode) : 0;
}

int CImageCaptureCore::FSMProcessReplayCmd() {
  const sReplayControl& request = replayPending_;
  replay_.mode = request.mode;
  std::memcpy(replay_.rawFileName, request.rawFileName, sizeof replay_.rawFileName);
  std::memcpy(replay_.metaFileName, request.metaFileName, sizeof replay_.metaFileName);
  replay_.frameCount = request.frameCount;
  replay_.inputType = request.inputType;
  replay_.pInputRawBuffer = request.pInputRawBuffer;
  replay_.pInputHostMetaBuffer = request.pInputHostMetaBuffer;
  replay_.ackOnFrame = request.ackOnFrame;
  replay_.frameIndex = 0;
  if (replay_.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers)) {
    if (replay_.pInputRawBuffer == nullptr) ReplayAssertLog("h->replay.pInputRawBuffer != 0");
    if (replay_.pInputHostMetaBuffer == nullptr)
      ReplayAssertLog("h->replay.pInputHostMetaBuffer != 0");
    if (replay_.pInputRawBuffer == nullptr || replay_.pInputHostMetaBuffer == nullptr) {
      ReplayEnd();
      return 0;
    }
  }
  // A request of no frames starts no replay, and nothing else would answer it.
  if (replay_.frameCount == 0) {
    ReplayEnd();
    return 0;
  }
  frameErrorFlags_ = static_cast<uint16_t>(frameErrorFlags_ & ~1U);
  // Step 5: once the sensor streams, the next frame is the replay's.
  if (streamingStarted_ != 0) {
    NewFrameProcessing(streamingMode_);
    return 0;
  }
  // Step 4.
  uint32_t argument = 0;
  if (CEnvironment::instance != nullptr &&
      CEnvironment::instance->BootArg(kReplayThroughSifArgument, &argument) == 0 &&
      (argument & kReplayBeforeStreaming) != 0) {
    if (replay_.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers)) {
      ReplayInputFormatTake(replay_.pInputHostMetaBuffer->DataGet());
    } else if (ReplayReadMetaDataFile()) {
      ReplayInputFormatTake(
          std::span<const std::byte>(static_cast<const std::byte*>(replay_.pInputHostMetaData),
                                     replay_.inputHostMetaDataSize));
    }
  }
  // A filter started for reprocessed frames streams no sensor frame: its replay waits for a
  // channel start, and no frame answers the request now. The controller that waits for that
  // answer is the one that would end the reprocessing, so it is answered here. A frame prepared
  // for the replay at once would hold its buffers, in work, for a frame end that never comes.
  if (replayDeferred_ != 0) ReplayAcknowledge();
  return 0;
}

bool CImageCaptureCore::ReplayReadMetaDataFile() {
  q6isp::wire::sCIspCmdBackChannelDbgRPCFileInfo info{};
  if (!q6isp::replay::ReplayFileName(info.name, replay_, q6isp::replay::eFileKind::kMeta)) {
    VRN_ERROR("%s: replay metadata name does not fit the file request\n", NameGet());
    ReplayEnd();
    return false;
  }
  const auto length = static_cast<uint32_t>(strnlen(info.name, sizeof info.name));
  info.name_length = length;
  CRPCClient* channel = CRPCClient::instance;
  if (channel == nullptr || channel->FileInfo(&info) != 0) {
    VRN_ERROR("%s: Read %s (%p size %zu) failed!", NameGet(), info.name, replay_.pInputHostMetaData,
              static_cast<size_t>(replay_.inputHostMetaDataSize));
    ReplayEnd();
    return false;
  }
  const uint32_t size = info.word196;
  if (replay_.inputHostMetaDataSize < size || replay_.pInputHostMetaData == nullptr) {
    _vrnFree(replayMetaAllocation_);
    replayMetaAllocation_ = _vrnMalloc(size + kReplayAlignment);
    replay_.pInputHostMetaData = nullptr;
    replay_.inputHostMetaDataSize = 0;
    if (replayMetaAllocation_ == nullptr) {
      ReplayAssertLog("replay.pInputHostMetaData");
      ReplayEnd();
      return false;
    }
    const auto base = reinterpret_cast<uintptr_t>(replayMetaAllocation_);
    replay_.pInputHostMetaData = reinterpret_cast<void*>((base + kReplayAlignment - 1) /
                                                         kReplayAlignment * kReplayAlignment);
    replay_.inputHostMetaDataSize = size;
  }
  if (reinterpret_cast<uintptr_t>(replay_.pInputHostMetaData) % kReplayAlignment != 0) {
    ReplayAssertLog("((size_t)replay.pInputHostMetaData % 64) == 0");
    ReplayEnd();
    return false;
  }
  if (channel->FileRead(info.name, length, replay_.pInputHostMetaData, size, 0) != 0) {
    VRN_ERROR("%s: Read %s (%p size %zu) failed!", NameGet(), info.name, replay_.pInputHostMetaData,
              static_cast<size_t>(size));
    ReplayEnd();
    return false;
  }
  return true;
}

namespace {

/// A buffer of at least `size` bytes, 64-byte aligned, in place of the one `*allocation` holds.
void* GrowAligned(void** allocation, void** aligned, uint64_t* held, uint64_t size) {
  if (*aligned != nullptr && *held >= size) return *aligned;
  _vrnFree(*allocation);
  *aligned = nullptr;
  *held = 0;
  *allocation = size + kReplayAlignment > size ? _vrnMalloc(size + kReplayAlignment) : nullptr;
  if (*allocation == nullptr) return nullptr;
  const auto base = reinterpret_cast<uintptr_t>(*allocation);
  *aligned =
      reinterpret_cast<void*>((base + kReplayAlignment - 1) / kReplayAlignment * kReplayAlignment);
  *held = size;
  return *aligned;
}

}  // namespace

bool CImageCaptureCore::ReplayReadRawFile(uint64_t lines, uint64_t bytesPerLine) {
  if (replay_.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers)) {
    // The SIF DMA input reads the whole frame from the host's buffer: it must hold it.
    const size_t held = replay_.pInputRawBuffer->DataGet().size();
    if (bytesPerLine == 0 || held / bytesPerLine >= lines) return true;
    VRN_ERROR("%s: replay raw buffer of %zu bytes is short of %llu lines of %llu bytes\n",
              NameGet(), held, static_cast<unsigned long long>(lines),
              static_cast<unsigned long long>(bytesPerLine));
    ReplayEnd();
    return false;
  }
  q6isp::wire::sCIspCmdBackChannelDbgRPCFileInfo info{};
  if (!q6isp::replay::ReplayFileName(info.name, replay_, q6isp::replay::eFileKind::kRaw)) {
    VRN_ERROR("%s: replay raw name does not fit the file request\n", NameGet());
    ReplayEnd();
    return false;
  }
  // 64 bits: a frame of lines × bytes per line, each up to 16 bits.
  const uint64_t size = lines * bytesPerLine;
  if (GrowAligned(&replayRawAllocation_, &replay_.pInputRawData, &replay_.inputRawDataSize, size) ==
      nullptr) {
    ReplayAssertLog("replay->pInputRawData");
    ReplayEnd();
    return false;
  }
  if (reinterpret_cast<uintptr_t>(replay_.pInputRawData) % kReplayAlignment != 0) {
    ReplayAssertLog("((size_t)replay->pInputRawData % 64) == 0");
    ReplayEnd();
    return false;
  }
  const auto length = static_cast<uint32_t>(strnlen(info.name, sizeof info.name));
  CRPCClient* channel = CRPCClient::instance;
  if (size > UINT32_MAX || channel == nullptr ||
      channel->FileRead(info.name, length, replay_.pInputRawData, static_cast<uint32_t>(size), 0) !=
          0) {
    VRN_ERROR("%s: Read %s (%p size %zu) failed!", NameGet(), info.name, replay_.pInputRawData,
              static_cast<size_t>(size));
    ReplayEnd();
    return false;
  }
  return true;
}

size_t CImageCaptureCore::ReplayRawCopyToFrame(CBuffer* raw, size_t stride, uint64_t lines,
                                               uint64_t bytesPerLine) {
  if (replayThroughSif_ != 0 || lines == 0 || raw == nullptr) return 0;
  std::span<const std::byte> source;
  if (replay_.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers)) {
    source = replay_.pInputRawBuffer->DataGet();
  } else {
    source = std::span<const std::byte>(static_cast<const std::byte*>(replay_.pInputRawData),
                                        replay_.inputRawDataSize);
  }
  return q6isp::replay::ReplayRawCopy(raw->DataGet(), stride, source, bytesPerLine, lines);
}

void CImageCaptureCore::ReplayFrameAdvance(uint32_t rate) {
  ++frameTimes_.frameStartCount;
  // One frame period: 256 / rate seconds of the ISP time code; none for a rate of 0.
  frameTimes_.lastHardwareTime +=
      base::DivideOrZero(uint64_t{256} * IspTimestampFrequency(), uint64_t{rate});
  ++replay_.frameIndex;
  if (replay_.frameIndex >= replay_.frameCount && replay_.mode != 0) replay_.frameIndex = 0;
}

int CImageCaptureCore::ReplayStart() {
  replay_.frameIndex = 0;
  frameTimes_.lastHardwareTime = 0;
  NewFrameProcessing(streamingMode_);
  return 0;
}

int CImageCaptureCore::ReplayStop() {
  replayStopOwed_ = 0;
  // Loop-back replays already counted their last frame start.
  if (replay_.mode == 0) ++frameTimes_.frameStartCount;
  KS_signal(EventSignalGet(eCaptureEvent::kFrameStart));
  KS_signal(EventSignalGet(eCaptureEvent::kFrameEnd));
  const int input = ReplayGetDMAInputIndex();
  if (input >= 0 && CConfigDrv::instance != nullptr) {
    const auto source = static_cast<eDataSource>(input + kReplaySourceBase);
    const eRegisterBank bank = channel_ != 0 && channel_ != 3 ? 1 : 0;
    CConfigDrv::instance->DataDestinationConfig(source, q6isp::wire::kDestinationNone, 0);
    (void)CConfigDrv::instance->SourceGo(source, bank, kNoSecondBank);
  }
  ReplayRelease();
  // A replay from host memory has just given the host its buffers back: nothing is left to
  // replay from, so it is over, and the next start begins none. A file replay stays the source.
  if (replay_.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers)) {
    replay_.frameCount = 0;
  }
  if (fsmReplay_ != nullptr) (void)CFSM::PostCallback(fsmReplay_, kReset);
  return 0;
}

void CImageCaptureCore::ReplayRelease() {
  // The frame trigger switched the sensor interface to the replay input; nothing else switches it
  // back, and the live sensor's frames would never reach it again.
  if (CConfigDrv::instance != nullptr && sifIndex_ < kSifCount) {
    CConfigDrv::instance->InSel(
        kSifOwnLink, static_cast<q6isp::wire::eDataDestination>(kSifDestination + sifIndex_));
  }
  _vrnFree(replayMetaAllocation_);
  _vrnFree(replayRawAllocation_);
  replayMetaAllocation_ = replayRawAllocation_ = nullptr;
  if (replayHostMeta_ != nullptr) replayHostMeta_->Release();
  replayHostMeta_ = nullptr;
  // A replay from host memory holds the host's two buffers until its last frame is done; one that
  // ends before it, or is stopped, gives them back here.
  for (CBuffer** host : {&replay_.pInputRawBuffer, &replay_.pInputHostMetaBuffer}) {
    if (*host != nullptr) (*host)->Release();
    *host = nullptr;
  }
  replay_.pInputHostMetaData = replay_.pInputRawData = nullptr;
  replay_.inputHostMetaDataSize = replay_.inputRawDataSize = 0;
}

q6isp::replay::ConfigurationFacts CImageCaptureCore::ReplayConfigurationFacts() {
  return ConfigurationFactsOf(configIndex_);
}

q6isp::replay::ConfigurationFacts CImageCaptureCore::ConfigurationFactsOf(uint32_t index) {
  q6isp::replay::ConfigurationFacts facts;
  facts.debugLevel = DbgLevelGet();
  const sCImageSensorConfig* config = sensor_ != nullptr ? sensor_->ConfigGet(index) : nullptr;
  if (config == nullptr) return facts;
  facts.present = true;
  facts.timingValue = config->pixelClock;
  facts.blackLevel = config->blackLevel;
  facts.pixelBits = RawPixelCountGet(config->pixelFormat);
  facts.frameLength = config->frameLength;
  facts.lineTimeUs = sensor_->LineTimeGet();
  return facts;
}

int CImageCaptureCore::ReplayFrameMetaInputSetup() {
  // The frame's host metadata becomes the replay's: the replayed record is copied into it.
  if (replayHostMeta_ != nullptr) replayHostMeta_->Release();
  replayHostMeta_ = held_.hostMetadata;
  if (replayHostMeta_ != nullptr) replayHostMeta_->Retain();
  frameSifr_.sifrFrame = 0;
  std::span<std::byte> bytes;
  if (replay_.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers)) {
    bytes = replay_.pInputHostMetaBuffer->DataGet();
  } else if (ReplayReadMetaDataFile()) {
    bytes = std::span<std::byte>(static_cast<std::byte*>(replay_.pInputHostMetaData),
                                 replay_.inputHostMetaDataSize);
  } else {
    return -1;
  }
  const q6isp::replay::HostRecord record(bytes);
  // The raw file's size: live sources give the output size, sources 5, 6 and 9 the second one.
  const int source = InputSourceGet(record.U16(0, kCaptureModeWord));
  const bool second = source == 5 || source == 6 || source == 9;
  replayWidth_ = record.U16(0, second ? kSecondWidth : kOutputWidth);
  replayLines_ = record.U16(0, second ? kSecondHeight : kOutputHeight);
  replayBytesPerLine_ = record.U16(0, kBytesPerLine);
  replayFrame_ =
      q6isp::replay::ReplayHostMetaDataConvert(record, ReplayConfigurationFacts(), replay_);
  replay_.sampleSizeCode = static_cast<uint32_t>(replayFrame_.rawFormat >> 16 & 0xFF);
  if (replayThroughSif_ == 0) {
    replayRawFormat_ =
        uint64_t{replay_.sampleSizeCode} << 16 | uint64_t{replay_.packingCode & 0xF} << 32 |
        uint64_t{replay_.compressionMode & 0xF} << 36 | uint64_t{replay_.compressed} << 48;
    lineState_.rawSampleSize = static_cast<uint8_t>(replay_.sampleSizeCode);
    lineState_.rawPacking = static_cast<uint8_t>(replay_.packingCode);
    lineState_.rawCompression = replay_.compressed;
  }
  return 0;
}

int CImageCaptureCore::ReplayFrameRawInputSetup() {
  if (!ReplayReadRawFile(replayLines_, replayBytesPerLine_)) return -1;
  (void)ReplayRawCopyToFrame(lineState_.rawBuffer, lineState_.rawStride, replayLines_,
                             replayBytesPerLine_);
  // The frame counts as started and is a frame period later; without SIFR, one bank is written.
  if (frameSifr_.sifrOn == 0) lineState_.fepDualBankWrite = 0;
  ReplayDmaInputProgram();
  // The frame's input source is the replay input: the statistics engine takes the frame from the
  // source its record names, and from the interface it would wait for statistics that never come.
  replayInputSource_ = ReplayGetDMAInputIndex() + kReplaySourceBase;
  if (currentMeta_ != nullptr)
    currentMeta_->head.dataSource = static_cast<uint32_t>(replayInputSource_);
  ReplayFrameAdvance(replayFrame_.frameRate);
  return 0;
}

void CImageCaptureCore::ReplayDmaInputProgram() {
  if (sifInputDma_ == nullptr) return;
  const bool dualBank = lineState_.fepDualBankWrite != 0;
  const auto format =
      static_cast<eDMAPixelFormat>(q6isp::core_cmd::DmaFormatOf(replay_.sampleSizeCode));
  sifInputDma_->Config(replayWidth_, dualBank ? replayLines_ / 2 : replayLines_, format,
                       replay_.packingCode, replay_.compressionMode);
  const void* data = replay_.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers)
                         ? static_cast<const void*>(replay_.pInputRawBuffer->DataGet().data())
                         : replay_.pInputRawData;
  const uint64_t base = hal::BusAddressOf(data).value_or(hal::BusAddress{}).value();
  sifInputDma_->DMAConfig(base, replayBytesPerLine_, 0, 0);
  sifInputDma_->PixelScaleOffsetConfig(0, 0, false);
  // The second bank (half the height, from half the data) needs a bank selection the DMA driver
  // does not have: with dual-bank write only bank 0 is programmed.
}

int CImageCaptureCore::ReplayFrameTrigger() {
  const int input = ReplayGetDMAInputIndex();
  CConfigDrv* config = CConfigDrv::instance;
  if (input < 0 || config == nullptr) return 0;
  // Paced by the control's rate, or by the replayed frame's lines at the sensor's line time.
  const uint32_t lines = replayFrame_.frameLength;
  const float lineTimeUs = sensor_ != nullptr ? sensor_->LineTimeGet() : 0.0F;
  os::Sleep(static_cast<int>(q6isp::replay::ReplayPaceMs(replay_.frameRate, lineTimeUs, lines)));
  if (sifInputDma_ != nullptr) sifInputDma_->Enable(true);
  lineState_.singleBank = lineState_.fepDualBankWrite != 0 ? 0 : 1;
  const uint32_t fep =
      CIspRTResourceManager::instance != nullptr
          ? CIspRTResourceManager::instance->GetFEPIndex(static_cast<uint32_t>(channel_))
          : 0;
  const auto source = static_cast<eDataSource>(input + kReplaySourceBase);
  const auto selection = static_cast<uint32_t>(input) + kReplaySelectionBase;
  const auto toFep = static_cast<q6isp::wire::eDataDestination>(kFepDestination + fep);
  const auto toSif = static_cast<q6isp::wire::eDataDestination>(kSifDestination + sifIndex_);
  config->InSel(selection, toFep);
  config->InSel(selection, toSif);
  config->DataDestinationConfig(source, toFep, 0);
  // Through the sensor interface, whose output DMA then writes the frame's raw buffer.
  if (replayThroughSif_ != 0) config->DataDestinationConfig(source, toSif, 0);
  const eRegisterBank bank = channel_ != 0 && channel_ != 3 ? 1 : 0;
  const uint32_t went = config->SourceGo(source, bank, kNoSecondBank);
  frameTimes_.sifGoTime = IspTimeCodeGet();
  CTimeProfiler::Mark("\tSIFGO");
  WatchdogStop();
  frameTimes_.frameStartTime = frameTimes_.sifGoTime;
  KS_signal(EventSignalGet(eCaptureEvent::kFrameStart));
  ReplayHostMetadataCopy();
  return went != 0 ? 1 : 0;
}

void CImageCaptureCore::ReplayHostMetadataCopy() {
  std::span<std::byte> replayed;
  if (replay_.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers)) {
    if (replay_.pInputHostMetaBuffer != nullptr) replayed = replay_.pInputHostMetaBuffer->DataGet();
  } else if (replay_.pInputHostMetaData != nullptr) {
    replayed = std::span<std::byte>(static_cast<std::byte*>(replay_.pInputHostMetaData),
                                    replay_.inputHostMetaDataSize);
  }
  if (replayed.empty()) return;
  const q6isp::replay::HostRecord from(replayed);
  for (CBuffer* buffer : {held_.hostMetadata, held_.secondHostMetadata}) {
    if (buffer == nullptr) continue;
    q6isp::replay::HostRecord to(buffer->DataGet());
    q6isp::replay::ReplayHostMetaDataConvert(from, to);
  }
}
