// The per-frame fill of the capture filter's host-metadata sections: the header, then with a
// sensor the frame, exposure, focus, white-balance, histogram and second-readout sections, then in
// every case the type words and the sections that follow. Only enabled sections are touched, and
// a section that does not fit the buffer is skipped whole.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/IC/capture_timing.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/filters/IC/host_metadata_sections.h"
#include "q6isp/wire/host_metadata_awb.h"

namespace q6isp::capture {
namespace {

using namespace wire;

constexpr uint16_t kHeaderVersion = kHostMetaDataVersion;
constexpr uint32_t kPowerScaleVoltage = 32;
constexpr float kPowerScaleCurrent = 10000.0f;
constexpr float kQ24 = 16777216.0f;

/// Where the white-balance section's copies come from: bytes of the held lens-shading table's
/// payload from `kLensShadingBlock` on, and bytes of the frame record's AWB block.
constexpr size_t kLensShadingBlock = 147760;
constexpr size_t kLensShadingBlockBytes = 108;

/// One copy into a section: `width` bytes from `from` of the source to `to`, widened from a byte
/// (`widen`) or shifted left by 8 (`shift`) where the section says so.
struct sCopyRow {
  uint16_t to;
  uint16_t from;
  uint8_t width;
  bool widen = false;
  bool shift = false;
};

constexpr std::array<sCopyRow, 12> kLensShadingRows{{
    {0x03C, 0, 4},
    {0x040, 4, 4},
    {0x04C, 8, 4},
    {0x052, 12, 2},
    {0x050, 16, 2},
    {0x054, 20, 4},
    {0x058, 28, 4},
    {0x0D0, 32, 32},
    {0x0F0, 64, 32},
    {0x110, 96, 4},
    {0x0B2, 100, 1},
    {0x158, 104, 4},
}};

constexpr std::array<sCopyRow, 26> kAwbRows{{
    {0x008, 20, 4},
    {0x002, 34, 2},
    {0x004, 30, 2},
    {0x02A, 26, 2},
    {0x02C, 28, 2},
    {0x038, 44, 4},
    {0x09C, 48, 4},
    {0x0A0, 52, 4},
    {0x05C, 60, 4},
    {0x0A4, 64, 4},
    {0x0A8, 68, 4},
    {0x044, 32, 1, true},
    {0x00C, 36, 2},
    {0x00E, 38, 2},
    {0x010, 40, 2},
    {0x018, 1, 18},  // The nine u16 at bytes 1 to 17, as they lie.
    {0x060, 72, 16},
    {0x070, 88, 2},
    {0x072, 90, 2, false, true},
    {0x074, 92, 2, false, true},
    {0x076, 94, 2},
    {0x078, 96, 20},
    {0x08C, 116, 6},
    {0x0AC, 122, 2},
    {0x0AE, 124, 2},
    {0x0B0, 126, 2},
}};
constexpr uint16_t kAwbSectionValid = 0x092;

void CopyRows(std::span<std::byte> to, std::span<const std::byte> from,
              std::span<const sCopyRow> rows) {
  for (const sCopyRow& row : rows) {
    const size_t width = row.widen ? 2 : row.width;
    if (!base::Fits(row.to, width, to.size()) || !base::Fits(row.from, row.width, from.size())) {
      continue;
    }
    if (row.widen) {
      (void)base::Store(to, Le<uint16_t>{static_cast<uint16_t>(from[row.from])}, row.to);
    } else if (row.shift) {
      const uint16_t value = base::Load<Le<uint16_t>>(from, row.from)->get();
      (void)base::Store(to, Le<uint16_t>{static_cast<uint16_t>(value << 8)}, row.to);
    } else {
      std::memcpy(to.data() + row.to, from.data() + row.from, row.width);
    }
  }
}

/// The section's bytes, or nothing when it is off or does not fit.
std::span<std::byte> Section(std::span<std::byte> buffer, const HostMetaDataLayout& layout,
                             unsigned index) {
  const uint32_t offset = layout.Offset(index);
  const uint32_t size = (kCaptureSectionSizes[index] + 3) / 4 * 4;
  if (offset == 0 || !base::Fits(offset, size, buffer.size())) return {};
  return buffer.subspan(offset, size);
}

template <typename T>
T* SectionView(std::span<std::byte> buffer, const HostMetaDataLayout& layout, unsigned index) {
  return base::View<T>(Section(buffer, layout, index));
}

void HeaderFill(std::span<std::byte> buffer, const sHostFrameSource& in) {
  auto* header = base::View<sCIspMetaDataShared>(buffer);
  if (header == nullptr) return;
  header->version = kHeaderVersion;
  header->chip = in.chipId;
  header->timeCodeLow = static_cast<uint32_t>(in.timestamp);
  header->timeCodeHigh = static_cast<uint32_t>(in.timestamp >> 32);
  header->frameStartCount = in.frameCounter;
}

uint16_t IspGainScaled(const sHostFrameSource& in, uint16_t ispGain) {
  const uint32_t scale = WhiteLevelScale(in.report.bitsPerPixel, in.report.configBlackLevel);
  return static_cast<uint16_t>((scale * ispGain) >> 8);
}

void ExposureSectionFill(sCIspMetaDataSharedAE& s, const sMetaData& record,
                         const sHostFrameSource& in) {
  const sAEMetaData ae = AERecordOf(record.exposure);
  const sAECaptureBlock block = CaptureExposureOf(record);
  if (in.live) {
    const uint16_t ispGain = IspGainScaled(in, ae.digitalGain);
    s.exposureTime = block.exposureUs.get();
    s.analogGain = ae.analogGain;
    s.digitalGain = ispGain;
    s.secondGain = block.sensorDigitalGain.get();
    s.recordFlag[0] = block.sequenceActive;
    s.recordFlag[1] = block.flashFieldC;
    s.recordFlag[2] = block.lastOfSequence;
    s.recordFlag[3] = block.flashFieldD;
    s.roundedMeanBrightness = static_cast<uint32_t>(ae.contextSwitchDecision);
    s.recordGain = block.hdrSecondary.get();
    s.word1708 = block.targetWord[0].get();
    s.word1712 = block.targetWord[1].get();
    s.word1716 = block.flashDuration.get();
    s.gainWord1728 = block.sequenceActive != 0 ? block.flashValueA.get() : 0x100u;
    s.byte1732 = block.flashTypeCode;
    s.word3060 = block.strobeParameterC.get();
    s.bracketTarget = block.strobeWordE.get();
    s.bracketBase = ae.strobeType;
    s.bracketingActive = (ae.strobeType != 0 && block.strobeWordE.get() != 0xFFFFFFFF) ? 1u : 0u;
    s.integrationRatio = base::SaturateCast<uint16_t>(block.statisticsWord.get() * 256.0f);
    s.byte5226 = block.flashFollowsAE;
    s.totalGain = ispGain;
    s.recordThirdGain = block.sifrFactor.get();
  }
  if (!in.live || in.replay) {
    s.appliedExposureTime = s.exposureTime.get();
    s.appliedGain = s.analogGain.get();
    s.appliedTotalGain = static_cast<uint16_t>(s.totalGain.get());
    s.appliedSecondGain = s.secondGain.get();
  } else {
    s.appliedExposureTime = 0;
    s.appliedGain = 0;
    s.appliedTotalGain = 0;
    s.appliedSecondGain = 0;
  }
}
static_assert(offsetof(sCIspMetaDataSharedAE, roundedMeanBrightness) == 0x6A0 &&
              offsetof(sCIspMetaDataSharedAE, gainWord1728) == 0x6C0 &&
              offsetof(sCIspMetaDataSharedAE, word3060) == 0xBF4 &&
              offsetof(sCIspMetaDataSharedAE, bracketTarget) == 0xC38 &&
              offsetof(sCIspMetaDataSharedAE, bracketingActive) == 0x1454 &&
              offsetof(sCIspMetaDataSharedAE, integrationRatio) == 0x1468 &&
              offsetof(sCIspMetaDataSharedAE, totalGain) == 0x1484 &&
              offsetof(sCIspMetaDataSharedAE, appliedExposureTime) == 0x6C8);

void FocusSectionFill(std::span<std::byte> bytes, sCIspMetaDataSharedAF& s, const sMetaData& record,
                      const sHostFrameSource& in) {
  const uint16_t target = record.focus.result.position.get();
  const uint16_t logical = in.apsType2 ? in.apsLogicalPosition : target;
  s.openLoopLogicalPosition = logical;
  s.lensPosition = (in.logicalPositionFlag && in.apsType2) ? logical : target;
  s.lensMoving = record.focus.result.lensMoving;
  bytes[offsetof(sCIspMetaDataSharedAF, reserved2716)] = std::byte{in.frameRateTransition};
  s.focusPositionId = in.lastReachedFocusId;
}

void WhiteBalanceSectionFill(std::span<std::byte> section, const sMetaData& record,
                             const sHostFrameSource& in) {
  if (base::Fits(kLensShadingBlock, kLensShadingBlockBytes, in.lensShading.size())) {
    CopyRows(section, in.lensShading.subspan(kLensShadingBlock, kLensShadingBlockBytes),
             kLensShadingRows);
  }
  if (record.awb.done != 0) return;
  CopyRows(section, base::BytesOf(record.awb), kAwbRows);
  (void)base::Store(section, Le<uint16_t>{1}, kAwbSectionValid);
}

void HistogramSectionFill(sCIspMetaDataSharedHistogramCapture& s, const sMetaData& record,
                          const sHostFrameSource& in) {
  s.cleared1014 = 0;
  s.unset[0] = -1.0f;
  s.unset[1] = -1.0f;
  if (record.sensor.quadraFrame == 0) return;
  s.quadraWidth = in.captureWidth;
  s.quadraHeight = in.captureHeight;
  s.quadraZero[0] = 0;
  s.quadraZero[1] = 0;
  s.quadraCaptureWidth = in.captureWidth;
  s.quadraCaptureHeight = in.captureHeight;
}

/// The second readout's exposure relative to the main one in Q10; 0xFFFF without a main exposure.
uint16_t RelativeExposure(const sAEMetaData& ae) {
  if (ae.exposure == 0 || ae.analogGain == 0) return sCIspMetaDataSharedSIFR::kNoRelativeExposure;
  const uint64_t product = uint64_t{ae.sifrExposure} * ae.sifrAnalogGain * 1024;
  return static_cast<uint16_t>(product / ae.exposure / ae.analogGain);
}

void SifrSectionFill(sCIspMetaDataSharedSIFR& s, const sMetaData& record,
                     const sHostFrameSource& in) {
  const uint8_t mark = record.tail.secondReadoutMark;
  const sAEMetaData ae = AERecordOf(record.exposure);
  const sAECaptureBlock block = CaptureExposureOf(record);
  s.mark = mark;
  s.request = in.sifrRequest;
  if (mark != 0) {
    const uint16_t ispGain = IspGainScaled(in, ae.sifrIspGain);
    s.exposureUs = ClocksToMicroseconds(ae.sifrExposure, block.clockRate.get());
    s.analogGain = ae.sifrAnalogGain;
    s.ispGain32 = ispGain;
    s.ispGain = ispGain;
    s.digitalGain = ae.sifrDigitalGain;
    const float offset = in.report.lineTimeUs * static_cast<float>(ae.sifrRDOffset);
    s.timestamp = static_cast<int64_t>(in.timestamp) + base::SaturateCast<int64_t>(offset);
    s.relativeExposure = RelativeExposure(ae);
  }
  s.ratio = (mark == 0 || in.sifrRequest == 0) ? sCIspMetaDataSharedSIFR::kNoRatio
                                               : block.sifrRatio.get();
}

void TypeWords(std::span<std::byte> buffer, const HostMetaDataLayout& layout) {
  constexpr std::array<std::pair<uint8_t, uint16_t>, 4> kTypes{
      {{kSectionMotionSamples, 1}, {51, 6}, {50, 7}, {49, 4}}};
  for (const auto& [section, type] : kTypes) {
    (void)base::Store(Section(buffer, layout, section), Le<uint16_t>{type});
  }
}

void OisCalibrationFill(sCIspMetaDataSharedOisCalibration& s, const sHostFrameSource& in) {
  if (in.environmentCalibrationSet) {
    s.environmentWord[0] = in.environmentCalibration[0];
    s.environmentWord[1] = in.environmentCalibration[1];
  }
  const auto record = in.oisCalibrationRecord;
  if (!in.oisCalibration || record.size() < 131) return;
  auto i32 = [&](size_t at) { return base::Load<Le<int32_t>>(record, at)->get(); };
  auto u16 = [&](size_t at) { return base::Load<Le<uint16_t>>(record, at)->get(); };
  auto f32 = [&](size_t at) { return base::Load<Le<float>>(record, at)->get(); };
  const bool scaled = (static_cast<uint8_t>(record[0]) & 0x04) != 0;
  for (size_t i = 0; i < 4; ++i) {
    const int32_t word = i32(4 + 4 * i);
    s.gain[i] = static_cast<uint16_t>(scaled ? word / 256 : word);
  }
  s.word20 = static_cast<uint16_t>(i32(20));
  s.word24 = static_cast<uint16_t>(i32(24));
  s.half28[0] = u16(28);
  s.half28[1] = u16(30);
  s.half96[0] = u16(96);
  s.half96[1] = u16(98);
  for (size_t i = 0; i < 4; ++i) {
    s.coefficient[i] = base::SaturateCast<uint32_t>(f32(32 + 4 * i) * kQ24);
  }
  s.coefficient124 = base::SaturateCast<uint32_t>(f32(124) * kQ24);
  s.half128 = u16(128);
  s.byte116[0] = static_cast<uint8_t>(record[116]);
  s.byte116[1] = static_cast<uint8_t>(record[117]);
  s.byte130 = static_cast<uint8_t>(record[130]);
}

void WhiteLevelSectionFill(sCIspMetaDataSharedWhiteLevel& s, const sMetaData& record,
                           const sHostFrameSource& in) {
  s.whiteLevelGain = record.sensor.whiteLevelGain.get();
  s.blockLevel = sCIspMetaDataSharedWhiteLevel::kBlockLevelWord;
  if (in.live) s.perChannelBlackLevel = in.perChannelBlackLevel;
}

void PowerSectionFill(sCIspMetaDataSharedPower& s, const sHostFrameSource& in) {
  if (!in.powerMeasured) {
    s.valid = 0;
    return;
  }
  s.tag = sCIspMetaDataSharedPower::kTag;
  s.valid = 1;
  s.timestamp = in.timestamp;
  for (size_t i = 0; i < 4; ++i) {
    s.voltage[i] = base::SaturateCast<int32_t>(in.power[i] * kPowerScaleVoltage);
    s.current[i] = base::SaturateCast<int32_t>(in.power[4 + i] * kPowerScaleCurrent);
  }
}

void SyncHistoryFill(sCIspMetaDataSharedSyncHistory& s, const sHostFrameSource& in) {
  constexpr size_t kRecords = sCIspMetaDataSharedSyncHistory::kRecords;
  constexpr size_t kBytes = sCIspMetaDataSharedSyncHistory::kRecordBytes;
  s.zero = 0;
  s.word = in.syncWord;
  s.count = std::min<uint32_t>(in.syncCount, kRecords);
  if (in.syncRing.size() < kRecords * kBytes) return;
  for (size_t i = 0; i < kRecords; ++i) {
    const size_t from = (in.syncOldest + i) % kRecords;
    std::memcpy(s.record[i], in.syncRing.data() + from * kBytes, kBytes);
  }
}

void SplitPDSectionFill(sCIspMetaDataSharedSplitPD& s, const sMetaData& record) {
  const sMetaDataSplitPD& pd = record.splitPD;
  s.one = 1;
  s.on = pd.splitPDOn;
  if (pd.splitPDOn == 0) return;
  s.startX = pd.startX.get();
  s.startY = pd.startY.get();
  s.offset1 = pd.offsetPitch[1].get();
  s.offset4 = pd.offsetPitch[4].get();
  s.pattern = static_cast<uint16_t>(pd.pattern.get());
  s.pixelCount = pd.pixelCount.get();
  s.lineMask = pd.lineMask;
  s.pdLines = pd.secondMode;
  s.pitch3 = static_cast<uint16_t>(pd.offsetPitch[3].get());
}

void SensorSections(std::span<std::byte> buffer, const HostMetaDataLayout& layout,
                    const sMetaData& record, const sHostFrameSource& in) {
  if (auto* s = SectionView<sCIspMetaDataSharedAE>(buffer, layout, kSectionAE)) {
    ExposureSectionFill(*s, record, in);
  }
  const auto focus = Section(buffer, layout, kSectionAF);
  if (auto* s = base::View<sCIspMetaDataSharedAF>(focus)) FocusSectionFill(focus, *s, record, in);
  if (auto awb = Section(buffer, layout, kSectionAWB); !awb.empty()) {
    WhiteBalanceSectionFill(awb, record, in);
  }
  using Histogram = sCIspMetaDataSharedHistogramCapture;
  if (auto* s = SectionView<Histogram>(buffer, layout, kSectionHistogram)) {
    HistogramSectionFill(*s, record, in);
  }
  if (auto* s = SectionView<sCIspMetaDataSharedSIFR>(buffer, layout, kSectionSIFR)) {
    SifrSectionFill(*s, record, in);
  }
}

void LaterSections(std::span<std::byte> buffer, const HostMetaDataLayout& layout,
                   const sMetaData& record, const sHostFrameSource& in) {
  using OisCalibration = sCIspMetaDataSharedOisCalibration;
  if (auto* s = SectionView<OisCalibration>(buffer, layout, kSectionStabiliserCalibration)) {
    OisCalibrationFill(*s, in);
  }
  if (auto* s = SectionView<sCIspMetaDataSharedWhiteLevel>(buffer, layout, 7)) {
    WhiteLevelSectionFill(*s, record, in);
  }
  (void)base::Store(Section(buffer, layout, 30), Le<uint32_t>{kSection30Type});
  if (auto* s = SectionView<sCIspMetaDataSharedPower>(buffer, layout, kSectionPowerMeasurements)) {
    PowerSectionFill(*s, in);
  }
  if (auto zeroed = Section(buffer, layout, 34); !zeroed.empty()) {
    std::memset(zeroed.data(), 0, kCaptureSectionSizes[34]);
  }
  using SyncHistory = sCIspMetaDataSharedSyncHistory;
  if (auto* s = SectionView<SyncHistory>(buffer, layout, kSectionSyncHistory)) {
    SyncHistoryFill(*s, in);
  }
  using Calibration = sCIspMetaDataSharedCameraCalibration;
  if (auto* s = SectionView<Calibration>(buffer, layout, kSectionCameraCalibration)) {
    s->passThrough = in.calibrationPassThrough;
    s->x = in.calibrationX;
    s->y = in.calibrationY;
  }
  if (auto* s = SectionView<sCIspMetaDataSharedSplitPD>(buffer, layout, kSectionSplitPD)) {
    SplitPDSectionFill(*s, record);
  }
}

}  // namespace

void HostMetaDataFill(std::span<std::byte> buffer, const HostMetaDataLayout& layout,
                      const sMetaData& record, const sHostFrameSource& in) {
  HeaderFill(buffer, in);
  TypeWords(buffer, layout);
  if (auto frame = Section(buffer, layout, kSectionInput); !frame.empty()) {
    FrameSectionFill(frame, record, in);
  }
  if (in.sensor) SensorSections(buffer, layout, record, in);
  LaterSections(buffer, layout, record, in);
}

sCalibrationPoint ComputeCameraCalPoint(double scale, uint64_t passThrough, double x, double y,
                                        uint16_t calibrationWidth,
                                        const sCalibrationConfiguration& calibrated,
                                        const sCalibrationConfiguration& current) {
  const double s = calibrated.width == 0 ? 0.0 : scale / calibrated.width * calibrationWidth;
  sCalibrationPoint point{.passThrough = passThrough};
  if (s == 0.0) return point;
  point.x = (x + s * calibrated.startColumn - s * current.startColumn) / s;
  point.y = (y + s * calibrated.startRow - s * current.startRow) / s;
  if (current.binning[0] == 1) point.x /= 2;
  if (current.binning[0] == 2) point.x /= 4;
  if (current.binning[1] == 2) point.y /= 4;
  if (current.binning[1] == 1) point.y /= 2;
  return point;
}

}  // namespace q6isp::capture
