// Section 28 of the host metadata: what the projector did on the frame, written in full when the
// frame's buffer is taken, and the driver's error words added at the frame's end.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/wire/host_metadata_projector.h"

namespace q6isp::projector {

namespace {

using Section = wire::sCIspMetaDataSharedProjector;

constexpr uint16_t kFloodCode = 0x1000;
constexpr uint32_t kSignBit = 0x80000000;
/// Host notifications of the temperature flags.
constexpr uint32_t kNotifyTemperatureA = 8, kNotifyTemperatureB = 9;

/// A temperature with 5 fraction bits, truncated toward zero.
int32_t Fixed5(float celsius) { return base::SaturateCast<int32_t>(celsius * 32.0F); }

/// The frame's strobe type by the depth engine's code of its mode.
uint32_t StrobeTypeFor(uint16_t code) {
  switch (code) {
    case 1:
      return 5;
    case 2:
    case 5:
      return 4;
    case 3:
      return 6;
    case 4:
      return 7;
    case kFloodCode:
      return 3;
    default:
      return 0;
  }
}

uint16_t FrameKindFor(uint16_t code) {
  if (code == 0) return Section::kKindNone;
  return code == kFloodCode ? Section::kKindFlood : Section::kKindDot;
}

}  // namespace

void CaptureProjector::ProjectorMetaUpdate(bool full) {
  if (!Present()) return;
  std::byte* bytes = host_.ProjectorSection();
  if (bytes == nullptr) return;
  if (full) {
    WriteFullSection(bytes);
  } else {
    WriteErrorWords(bytes);
  }
}

void CaptureProjector::WriteFullSection(std::byte* bytes) {
  CStrobeDriver* driver = Driver();
  ReadTemperature(1, true);
  Section section{};
  std::memcpy(&section, bytes, sizeof section);
  const IRProjectorControl* current = Current();
  const bool fired = current != nullptr && IRProjectorControl::kFired.in(current->flags);
  const uint32_t frameStrobe = host_.HasFrame() ? host_.FrameStrobeType() : 0;
  uint16_t code = 0;
  uint16_t codeB = 0;
  driver->IsPDECompatible(&RecordMode(), nullptr, &code, &codeB);
  const ProjectorMode& mode = DriverMode();
  const float* t = temperature_.reading;  // t[k - 1] is reading k
  section.version = Section::kVersion;
  section.projectorOn = ((armed_ != 0 && fired) || frameStrobe != 0) ? 1 : 0;
  section.frameKind = FrameKindFor(code);
  section.entryNumber = fired && current->repeat != 0 ? static_cast<uint16_t>(current->number) : 0;
  section.zero8 = 0;
  section.pulseWidth = uint32_t{mode.lutEntry};
  for (size_t c = 0; c < 3; ++c) section.current[c] = uint32_t{mode.pulses[c].current};
  section.depthCode = code;
  section.depthCodeB = codeB;
  section.temperature23[0] = Fixed5(t[1]);
  section.temperature23[1] = Fixed5(t[2]);
  section.temperature56[0] = Fixed5(t[4]);
  section.temperature56[1] = Fixed5(t[5]);
  section.projectorTemperature = Fixed5(t[0]);
  section.temperature4 = Fixed5(t[3]);
  section.current45[0] = uint32_t{mode.pulses[3].current};
  section.current45[1] = uint32_t{mode.pulses[4].current};
  section.temperature7 = Fixed5(t[6]);
  section.filler = current != nullptr && IRProjectorControl::kFiller.in(current->flags) ? 1 : 0;
  std::memcpy(bytes, &section, sizeof section);
  NotifyTemperature(section);
  history_.records[history_.next].depthCode = code;
  if (table_ != nullptr && host_.HasFrame()) {
    if (uint32_t{mode.lutEntry} != 0) host_.SetFrameExposureUs(mode.lutEntry);
    host_.SetFrameStrobeType(StrobeTypeFor(code));
  }
  if (Debug(stream_debug::kTemperatureTrace)) {
    CLogger::Print(
        "ProjectorTemp: %d - {%0.3f, %0.3f, %0.3f}, {%0.3f, %0.3f, %0.3f}, %0.1f, %0.1f @%llu\n",
        static_cast<int>(host_.FrameCount()), double{t[0]}, double{t[1]}, double{t[2]},
        double{t[3]}, double{t[4]}, double{t[5]}, double{t[6]},
        static_cast<double>(lowTemperatureIntensity_), static_cast<unsigned long long>(NowUs()));
  }
  if (Debug(stream_debug::kMetaTrace)) {
    CLogger::Print("ProjectorCntl Meta(%d): %d - %d, %d, %d, {%d, %d, %d, %d, %d}, %x, %d\n",
                   static_cast<int>(host_.CameraChannel()), static_cast<int>(host_.FrameCount()),
                   int{section.projectorOn}, int{section.frameKind}, int{section.entryNumber},
                   static_cast<int>(uint32_t{mode.pulses[0].current}),
                   static_cast<int>(uint32_t{mode.pulses[1].current}),
                   static_cast<int>(uint32_t{mode.pulses[2].current}),
                   static_cast<int>(uint32_t{mode.pulses[3].current}),
                   static_cast<int>(uint32_t{mode.pulses[4].current}), unsigned{code},
                   static_cast<int>(uint32_t{mode.lutEntry}));
  }
}

void CaptureProjector::FrameDoneMeta(sMetaData& record) {
  CStrobeDriver* driver = Driver();
  if (driver == nullptr || modes_ == nullptr || uint32_t{record.sensor.strobeOn} != 1) return;
  const IRProjectorControl& entry = CurrentCopy();
  if (armed_ != 0 && IRProjectorControl::kFired.in(entry.flags)) {
    ProjectorMode mode = entry.mode;
    uint16_t code = 0;
    uint16_t codeB = 0;
    record.sensor.strobeFlag =
        static_cast<uint8_t>(driver->IsPDECompatible(&mode, nullptr, &code, &codeB));
    record.tail.projectorMode = code;
    record.tail.projectorParameter = codeB;
  } else {
    record.sensor.strobeFlag = 0;
    record.tail.projectorMode = 0;
    record.tail.projectorParameter = 0;
  }
  // The frame is a filler unless infrared brackets own the projector's frames.
  const bool filler = IRProjectorControl::kFiller.in(entry.flags) && !host_.InfraredBracketing();
  ProjectorMode& applied = record.tail.appliedProjector;
  applied.flags = static_cast<uint32_t>(base::Bit{0}.with(uint32_t{applied.flags}, filler));
}

void CaptureProjector::NotifyTemperature(const wire::sCIspMetaDataSharedProjector& section) {
  CRPCClient* client = CRPCClient::instance;
  if (client == nullptr) return;
  const uint32_t channel = host_.CameraChannel();
  if (sProjectorTemperature::kFlagA.in(temperature_.flags)) {
    client->ErrorNotification(kNotifyTemperatureA,
                              static_cast<uint32_t>(int32_t{section.temperature23[1]}) ^ kSignBit,
                              channel);
  }
  if (sProjectorTemperature::kFlagB.in(temperature_.flags)) {
    client->ErrorNotification(kNotifyTemperatureB,
                              static_cast<uint32_t>(int32_t{section.temperature7}) ^ kSignBit,
                              channel);
  }
}

void CaptureProjector::WriteErrorWords(std::byte* bytes) {
  Section section{};
  std::memcpy(&section, bytes, sizeof section);
  const bool unreported = (errors_.throttle & ErrorBlock::kThrottleUnreported) != 0;
  section.throttle = unreported ? errors_.throttle : 0;
  if (unreported) errors_.throttle &= ~ErrorBlock::kThrottleUnreported;
  section.error[0] = errors_.word[0];
  section.error[1] = errors_.word[1];
  if (Debug(stream_debug::kMetaTrace) &&
      (uint32_t{section.throttle} != 0 || errors_.word[0] != 0 || errors_.word[1] != 0)) {
    CLogger::Print("ProjectorError Meta: %x %08x%08x\n", uint32_t{section.throttle},
                   errors_.word[0], errors_.word[1]);
  }
  errors_.word[0] = 0;
  errors_.word[1] = 0;
  std::memcpy(bytes, &section, sizeof section);
}

}  // namespace q6isp::projector
