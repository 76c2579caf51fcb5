// The manual exposure, gain and frame-rate commands of the core capture filter (codes 18, 20-24,
// 88, 92, 93). Before streaming a command stores the settings that the capture start applies;
// while streaming it builds an exposure result as the exposure filter would and hands it to the
// exposure pipeline, which applies it at the sensor's latencies.
#include <algorithm>
#include <cstring>
#include <optional>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/filters/IC/ic_manual_exposure.h"
#include "q6isp/filters/IC/projector/projector_records.h"

using q6isp::sAEMetaData;
using q6isp::core_cmd::CommonRow;
using q6isp::core_cmd::Payload;
namespace update = q6isp::ae_update;

namespace {

// Each command handler decodes a payload by byte offset and either stores values in manual_ or
// fills an exposure record kept in the filter. Settings that a command does not carry come from
// the record of the current frame, or from defaults when there is none. A record is reset, filled,
// adjusted to the sensor where needed, totalled, and only then passed to AEUpdateSplitAndEnque
// through Submit. Gains are 8.8 fixed point, so 0x100 is 1.0 and 0x180 is 1.5.
constexpr uint16_t kUnity = 0x100;
/// Code 92's exposure that stands for a dot projector's own exposure time.
constexpr uint32_t kProjectorExposureMarker = 0xCA1B;
// Goes into targetWord[0] when there is no current frame to copy that word from.
constexpr uint32_t kNoPerFrameWord = 0xDEADBEEF;
// These three masks are written whole into status. 0x003E sets bits 1 to 5, 0x023E adds bit 9 to
// them, and 0x001E leaves out bit 5.
constexpr uint16_t kExposureGainFlags = 0x003E;
constexpr uint16_t kProjectorTableFlags = 0x023E;
constexpr uint16_t kFrameRateFlags = 0x001E;
/// Code 24's margin between the exposure and the frame, lines.
constexpr uint32_t kFrameRateMarginLines = 4;
/// Code 92's second readout always allows the slow readout time (16,085 µs), whatever rate the
/// camera runs at: a running rate of 0 selects it.
constexpr uint32_t kSlowReadoutRunningRate = 0;

// The const is cast away because Payload takes a plain pointer. Code 92 does write through it,
// when ExposureOf replaces the projector marker.
Payload PayloadOf(size_t size, const void* payload) {
  return Payload(const_cast<void*>(payload), size);
}

}  // namespace

// Codes 18, 21 to 24 and 92 share manualResult_, so each one overwrites the whole record before
// filling it; otherwise fields of the previous command would leak into the next.
struct CImageCaptureCore::ExposureHandlers {
  using F = CImageCaptureCore;
  using Block = q6isp::capture::sAECaptureBlock;

  // The cast from void has no type check, so the pointer must be that of a CImageCaptureCore.
  static F& Self(void* filter) { return *static_cast<F*>(filter); }

  /// The sensor's current configuration; null without a sensor or one.
  static const sCImageSensorConfig* CurrentConfig(const F& f) {
    // A negative index means that no configuration is selected. It is tested before the cast,
    // which would turn -1 into a huge unsigned index.
    if (f.sensor_ == nullptr) return nullptr;
    const int index = f.sensor_->CurrentConfigGet();
    return index < 0 ? nullptr : f.sensor_->ConfigGet(static_cast<unsigned long>(index));
  }
  // The record is returned by value, so a handler can read it while filling its own result without
  // changing the frame's metadata.
  static std::optional<sAEMetaData> Applied(const F& f) {
    if (f.currentMeta_ == nullptr) return std::nullopt;
    return q6isp::AERecordOf(f.currentMeta_->exposure);
  }
  // Uses sensor_ without a test, so callers must have established it first: code 18 checks the
  // pointer, code 93 relies on a non-null CurrentConfig.
  static uint64_t Ticks(const F& f, uint32_t us) {
    return q6isp::ExposureClocks(static_cast<uint32_t>(f.sensor_->PixelClockGet()), us);
  }

  /// Q1: what the result takes of the applied one, or the defaults without a frame.
  static void FromApplied(F& f, sAEMetaData& r, const std::optional<sAEMetaData>& applied) {
    // Must run before TotalExposure, which reads hdrSecondary; in a freshly cleared record that
    // gain would still be 0. The exposure and the analog, sensor and ISP gains are left as the
    // caller set them.
    Block& block = q6isp::CaptureBlockOf(r);
    if (applied) {
      const Block& from = q6isp::CaptureBlockOf(*applied);
      r.hdrExposureRatio = applied->hdrExposureRatio;
      block.hdrSecondary = from.hdrSecondary.get();
      r.binningGain = applied->binningGain;
      block.targetWord[0] = from.targetWord[0].get();
      block.requestCounter = f.counters_.lastAEUpdateCounter;
    } else {
      r.hdrExposureRatio = kUnity;
      block.hdrSecondary = kUnity;
      r.binningGain = kUnity;
      block.targetWord[0] = kNoPerFrameWord;
      block.requestCounter = 0;
    }
  }
  /// Q2: the total exposure, each gain 8.8, in 64 bits.
  static void TotalExposure(sAEMetaData& r) {
    // Reads the final exposure and gains, so it belongs after AdjustExposure and AdjustAEGains,
    // which receive the record by pointer.
    const Block& block = q6isp::CaptureBlockOf(r);
    r.currentEIT =
        q6isp::ExposureBookkeeping(r.analogGain, r.exposure, r.digitalGain,
                                   block.sensorDigitalGain.get(), block.hdrSecondary.get());
  }
  /// Q3.
  static void Submit(F& f, sAEMetaData& r, bool flag) {
    (void)f.AEUpdateSplitAndEnque(&r, flag, nullptr, nullptr, nullptr);
  }

  // 18.
  static void CmdExposureTimeSet(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    const auto us = PayloadOf(size, payload).Get<uint32_t>(16);
    if (!f.StreamingGet()) {
      f.manual_.exposureUs = us;
      return;
    }
    // While streaming, a command that arrives during a flash sequence or without a sensor is
    // dropped; manual_.exposureUs is not updated either.
    if (f.flashSequenceActive_ != 0 || f.sensor_ == nullptr) return;
    const std::optional<sAEMetaData> applied = Applied(f);
    sAEMetaData& r = f.manualResult_;
    r = {};
    Block& block = q6isp::CaptureBlockOf(r);
    r.exposure = static_cast<uint32_t>(Ticks(f, us));
    r.analogGain = applied ? applied->analogGain : kUnity;
    r.digitalGain = applied ? applied->digitalGain : kUnity;
    block.sensorDigitalGain =
        applied ? q6isp::CaptureBlockOf(*applied).sensorDigitalGain.get() : kUnity;
    r.hdrExposureRatio = applied ? applied->hdrExposureRatio : kUnity;
    block.hdrSecondary = applied ? q6isp::CaptureBlockOf(*applied).hdrSecondary.get() : kUnity;
    r.status = update::kExposure;
    f.AdjustExposure(&r, true);
    // The frame length is worked out from the exposure as AdjustExposure leaves it. Its status bit
    // is added only when a configuration supplied the terms.
    if (const sCImageSensorConfig* config = CurrentConfig(f)) {
      r.vFrameSize = q6isp::FreeFrameLength(q6isp::ModeTermsOf(*config), r.exposure);
      r.status |= update::kFrameLength;
    }
    TotalExposure(r);
    block.requestCounter = applied ? f.counters_.lastAEUpdateCounter : 0;
    Submit(f, r, false);
  }

  // 20 and 88.
  static void CmdInitExposureTimeSet(void* filter, int, size_t size, const void* payload) {
    // Only stored, whether or not the camera streams; no result is built.
    Self(filter).manual_.initialExposure = PayloadOf(size, payload).Get<uint32_t>(16);
  }
  static void CmdInitFrameRateSet(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    const auto rate = PayloadOf(size, payload).Get<uint32_t>(16);
    // The rate becomes both the initial and the requested one. configurationFrameRate, which code
    // 24 compares against, stays as it was.
    f.manual_.initialFrameRate = rate;
    f.manual_.requestedFrameRate = rate;
  }

  /// 21, 22, 23: one gain set, the others unity or the applied ones.
  static void GainSet(F& f, int code, uint16_t gain) {
    const std::optional<sAEMetaData> applied = Applied(f);
    const Block* from = applied ? &q6isp::CaptureBlockOf(*applied) : nullptr;
    sAEMetaData& r = f.manualResult_;
    r = {};
    Block& block = q6isp::CaptureBlockOf(r);
    // Without a current frame the exposure is 1 pixel clock rather than 0.
    r.exposure = applied ? applied->exposure : 1;
    block.hdrSecondary = from != nullptr ? from->hdrSecondary.get() : kUnity;
    r.binningGain = applied ? applied->binningGain : kUnity;
    block.requestCounter = applied ? f.counters_.lastAEUpdateCounter : 0;
    switch (static_cast<q6isp::eCICCmd>(code)) {
      // An analog gain resets the other two gains to unity instead of keeping them: with an
      // applied ISP gain of 0x180, code 21 sends 0x100 where code 22 sends 0x180. This is also the
      // only case that runs AdjustAEGains.
      case q6isp::eCICCmd::ManualAnalogGainSet:
        r.status = update::kAnalogGain;
        r.analogGain = gain;
        r.digitalGain = kUnity;
        block.sensorDigitalGain = kUnity;
        f.AdjustAEGains(&r);
        break;
      case q6isp::eCICCmd::ManualSensorDigitalGainSet:
        r.status = update::kDigitalGain;
        block.sensorDigitalGain = gain;
        r.analogGain = applied ? applied->analogGain : kUnity;
        r.digitalGain = applied ? applied->digitalGain : kUnity;
        break;
      // By the command table only code 23 arrives here.
      default:
        r.status = update::kIspGain;
        r.digitalGain = gain;
        r.analogGain = applied ? applied->analogGain : kUnity;
        block.sensorDigitalGain = from != nullptr ? from->sensorDigitalGain.get() : kUnity;
        break;
    }
    TotalExposure(r);
    Submit(f, r, false);
  }
  static void CmdAGCSet(void* filter, int code, size_t size, const void* payload) {
    F& f = Self(filter);
    const auto gain = PayloadOf(size, payload).Get<uint16_t>(16);
    // Stored even while streaming or without a sensor, unlike the gains of codes 22 and 23, which
    // are not stored.
    f.manual_.analogGain = gain;
    if (f.sensor_ != nullptr) GainSet(f, code, gain);
  }
  static void CmdSDGCSet(void* filter, int code, size_t size, const void* payload) {
    F& f = Self(filter);
    if (f.sensor_ != nullptr) GainSet(f, code, PayloadOf(size, payload).Get<uint16_t>(16));
  }
  static void CmdDGCSet(void* filter, int code, size_t size, const void* payload) {
    F& f = Self(filter);
    if (f.sensor_ != nullptr) GainSet(f, code, PayloadOf(size, payload).Get<uint16_t>(16));
  }

  // 24.
  static void CmdFrameRateSet(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    const Payload p = PayloadOf(size, payload);
    const auto rate = p.Get<uint16_t>(16);
    const auto mode = p.Get<uint32_t>(20);
    const sCImageSensorConfig* config = CurrentConfig(f);
    // The result starts from the current frame's record, so there is no fallback to defaults here.
    if (config == nullptr || f.currentMeta_ == nullptr) return;
    // Mode 0 can only raise the rate: after 30 has been set, a request for 30 or 24 is ignored and
    // 60 goes through. Any other mode skips this test.
    if (mode == 0 && f.manual_.configurationFrameRate >= rate) return;
    sAEMetaData& r = f.manualResult_;
    r = q6isp::AERecordOf(f.currentMeta_->exposure);
    const q6isp::sManualModeTerms terms = q6isp::ModeTermsOf(*config);
    // Scales the shortest frame by the ratio of the rates: 1,000 lines at a maximum of 60 become
    // 2,000 lines at 30.
    const uint64_t byRate =
        base::DivideOrZero(uint64_t{terms.minFrameLength} * terms.maxFrameRate, uint64_t{rate});
    const uint64_t byExposure =
        base::DivideOrZero(uint64_t{r.exposure}, uint64_t{terms.lineLength});
    // The longest of the three wins, so a long exposure outweighs the requested rate. With 2,000
    // lines by rate and an exposure of 2,500 lines, the frame gets 2,500.
    const uint64_t lines = std::max({uint64_t{terms.minFrameLength}, byRate, byExposure});
    r.vFrameSize = base::SaturateCast<uint32_t>(lines);
    // In that example the exposure may last 2,496 lines. The test keeps the unsigned subtraction
    // from wrapping when the frame has 4 lines or fewer.
    const uint64_t longest =
        lines > kFrameRateMarginLines ? (lines - kFrameRateMarginLines) * terms.lineLength : 0;
    // The exposure is only ever shortened here, and the gains copied from the applied record are
    // not raised to make up for it.
    r.exposure = base::SaturateCast<uint32_t>(std::min<uint64_t>(r.exposure, longest));
    r.status = kFrameRateFlags;
    Submit(f, r, false);
    // Recorded only once a result was submitted; an ignored request leaves both rates alone, and
    // the second one is what the next mode 0 request is compared with.
    f.manual_.requestedFrameRate = rate;
    f.manual_.configurationFrameRate = rate;
  }

  /// The exposure code 92 asks for: 0xCA1B with a dot projector is the projector's own.
  static uint32_t ExposureOf(F& f, Payload& p) {
    uint32_t us = p.Get<uint32_t>(16);
    // Without a dot projector the marker is an ordinary exposure of 51,739 µs, and it also stays
    // in place when GetProjectorSpec returns nonzero.
    if (us == kProjectorExposureMarker && f.StrobeIsProjector()) {
      ProjectorSpec spec{};
      if (f.strobe_->GetProjectorSpec(&spec) == 0) us = spec.pulseDuration;
      p.Put<uint32_t>(16, us);
    }
    return us;
  }

  // 92.
  static void CmdExposureGainSet(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    Payload p = PayloadOf(size, payload);
    // Step 1.
    const uint32_t us = ExposureOf(f, p);
    const auto analog = p.Get<uint16_t>(20);
    const auto sensorDigital = p.Get<uint16_t>(22);
    const auto isp = p.Get<uint16_t>(24);
    const auto rate = p.Get<uint32_t>(28);
    // Step 2.
    if (!f.StreamingGet()) {
      // The marker is already resolved, so what is stored is the projector's pulse duration and
      // not 0xCA1B.
      f.manual_.exposureUs = us;
      // One 32-bit read covers both 16-bit gains, at offsets 20 and 22.
      f.manual_.analogAndSensorGain = p.Get<uint32_t>(20);
      f.manual_.analogGain = analog;
      f.manual_.ispGain = isp;
      f.manual_.frameRate = rate;
      return;
    }
    // Step 3.
    const sCImageSensorConfig* config = CurrentConfig(f);
    // A configuration implies a sensor, which is why sensor_ is used below without another test.
    if (f.flashSequenceActive_ != 0 || config == nullptr) return;
    const q6isp::sManualModeTerms terms = q6isp::ModeTermsOf(*config);
    const std::optional<sAEMetaData> applied = Applied(f);
    sAEMetaData& r = f.manualResult_;
    r = {};
    Block& block = q6isp::CaptureBlockOf(r);
    // The product needs 64 bits: 600 MHz times 10,000 µs is 6,000,000,000,000, which the division
    // turns into 6,000,000 clocks. It is kept undivided because the second readout's plan takes it
    // too.
    const uint64_t clockMicroseconds = f.sensor_->PixelClockGet() * uint64_t{us};
    r.exposure = static_cast<uint32_t>(clockMicroseconds / 1'000'000);
    r.sifrPresent =
        f.sensor_->IsSifrOnGet(static_cast<unsigned long>(f.sensor_->CurrentConfigGet())) != 0 ? 1
                                                                                               : 0;
    const q6isp::sSecondReadoutPlan second =
        q6isp::SecondReadoutPlan(r.sifrPresent != 0, clockMicroseconds, us, rate,
                                 kSlowReadoutRunningRate, f.sensor_->LineTimeGet());
    // Without a rate the frame is sized for both exposures together, added in 64 bits so the sum
    // cannot wrap; with a rate, the rate alone decides.
    r.vFrameSize = rate == 0 ? q6isp::FreeFrameLength(terms, uint64_t{r.exposure} + second.exposure)
                             : q6isp::RateFrameLength(terms, rate);
    r.analogGain = analog;
    // The record's digitalGain is the ISP gain; the sensor's own digital gain lives in the capture
    // block.
    r.digitalGain = isp;
    block.sensorDigitalGain = sensorDigital;
    SecondReadoutFill(r, second, analog, sensorDigital, isp);
    block.targetWord[1] = p.Get<uint32_t>(32);
    f.AdjustExposure(&r, false);
    f.AdjustAEGains(&r);
    FromApplied(f, r, applied);
    // Assigned after the adjustments, so it replaces any status bits they may have set.
    r.status = kExposureGainFlags;
    TotalExposure(r);
    Submit(f, r, f.manualExposureFlag != 0);
  }

  // An exposure of 0 in the plan means there is no second readout, and its gains are then 0 as
  // well. Otherwise it takes the same three gains as the main one.
  static void SecondReadoutFill(sAEMetaData& r, const q6isp::sSecondReadoutPlan& plan,
                                uint16_t analog, uint16_t sensorDigital, uint16_t isp) {
    const bool used = plan.exposure != 0;
    r.sifrOn = used ? 1 : 0;
    r.sifrExposure = plan.exposure;
    r.sifrRDOffset = plan.readoutOffset;
    r.sifrAnalogGain = used ? analog : 0;
    r.sifrDigitalGain = used ? sensorDigital : 0;
    r.sifrIspGain = used ? isp : 0;
    r.sifrSkip = 0;
  }

  // 93.
  static void CmdExposureGainProjectorSet(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    const Payload p = PayloadOf(size, payload);
    const auto us = p.Get<uint32_t>(16);
    // Step 1.
    f.manual_.exposureUs = us;
    // Step 2.
    const sCImageSensorConfig* config = CurrentConfig(f);
    // Without a configuration the exposure stored above is all that remains of the command.
    // Streaming and flash sequences are not tested here, unlike in code 92.
    if (config == nullptr) return;
    const q6isp::sManualModeTerms terms = q6isp::ModeTermsOf(*config);
    const auto rate = p.Get<uint32_t>(28);
    const std::optional<sAEMetaData> applied = Applied(f);
    // A separate record, because the projector row lies outside the core part that manualResult_
    // holds; r refers to the core inside it.
    f.manualIrResult_ = {};
    q6isp::sAEMetaDataExt& extended = f.manualIrResult_.record;
    sAEMetaData& r = extended.core;
    Block& block = q6isp::CaptureBlockOf(r);
    r.exposure = static_cast<uint32_t>(Ticks(f, us));
    // A rate's frame length keeps only its low 16 bits here.
    r.vFrameSize = rate == 0 ? q6isp::FreeFrameLength(terms, r.exposure)
                             : q6isp::RateFrameLength(terms, rate) & 0xFFFF;
    r.analogGain = p.Get<uint16_t>(20);
    block.sensorDigitalGain = p.Get<uint16_t>(22);
    r.digitalGain = p.Get<uint16_t>(24);
    // The row is optional: a null pointer leaves the projector fields as the reset above made
    // them.
    if (const auto* row = p.Pointer<q6isp::ProjectorMode>(40))
      extended.strobe.applied.projector = *row;
    block.targetWord[1] = p.Get<uint32_t>(32);
    f.AdjustExposure(&r, false);
    f.AdjustAEGains(&r);
    FromApplied(f, r, applied);
    r.status = kProjectorTableFlags;
    TotalExposure(r);
    Submit(f, r, false);
  }

  static constexpr CommonRow kRows[] = {
      {18, &CmdExposureTimeSet},
      {20, &CmdInitExposureTimeSet},
      {21, &CmdAGCSet},
      {22, &CmdSDGCSet},
      {23, &CmdDGCSet},
      {24, &CmdFrameRateSet},
      {88, &CmdInitFrameRateSet},
      {92, &CmdExposureGainSet},
      {93, &CmdExposureGainProjectorSet},
  };
};

// The table has static storage, so the span outlives any filter.
std::span<const CommonRow> CImageCaptureCore::ExposureRows() { return ExposureHandlers::kRows; }
