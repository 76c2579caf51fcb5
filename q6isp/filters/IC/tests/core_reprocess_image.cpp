// Raw reprocessing on a core capture filter without devices, run from this image's task: the
// host's record of another version is reported and laid out as the filter's, every section it
// lacks takes the filter's place, the frame is described from the record's input section (the
// memory input's second size), its raw format word follows the capture-mode table, and the
// record's crops become the frame's windows; the replay pacing property is the replay control's
// rate; a replay of host buffers ends without both, or with a raw buffer short of its frame.
#include <cstring>
#include <span>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/replay/host_record.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/os/os.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr int kPriority = 60;
using q6isp::replay::HostRecord;

/// The core filter without its hardware layer: every hardware slot answers 0.
class BareCore final : public CImageCaptureCore {
 public:
  BareCore() : CImageCaptureCore("CoreReprocess", nullptr, kPriority, 0, false) {}

  int SensorInterfaceGo(int) override { return 0; }
  int SensorInterfaceUnArm() override { return 0; }
  int InstallDevices() override { return 0; }
  int InterruptsRegister() override { return 0; }
  int InterruptsControl(bool, int) override { return 0; }
  int InterruptsUnregister() override { return 0; }
  int CheckDestinations(unsigned) override { return 0; }
  bool CheckBusySource() override { return false; }
  int SensorInterfaceGo2(int) override { return 0; }
  int PDMGetParams(void*, unsigned long, const q6isp::wire::sBTRect*) override { return 0; }
  int ReplayTriggerNext() override { return 0; }
  int ReplayRawInputNext() override { return 0; }

  uint64_t RawFormat() const { return replayRawFormat_; }
  int32_t InputSource() const { return replayInputSource_; }
  void InputSourceReset() { replayInputSource_ = -1; }
  const q6isp::wire::sFrameExtraInfo& Frame() const { return frameInfo_; }
  const sReprocessWindows& Windows() const { return reprocessWindows_; }
  const q6isp::wire::sBTRect& RawCrop() const { return lineState_.crop; }
  void WindowsFrom(const HostRecord& record) { ReprocessWindowsFromRecord(record); }
  uint32_t Property(uint32_t id, uint32_t value, bool write) {
    return PropertyAccess(id, value, write);
  }
  void Replay(const sReplayControl& request) {
    replayPending_ = request;
    (void)FSMProcessReplayCmd();
  }
};

BareCore* gCore = nullptr;
CBufferPool* gPool = nullptr;
constexpr size_t kBufferBytes = 128 * 1024;

CBuffer* Fresh() {
  CBuffer* buffer = gPool->Get(os::kNoWait);
  SELF_CHECK(buffer != nullptr);
  std::memset(buffer->DataGet().data(), 0, buffer->DataGet().size());
  return buffer;
}

/// A host record with only its input section, at the filter's place, of `version`.
HostRecord InputOnly(CBuffer* buffer, uint16_t version, uint16_t captureMode) {
  HostRecord record(buffer->DataGet());
  const uint32_t input = gCore->HostMetaLayoutGet().Offset(q6isp::wire::kSectionInput);
  std::memcpy(buffer->DataGet().data(), &version, sizeof version);
  record.SectionCountSet(q6isp::replay::kSections);
  record.SectionOffsetSet(q6isp::wire::kSectionInput, input);
  record.SetU16(q6isp::wire::kSectionInput, 24, 4000);  // The sensor output size.
  record.SetU16(q6isp::wire::kSectionInput, 26, 3000);
  record.SetU16(q6isp::wire::kSectionInput, 70, 0x23);  // Packing 3.
  record.SetU16(q6isp::wire::kSectionInput, 400, captureMode);
  record.SetU16(q6isp::wire::kSectionInput, 412, 1920);  // The second size.
  record.SetU16(q6isp::wire::kSectionInput, 414, 1080);
  return record;
}

void CurrentRecordTakesTheFilterSections() {
  CBuffer* raw = Fresh();
  CBuffer* meta = Fresh();
  CBuffer* host = Fresh();
  gCore->InputSourceReset();
  HostRecord record = InputOnly(host, q6isp::replay::kCurrentVersion, 4);
  const q6isp::HostMetaDataLayout& layout = gCore->HostMetaLayoutGet();
  SELF_CHECK(layout.BufferSize() <= kBufferBytes);
  SELF_CHECK(gCore->RawImageProcess(raw, meta, host, nullptr) == 0);
  for (uint32_t k = 0; k < q6isp::replay::kSections; ++k) {
    SELF_CHECK(record.SectionOffset(k) == (layout.Enabled(k) ? layout.Offset(k) : 0));
  }
  // Mode 4 on sensor interface 0 is memory input 5: the frame is the second size.
  SELF_CHECK(gCore->InputSource() == 5);
  SELF_CHECK(gCore->Frame().width.get() == 1920 && gCore->Frame().height.get() == 1080);
  SELF_CHECK(gCore->Frame().captureMode == 5);
  const auto* frame = reinterpret_cast<const q6isp::sMetaData*>(meta->DataGet().data());
  SELF_CHECK(frame->head.dataSource.get() == 5);
  // Capture mode 4 is sample size 15; packing 3; bit 40 marks a reprocessed frame.
  const uint64_t format = gCore->RawFormat();
  SELF_CHECK((format >> 16 & 0xFF) == 15 && (format >> 32 & 0xF) == 3 && (format >> 40 & 1) == 1);
  raw->Release();
  meta->Release();
  host->Release();
}

void LiveModeTakesTheOutputSize() {
  CBuffer* raw = Fresh();
  CBuffer* meta = Fresh();
  CBuffer* host = Fresh();
  gCore->InputSourceReset();
  (void)InputOnly(host, q6isp::replay::kCurrentVersion, 0);
  SELF_CHECK(gCore->RawImageProcess(raw, meta, host, nullptr) == 0);
  // Mode 0 has no memory input (255): the frame is the sensor output size.
  SELF_CHECK(gCore->InputSource() == 255);
  SELF_CHECK(gCore->Frame().width.get() == 4000 && gCore->Frame().height.get() == 3000);
  // Capture mode 0 is sample size 7.
  SELF_CHECK((gCore->RawFormat() >> 16 & 0xFF) == 7);
  raw->Release();
  meta->Release();
  host->Release();
}

void OlderRecordIsReportedAndMigrated() {
  CBuffer* raw = Fresh();
  CBuffer* meta = Fresh();
  CBuffer* host = Fresh();
  gCore->InputSourceReset();
  // Version 200: the capture-mode word becomes 5 (then memory input 5), and the crop the sensor
  // output size.
  HostRecord record = InputOnly(host, 200, 1);
  SELF_CHECK(gCore->RawImageProcess(raw, meta, host, nullptr) == 0);
  SELF_CHECK(record.U16(q6isp::wire::kSectionInput, 400) == 5);
  SELF_CHECK(record.U16(q6isp::wire::kSectionInput, 408) == 4000);
  SELF_CHECK(record.U16(q6isp::wire::kSectionInput, 410) == 3000);
  SELF_CHECK(record.SectionCount() == q6isp::replay::kSections);
  SELF_CHECK(gCore->InputSource() == 5);
  raw->Release();
  meta->Release();
  host->Release();
}

void RecordCropsBecomeTheWindows() {
  CBuffer* host = Fresh();
  HostRecord record = InputOnly(host, q6isp::replay::kCurrentVersion, 4);
  const uint16_t crop[] = {8, 6, 1904, 1068, 1920, 1080};
  for (size_t i = 0; i < 6; ++i) record.SetU16(q6isp::wire::kSectionInput, 404 + 2 * i, crop[i]);
  const uint16_t window[] = {16, 12, 3968, 2976};
  for (size_t i = 0; i < 4; ++i) record.SetU16(q6isp::wire::kSectionInput, 508 + 2 * i, window[i]);
  gCore->WindowsFrom(record);
  const auto& w = gCore->Windows();
  SELF_CHECK(w.rawCrop.x.get() == 8 && w.rawCrop.y.get() == 6 && w.rawCrop.width.get() == 1904 &&
             w.rawCrop.height.get() == 1068);
  SELF_CHECK(w.secondSize == (1080U << 16 | 1920U));
  SELF_CHECK(w.processing.x.get() == 16 && w.processing.width.get() == 3968 &&
             w.processing.height.get() == 2976);
  SELF_CHECK(gCore->RawCrop().width.get() == 1904);
  host->Release();
}

void PacingPropertyIsTheReplayRate() {
  SELF_CHECK(gCore->Property(0x542, 30, true) == 0);
  SELF_CHECK(gCore->ReplayControlGet().frameRate == 30);
  SELF_CHECK(gCore->Property(0x542, 0, false) == 30);
  SELF_CHECK(gCore->Property(0x542, 0, true) == 0 && gCore->ReplayControlGet().frameRate == 0);
}

/// A replay of host buffers needs both, and a raw buffer that holds the frame the SIF DMA input
/// reads: without them it ends, and gives back the references it was handed (the test keeps its
/// own beside them).
void HostBufferReplayEndsWithoutItsData() {
  CBuffer* raw = Fresh();
  CBuffer* host = Fresh();
  HostRecord record = InputOnly(host, q6isp::replay::kCurrentVersion, 0);
  sReplayControl request{};
  request.frameCount = 2;
  request.inputType = static_cast<uint32_t>(eReplayInput::kHostBuffers);
  request.pInputHostMetaBuffer = host;
  host->Retain();
  gCore->Replay(request);
  SELF_CHECK(!gCore->ReplayActive());
  SELF_CHECK(host->GetRetain() == 1);
  // 3,000 lines of 8,000 bytes from a 128 KiB buffer.
  record.SetU16(q6isp::wire::kSectionInput, 94, 8000);
  request.pInputRawBuffer = raw;
  raw->Retain();
  host->Retain();
  gCore->Replay(request);
  SELF_CHECK(gCore->ReplayActive());
  SELF_CHECK(gCore->ReplayFrameMetaInputSetup() == 0);
  SELF_CHECK(gCore->ReplayFrameRawInputSetup() == -1);
  SELF_CHECK(!gCore->ReplayActive());
  SELF_CHECK(raw->GetRetain() == 1 && host->GetRetain() == 1);
  raw->Release();
  host->Release();
}

constexpr self_test::Case kCases[] = {
    {"pacing", PacingPropertyIsTheReplayRate},
    {"current record", CurrentRecordTakesTheFilterSections},
    {"live mode", LiveModeTakesTheOutputSize},
    {"older record", OlderRecordIsReportedAndMigrated},
    {"windows", RecordCropsBecomeTheWindows},
    {"host buffer replay", HostBufferReplayEndsWithoutItsData},
};

}  // namespace

void target_task() {
  auto* core = new BareCore();
  gCore = core;
  const vrn::PlaneFormat format{.size = kBufferBytes, .alignment = 64};
  gPool = new CBufferPoolStatic("ReprocessBuffers", nullptr, 4, std::span(&format, 1));
  self_test::Run(kCases);
  delete gPool;
  gCore = nullptr;
  delete core;
  os::Terminate(os::kThisTask);
}
