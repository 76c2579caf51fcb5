// The tone and shading package's steps: the harness plays the host and algorithm control for the
// lens-shading filter (calibration, crop, properties, frames with the returned record) and the
// tone-curve filter (parameters, frames with statistics and host metadata), and reads back what
// the filters posted.
#include <cstring>
#include <iterator>
#include <vector>

#include "hal/memory.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"
#include "q6isp/filters/Algorithm/CDepthHistProc.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"
#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"
#include "q6isp/filters/Algorithm/fe_cell_statistics.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/tone_shading/ts_wiring.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/lens_shading.h"
#include "q6isp/wire/tone_curve.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/heap.h"

namespace {

using q6isp::wire::sLSCConfigureHead;

constexpr uint64_t kFailed = ~uint64_t{0};

/// The host's 0xC003 record: 33 x 25 nodes 63 apart, row stride 66, the bowl of the scenario;
/// kind 1 a 72 x 64 grid, kind 2 the good grid with its last table cut short, kind 3 the good
/// grid with nodes 1 apart.
struct HostCalibration {
  std::vector<std::byte> bytes;
  size_t length;
};

uint16_t Bowl(size_t channel, size_t c, size_t r) {
  const int dc = static_cast<int>(c) - 16;
  const int dr = static_cast<int>(r) - 12;
  const int g = 8192 + 8 * (dc * dc + dr * dr);
  if (channel == 1) return static_cast<uint16_t>(g + g / 10);
  if (channel == 2) return static_cast<uint16_t>(g - g / 10);
  return static_cast<uint16_t>(g);
}

HostCalibration* MakeCalibration(uint64_t kind) {
  const size_t cols = kind == 1 ? 72 : 33;
  const size_t rows = kind == 1 ? 64 : 25;
  const size_t cells = cols * rows;
  auto* host = new HostCalibration;
  host->bytes.resize(sizeof(sLSCConfigureHead) + 4 * cells * 2);
  sLSCConfigureHead head{};
  head.header.id = 0xC003;
  head.lsCalibWidth = 4032;
  head.lsCalibHeight = 3024;
  for (size_t ch = 0; ch < 4; ++ch) {
    uint16_t largest = 0;
    for (size_t i = 0; i < cells; ++i) {
      const uint16_t v = Bowl(ch, i % cols, i / cols);
      largest = v > largest ? v : largest;
      std::memcpy(host->bytes.data() + sizeof(head) + 2 * (ch * cells + i), &v, 2);
    }
    auto& d = head.channelDescr[ch];
    d.maxChannelGain = largest;
    d.gridSpacingX = d.gridSpacingY = kind == 3 ? 1 : 63;
    d.tableOffset = static_cast<uint16_t>(ch * cells);
    d.rowStride = static_cast<uint16_t>(2 * cols);
    d.gridCols = static_cast<uint16_t>(cols);
    d.gridRows = static_cast<uint16_t>(rows);
  }
  std::memcpy(host->bytes.data(), &head, sizeof(head));
  host->length = host->bytes.size() - (kind == 2 ? 2 : 0);
  return host;
}

struct Held {
  CBuffer* record = nullptr;  ///< The shading record last received.
  CBuffer* curve = nullptr;   ///< The tone-curve record last received.
  CBuffer* host = nullptr;    ///< The host metadata of the last tone frame.
  uint16_t curveTag = 0;
  HostCalibration* calibration[4] = {};
};
Held held;

void Replace(CBuffer*& slot, CBuffer* buffer) {
  if (slot != nullptr) slot->Release();
  slot = buffer;
}

uint64_t ReadAt(CBuffer* buffer, uint64_t offset, uint64_t width) {
  if (buffer == nullptr || width > 8) return kFailed;
  const std::span<std::byte> bytes = buffer->DataGet(0);
  if (offset + width > bytes.size()) return kFailed;
  uint64_t value = 0;
  std::memcpy(&value, bytes.data() + offset, width);
  return value;
}

q6isp::sMetaData* NewMetaData(CBuffer*& buffer, uint32_t frameNumber) {
  buffer = ts::wiring().metadata->Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  auto* meta = reinterpret_cast<q6isp::sMetaData*>(buffer->DataGet(0).data());
  std::memset(meta, 0, sizeof(*meta));
  meta->head.frameNumber = frameNumber;
  auto& f = meta->toneShading;
  f.exposureGainA = f.exposureGainB = f.exposureGainC = 256;
  f.brightness = 110;
  f.sceneLux = 100;
  f.alsUpdateAllowed = 1;
  f.frameWindow.width = 4032;
  f.frameWindow.height = 3024;
  buffer->PayloadSet(sizeof(*meta));
  return meta;
}

// Lens shading.

uint64_t CalibrationStep(uint64_t kind, uint64_t, uint64_t) {
  if (kind >= std::size(held.calibration)) return kFailed;
  if (held.calibration[kind] == nullptr) held.calibration[kind] = MakeCalibration(kind);
  const HostCalibration& host = *held.calibration[kind];
  return static_cast<uint64_t>(ts::wiring().lsc->LSParamsFullImageSet(
      reinterpret_cast<const q6isp::wire::sCIspCmdVelmoChLSCConfigure*>(host.bytes.data()),
      host.length));
}

/// The whole sensor, unscaled; with `halfScale` the grid at half scale.
uint64_t CropStep(uint64_t halfScale, uint64_t, uint64_t) {
  sLSParamsCropped crop{};
  crop.halfScale = halfScale != 0 ? 1 : 0;
  crop.cropWidth = 4032;
  crop.cropHeight = 3024;
  crop.fesInWidth = 4032;
  crop.fesInHeight = 3024;
  crop.fesOut[2] = crop.fesCrop[2] = 4032;
  crop.fesOut[3] = crop.fesCrop[3] = 3024;
  crop.sensorWidth = 4032;
  crop.sensorHeight = 3024;
  return static_cast<uint64_t>(ts::wiring().lsc->LSParamsCroppedImageSet(&crop, true));
}

uint64_t PropertyStep(uint64_t id, uint64_t value, uint64_t) {
  return static_cast<uint64_t>(
      ts::wiring().lsc->PropertyWrite(static_cast<uint32_t>(id), static_cast<uint32_t>(value), -1));
}

uint64_t EnableStep(uint64_t on, uint64_t, uint64_t) {
  return static_cast<uint64_t>(ts::wiring().lsc->LensShadingEnableSet(on != 0, true));
}

uint64_t StartStep(uint64_t which, uint64_t, uint64_t) {
  const ts::Wiring& w = ts::wiring();
  CIOObject* const filters[] = {w.lsc, w.tone, w.fod, w.depth};
  return which < std::size(filters) ? static_cast<uint64_t>(filters[which]->Start()) : kFailed;
}

/// A frame's metadata and, when one was received, the last record, handed back.
uint64_t ShadingFrameStep(uint64_t frameNumber, uint64_t, uint64_t) {
  CBuffer* meta = nullptr;
  if (NewMetaData(meta, static_cast<uint32_t>(frameNumber)) == nullptr) return kFailed;
  CBuffer* const buffers[2] = {meta, held.record};
  const int posted = ts::wiring().lscFrames->Post(vrnMsg::Buffers(0, buffers), os::kForever);
  meta->Release();
  Replace(held.record, nullptr);
  return static_cast<uint64_t>(posted);
}

/// 1 for a record, 2 for an empty message, 0 when none came within `ms`.
uint64_t TakeRecordStep(uint64_t ms, uint64_t, uint64_t) {
  vrnMsg message{};
  if (ts::wiring().lscOut->Pend(&message, os::Milliseconds(static_cast<int>(ms))) != 0) return 0;
  const auto references = message.References();
  if (references.empty() || references[0] == nullptr) return 2;
  Replace(held.record, references[0]);
  for (size_t i = 1; i < references.size(); ++i) {
    if (references[i] != nullptr) references[i]->Release();
  }
  return 1;
}

uint64_t ReadRecordStep(uint64_t offset, uint64_t width, uint64_t) {
  return ReadAt(held.record, offset, width);
}

uint64_t RecordAddressStep(uint64_t, uint64_t, uint64_t) {
  if (held.record == nullptr) return kFailed;
  const auto bus = hal::BusAddressOf(held.record->DataGet(0).data());
  return bus ? bus->value() : kFailed;
}

/// Raw reprocessing from a host record whose shading section (at byte 268, version 0x30C) holds
/// brightness index 77, 5000 K and profile 70 as the current one. Variant 1 also hands a stored
/// record too short to be one; variant 2 puts the section past the buffer's end; variant 3 gives
/// the record version 0x12, older than the section's strength fields.
uint64_t RawReprocessStep(uint64_t variant, uint64_t, uint64_t) {
  ts::Wiring& w = ts::wiring();
  CBuffer* host = w.host->Get(os::kNoWait);
  CBuffer* meta = nullptr;
  if (host == nullptr || NewMetaData(meta, 99) == nullptr) return kFailed;
  std::span<std::byte> record = host->DataGet(0);
  std::memset(record.data(), 0, record.size());
  q6isp::wire::sCIspMetaDataShared header{};
  header.version = variant == 3 ? 0x12 : 0x30C;
  constexpr uint32_t kSection = sizeof(header);
  header.sectionOffset[4] = variant == 2 ? static_cast<uint32_t>(record.size() - 0x100) : kSection;
  std::memcpy(record.data(), &header, sizeof(header));
  const auto put = [&](size_t at, auto value) {
    if (kSection + at + sizeof(value) <= record.size()) {
      std::memcpy(record.data() + kSection + at, &value, sizeof(value));
    }
  };
  put(0x4C, uint32_t{1});
  put(0x50, uint16_t{77});
  put(0x54, uint32_t{256});
  put(0x40, uint32_t{5000});
  put(0xD0, uint16_t{70});
  put(0x110, uint32_t{1});
  CBuffer* stored = variant == 1 ? meta : nullptr;
  const int result = w.lsc->ConfigRawReprocessLSC(meta, host, stored, true);
  meta->Release();
  host->Release();
  return static_cast<uint64_t>(result);
}

/// The strength tables of the channel's default set-up: full strength at every brightness
/// (smoothing weight 64), and lux weights 1.0 at 100 lux and 0.5 at 1000; with `negative` the
/// lux weights are -2.0 throughout.
uint64_t ModulationTablesStep(uint64_t negative, uint64_t, uint64_t) {
  static const sLSCModulationTable kStrength{
      .count = 2, .weight = 64, .index = {110, 0, 0}, .strength = {256, 256, 0}};
  static const sLSCLuxModulationTable kLux{
      .count = 2, .lux = {100.0f, 1000.0f, 0.0f}, .weight = {1.0f, 0.5f, 0.0f}};
  static const sLSCLuxModulationTable kNegativeLux{
      .count = 2, .lux = {100.0f, 1000.0f, 0.0f}, .weight = {-2.0f, -2.0f, 0.0f}};
  return static_cast<uint64_t>(ts::wiring().lsc->LensShadingModulationTableSet(
      &kStrength, negative != 0 ? &kNegativeLux : &kLux, true));
}

/// A shading frame whose scene is at `lux`, with gain `gain` (8.8 on each of the three gains).
uint64_t ShadingLuxFrameStep(uint64_t lux, uint64_t gain, uint64_t brightness) {
  CBuffer* meta = nullptr;
  q6isp::sMetaData* m = NewMetaData(meta, 7);
  if (m == nullptr) return kFailed;
  m->toneShading.sceneLux = static_cast<uint16_t>(lux);
  m->toneShading.exposureGainA = m->toneShading.exposureGainB = m->toneShading.exposureGainC =
      static_cast<uint16_t>(gain);
  m->toneShading.brightness = static_cast<uint32_t>(brightness);
  CBuffer* const buffers[2] = {meta, held.record};
  const int posted = ts::wiring().lscFrames->Post(vrnMsg::Buffers(0, buffers), os::kForever);
  meta->Release();
  Replace(held.record, nullptr);
  return static_cast<uint64_t>(posted);
}

uint64_t AdaptiveEnableStep(uint64_t method, uint64_t, uint64_t) {
  return static_cast<uint64_t>(
      ts::wiring().lsc->ALSEnableSet(true, static_cast<eCIspALSMethod>(method), true));
}

/// A statistics thumbnail of 32 x 24 cells of 128 pixels, every cell grey (R = G = B = 1000).
uint64_t ShadingStatisticsStep(uint64_t, uint64_t, uint64_t) {
  ts::Wiring& w = ts::wiring();
  CBuffer* stats = w.cellStatistics->Get(os::kNoWait);
  CBuffer* meta = nullptr;
  if (stats == nullptr || NewMetaData(meta, 50) == nullptr) return kFailed;
  std::span<std::byte> bytes = stats->DataGet(0);
  q6isp::sFECellStatistics record{};
  record.size = (4096u << 16) | 3072u;
  record.cellWidth = record.cellHeight = 128;
  record.stride = 3;
  record.fullWidth = record.fullHeight = 65536;
  record.area0Offset = sizeof(record);
  record.area0Size = 768 * 3 * 2;  // cells = (bytes / stride) / 2
  if (sizeof(record) + record.area0Size > bytes.size()) return kFailed;
  std::memcpy(bytes.data(), &record, sizeof(record));
  auto* samples = reinterpret_cast<uint16_t*>(bytes.data() + sizeof(record));
  for (size_t i = 0; i < 768 * 3; ++i) samples[i] = 1000;
  CBuffer* const buffers[2] = {stats, meta};
  const int posted = w.lscStatistics->Post(vrnMsg::Buffers(0, buffers), os::kForever);
  stats->Release();
  meta->Release();
  return static_cast<uint64_t>(posted);
}

// Tone curve.

uint64_t ToneParamsStep(uint64_t packed, uint64_t packed2, uint64_t) {
  // packed: BLACKLEVEL | WHITEWEIGHT << 16 | LINEARITYWHITE << 32; packed2: MA | LB << 16.
  const auto field = [](uint64_t word, int shift) {
    return static_cast<short>((word >> shift) & 0xFFFF);
  };
  return static_cast<uint64_t>(
      ts::wiring().tone->CurveParamSet(field(packed, 0), field(packed, 16), field(packed, 32),
                                       field(packed2, 0), field(packed2, 16)));
}

uint64_t ToneResumeStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(ts::wiring().tone->UpdateResume(true));
}

/// A frame in mode `mode` with handshake `sequence`: a flat histogram, host metadata (version 26
/// unless given) with histogram and tone sections, and the control record.
uint64_t ToneFrameStep(uint64_t modeAndTone, uint64_t sequence, uint64_t frameNumber) {
  // Bits 8-15 of the first argument, when set, put the tone section that many bytes before the
  // end of the host record, across its end; bits 16-31, when set, are the record's version.
  const uint64_t mode = modeAndTone & 0xFF;
  const uint64_t toneFromEnd = (modeAndTone >> 8) & 0xFF;
  const auto version = static_cast<uint16_t>(modeAndTone >> 16);
  ts::Wiring& w = ts::wiring();
  CBuffer* stats = w.statistics->Get(os::kNoWait);
  CBuffer* host = w.host->Get(os::kNoWait);
  CBuffer* meta = nullptr;
  if (stats == nullptr || host == nullptr ||
      NewMetaData(meta, static_cast<uint32_t>(frameNumber)) == nullptr) {
    return kFailed;
  }
  auto* histogram = reinterpret_cast<sRGBHistStats*>(stats->DataGet(0).data());
  for (size_t i = 0; i < sRGBHistStats::kBins; ++i) {
    histogram->r[i] = histogram->g[i] = histogram->b[i] = histogram->luma[i] = 100;
  }
  std::span<std::byte> record = host->DataGet(0);
  std::memset(record.data(), 0, record.size());
  q6isp::wire::sCIspMetaDataShared header{};
  header.version = version != 0 ? version : uint16_t{26};
  header.sectionOffset[q6isp::wire::kSectionHistogram] = sizeof(header);
  header.sectionOffset[q6isp::wire::kSectionToneCurve] =
      toneFromEnd != 0
          ? static_cast<uint32_t>(record.size() - toneFromEnd)
          : static_cast<uint32_t>(sizeof(header) + q6isp::wire::kHostHistogramSectionHead +
                                  sizeof(q6isp::wire::sCIspHistMetaData));
  std::memcpy(record.data(), &header, sizeof(header));
  const sToneCurveFrameControl control{.mode = static_cast<uint32_t>(mode),
                                       .lumaSource = 0,
                                       .sequence = static_cast<uint16_t>(sequence),
                                       .lux = 100,
                                       .gain = 256};
  CBuffer* const buffers[3] = {stats, host, meta};
  const int posted =
      w.toneFrames->Post(vrnMsg::Buffers(0, buffers, vrn::BytesOf(control)), os::kForever);
  stats->Release();
  meta->Release();
  Replace(held.host, host);
  return static_cast<uint64_t>(posted);
}

/// The tag's sequence, with bit 16 set when the message carried a curve; kFailed for none.
uint64_t TakeCurveStep(uint64_t ms, uint64_t, uint64_t) {
  vrnMsg message{};
  if (ts::wiring().toneOut[0]->Pend(&message, os::Milliseconds(static_cast<int>(ms))) != 0) {
    return kFailed;
  }
  sToneCurveOutputTag tag{};
  std::memcpy(&tag, message.buffers.extra, sizeof(tag));
  const auto references = message.References();
  const bool curve = !references.empty() && references[0] != nullptr;
  if (curve) Replace(held.curve, references[0]);
  return tag.sequence | (curve ? 1u << 16 : 0u);
}

uint64_t ReadCurveStep(uint64_t offset, uint64_t width, uint64_t) {
  return ReadAt(held.curve, offset, width);
}

uint64_t ReadHostStep(uint64_t offset, uint64_t width, uint64_t) {
  return ReadAt(held.host, offset, width);
}

uint64_t ToneSuspendStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(ts::wiring().tone->UpdateSuspend(true));
}

/// `count` resets held for the next trigger: the pool keeps 16, the rest are logged and lost.
uint64_t DeferStep(uint64_t count, uint64_t, uint64_t) {
  uint64_t failed = 0;
  for (uint64_t i = 0; i < count; ++i) failed += ts::wiring().tone->Reset(false) != 0 ? 1 : 0;
  return failed;
}

// Depth histogram and finger occlusion.

/// A time-of-flight sensor that reports `count` values in its list and offers 16.
class TofDouble final : public CTOFSensor {
 public:
  TofDouble()
      : CTOFSensor("TofDouble", CRoot::Instance(), hal::Window(), nullptr, 0, nullptr, true) {}
  float count = 0;

  uint32_t MiscOutputParamGet(eTofOutputParam param, float* value, unsigned char n) override {
    for (unsigned i = 0; i < n; ++i) value[i] = param == 0 ? count : 100.0f + static_cast<float>(i);
    return 0;
  }
  uint32_t InitSettingsSet(unsigned int) override { return 0; }
  uint32_t ModuleInfoGet() override { return 0; }
  uint32_t ConfigSet(unsigned long) override { return 0; }
  const sCImageSensorConfig* ConfigGet(unsigned long) const override { return nullptr; }
  uint32_t FrameRateSet(unsigned short) override { return 0; }
  uint32_t AnalogGainUpdate(uBTColorEntry16) override { return 0; }
  uint32_t DigitalGainUpdate(uBTColorEntry16) override { return 0; }
  uint32_t ExposureUpdate(unsigned int) override { return 0; }
  uint32_t ExposureWithTotalVUpdate(unsigned int, unsigned int) override { return 0; }
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  uint32_t OutputSizeSet(unsigned short, unsigned short) override { return 0; }
  uint32_t StartPositionSet(unsigned short, unsigned short) override { return 0; }
  uint32_t TotalVSizeSet(unsigned int) override { return 0; }
  uint32_t InfoGet(sCImageSensorInfo*) const override { return 0; }
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType) override { return 0; }
  uint32_t SensorAnalogGainQuery(unsigned short&) override { return 0; }
};

/// The compliance record of a time-of-flight sensor whose count is `count`: the count kept, and
/// the last list value at bytes 8-55 (0 when the list is empty).
uint64_t TofComplianceStep(uint64_t count, uint64_t, uint64_t) {
  static TofDouble* sensor = nullptr;
  if (sensor == nullptr) sensor = new TofDouble;
  sensor->count = static_cast<float>(count);
  if (ts::wiring().depth->SetupDeviceByChannel(5, sensor, nullptr) != 0) return kFailed;
  sCIspTofProjectorCompliance record{};
  if (ts::wiring().depth->TofProjectorComplianceGet(5, &record) != 0) return kFailed;
  const size_t n = record.tofValueCount;
  const float last = n == 0 ? 0.0f : record.tofValues[n - 1].get();
  return n | (static_cast<uint64_t>(last) << 8) |
         (uint64_t{record.sensorTemperature.get() == 0.0f} << 32);
}

uint64_t ComplianceStep(uint64_t, uint64_t, uint64_t) {
  sCIspTofProjectorCompliance record{};
  std::memset(&record, 0x5A, sizeof(record));
  if (ts::wiring().depth->TofProjectorComplianceGet(5, &record) != 0) return kFailed;
  return record.tofValueCount | (uint64_t{record.supplyParam1} << 8);
}

uint64_t OcclusionEnableStep(uint64_t on, uint64_t, uint64_t) {
  return static_cast<uint64_t>(ts::wiring().fod->Enable(on != 0));
}

/// A frame of cell statistics (8 x 6 cells of 16 x 16 pixels, four samples a cell at `stride`)
/// in history state 2 with tag `tag`, on filter channel 0.
uint64_t OcclusionFrameStep(uint64_t stride, uint64_t tag, uint64_t cellSize) {
  ts::Wiring& w = ts::wiring();
  CBuffer* stats = w.cellStatistics->Get(os::kNoWait);
  CBuffer* meta = nullptr;
  if (stats == nullptr || NewMetaData(meta, static_cast<uint32_t>(tag)) == nullptr) return kFailed;
  std::span<std::byte> bytes = stats->DataGet(0);
  std::memset(bytes.data(), 0, bytes.size());
  q6isp::sFECellStatistics record{};
  record.size = (128u << 16) | 96u;
  record.cellWidth = record.cellHeight = static_cast<uint16_t>(cellSize);
  record.stride = static_cast<uint32_t>(stride);
  record.fullWidth = record.fullHeight = 65536;
  record.area0Offset = sizeof(record);
  record.area0Size = static_cast<uint32_t>(bytes.size() - sizeof(record));
  std::memcpy(bytes.data(), &record, sizeof(record));
  auto* m = reinterpret_cast<q6isp::sMetaData*>(meta->DataGet(0).data());
  m->sensor.frameTag = (2u << 24) | static_cast<uint32_t>(tag);
  m->toneShading.cropRatio = 1.0f;
  CBuffer* const buffers[2] = {stats, meta};
  const int posted = w.fodFrames->Post(vrnMsg::Buffers(0, buffers), os::kForever);
  stats->Release();
  meta->Release();
  return static_cast<uint64_t>(posted);
}

/// The result's byte, valid flag << 8 and 1 << 16; 0 when none came within `ms`.
uint64_t OcclusionTakeStep(uint64_t ms, uint64_t, uint64_t) {
  vrnMsg message{};
  if (ts::wiring().fodOut->Pend(&message, os::Milliseconds(static_cast<int>(ms))) != 0) return 0;
  sFODResult result{};
  std::memcpy(&result, message.data, sizeof(result));
  return result.probabilityByte | (uint64_t{result.valid} << 8) | (1u << 16);
}

constexpr DrvStep kRows[] = {
    {"tsLCfg", &CalibrationStep},
    {"tsLCrop", &CropStep},
    {"tsLProp", &PropertyStep},
    {"tsLEn", &EnableStep},
    {"tsStart", &StartStep},
    {"tsLFrame", &ShadingFrameStep},
    {"tsLTake", &TakeRecordStep},
    {"tsLRd", &ReadRecordStep},
    {"tsLAddr", &RecordAddressStep},
    {"tsTPar", &ToneParamsStep},
    {"tsTRes", &ToneResumeStep},
    {"tsTFrame", &ToneFrameStep},
    {"tsTTake", &TakeCurveStep},
    {"tsTRd", &ReadCurveStep},
    {"tsTHost", &ReadHostStep},
    {"tsTSusp", &ToneSuspendStep},
    {"tsDefer", &DeferStep},
    {"tsDComp", &ComplianceStep},
    {"tsFEn", &OcclusionEnableStep},
    {"tsFFrame", &OcclusionFrameStep},
    {"tsFTake", &OcclusionTakeStep},
    {"tsLRaw", &RawReprocessStep},
    {"tsDTof", &TofComplianceStep},
    {"tsLAls", &AdaptiveEnableStep},
    {"tsLStat", &ShadingStatisticsStep},
    {"tsLMod", &ModulationTablesStep},
    {"tsLLux", &ShadingLuxFrameStep},
};

}  // namespace

DRV_STEPS(ts, kRows);
