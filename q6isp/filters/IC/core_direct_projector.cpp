// Direct commands of the core capture filter's projector: the forced switch-off and the
// permission to fire, which reads the module's own data record first and refuses an old one; the
// mode table and sequence that the projector control plays; the temperatures, module
// description, requests and usage counters the host reads.
#include <bit>
#include <cstring>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/ProjectorMode.h"
#include "q6isp/filters/IC/projector/projector_records.h"
#include "q6isp/filters/IC/rail_hold.h"
#include "q6isp/wire/projector_commands.h"
#include "vrn/core/CLogger.h"

namespace {
/// The first version of a projector data record whose projector may fire.
constexpr uint16_t kFiringVersion = 0x102;
constexpr uint32_t kTofEmitter = 12;
/// The mode table's slots; a mode number from here on ends a sequence.
constexpr uint32_t kTableSlots = 64;
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreCmd";
constexpr uint32_t kUnanswered = 0xFFFF'FFFF;
/// The projector's rail and the time-of-flight supply's.
constexpr ePowerRail kProjectorRail = static_cast<ePowerRail>(0);
constexpr ePowerRail kTofRail = static_cast<ePowerRail>(3);
constexpr ePowerRail kModuleRail = static_cast<ePowerRail>(5);
constexpr auto kComponentMain = static_cast<eProjectorComponent>(1);
constexpr uint32_t kOutputParamFirst = 0;

// The driver's special functions that the answers read.
constexpr uint64_t kFnWake = 2;
constexpr uint64_t kFnStatus = 3;
constexpr uint64_t kFnEmitter = 4;
constexpr uint64_t kFnReading = 8;
constexpr uint64_t kFnCapacitance = 9;
/// The last of the temperature answer's seven words.
constexpr size_t kSeventhReading = 6;
/// ProjectorScriptSet's length and host address.
constexpr size_t kScriptLength = 16;
constexpr size_t kScriptAddress = 20;
}  // namespace

struct CImageCaptureCore::ProjectorCommands {
  using Call = q6isp::core_cmd::DirectCall;
  using DirectRow = q6isp::core_cmd::DirectRow;

  /// The emitter's supplies are switched for a command only while the module's rail 5 is off.
  static bool ModuleOff(const CImageCaptureCore& f) {
    CPowerSupply* supply = CPowerSupply::instance;
    return supply != nullptr && !supply->IsPowerOn(f.channel_, kModuleRail);
  }

  // 139.
  static void ForceOff(CImageCaptureCore& f, Call&) {
    if (!f.StrobeIsProjector()) return;
    f.ProjectorDeviceControl(false, 0);
    f.strobe_->LockDown();
  }

  // 140: a dot projector fires only with a data record of version 0x102 or later.
  static void AllowOn(CImageCaptureCore& f, Call&) {
    if (f.StrobeIsProjector()) {
      ProjectorSpec& spec = f.projectorSpec_;
      const bool read = f.strobe_->GetProjectorSpec(&spec) == 0;
      if (!read || spec.version < kFiringVersion) {
        CLogger::Print("Cannot allow on projector. %04x  %02x %04d\n", spec.version, spec.kind,
                       static_cast<int>(spec.maxCurrent[0]));
        return;
      }
      CLogger::Print("allow on projector. %04x  %02x %04d\n", spec.version, spec.kind,
                     static_cast<int>(spec.maxCurrent[0]));
    } else if (f.strobe_ != nullptr && f.strobeType_ == kTofEmitter) {
      CLogger::Print("allow on projector.\n");
    } else {
      return;
    }
    f.strobe_->AllowOn();
  }

  // 141: one mode for one of the table's 64 slots, and the count after it.
  static void LutSet(CImageCaptureCore& f, Call& call) {
    q6isp::ProjectorMode mode;
    std::memcpy(&mode, call.At(68), sizeof(mode));
    const uint32_t slot = mode.lutEntry.get();
    if (slot >= kTableSlots) return;
    (void)f.projector.ProjectorLUTUpdate(&mode, slot, call.Arg<uint32_t>(140));
  }

  // 142: the sequence's slots in order, up to the first mode number past the table.
  static void SequenceSet(CImageCaptureCore& f, Call& call) {
    const auto* modes = call.Pointer<const uint16_t>(68);
    const auto* counts = call.Pointer<const uint16_t>(76);
    if (!f.StrobeIsProjector() || modes == nullptr || counts == nullptr) return;
    f.projector.SequenceSetCommand(modes, counts);
  }

  // 145: six readings and a seventh. A dot projector is read in full while the camera streams
  // and gives its own seventh word then; otherwise it is woken first and the seventh is its
  // reading 5.
  static void Temperature(CImageCaptureCore& f, Call& call) {
    auto* out = call.Pointer<q6isp::sCICProjectorTemp>(68);
    if (f.StrobeIsProjector()) {
      const bool streaming = f.StreamingGet();
      if (!streaming) (void)f.strobe_->SpecialFn(kFnWake, kUnanswered, 0, 0);
      if (out == nullptr) return;
      const sProjectorTemperature reading = ReadingsCopy(f, *out, streaming);
      const float seventh = streaming
                                ? reading.reading[kSeventhReading]
                                : static_cast<float>(f.strobe_->SpecialFn(kFnReading, 5, 0, 0));
      out->word[kSeventhReading] = std::bit_cast<uint32_t>(seventh);
      return;
    }
    if (f.strobe_ != nullptr && f.strobeType_ == kTofEmitter) {
      const q6isp::capture::RailHold rails(f.channel_, {kProjectorRail, kTofRail}, ModuleOff(f));
      if (out != nullptr) (void)ReadingsCopy(f, *out, false);
      return;
    }
    VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "%s: Cannot get projector temperature. Exist?\n", f.NameGet());
  }

  /// The driver's first six readings, as the words of the caller's record; `full` asks the
  /// driver for the full read. The driver's record, for its seventh.
  static sProjectorTemperature ReadingsCopy(CImageCaptureCore& f, q6isp::sCICProjectorTemp& out,
                                            bool full) {
    sProjectorTemperature reading{};
    reading.request = full ? 1 : 0;
    (void)f.strobe_->ProjectorTemperatureReadGet(&reading);
    for (size_t n = 0; n < kSeventhReading; ++n) {
      out.word[n] = std::bit_cast<uint32_t>(reading.reading[n]);
    }
    return reading;
  }

  // 146: the currents in µA, the pulse duration as given.
  static void SpecGet(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ == nullptr) return;
    (void)f.strobe_->GetProjectorSpec(&f.projectorSpec_);
    const ProjectorSpec& spec = f.projectorSpec_;
    if (auto* kind = call.Pointer<uint16_t>(68)) *kind = spec.kind;
    if (auto* version = call.Pointer<uint16_t>(76)) *version = spec.version;
    auto* maximum = call.Pointer<uint32_t>(84);
    auto* calibrated = call.Pointer<uint32_t>(92);
    for (size_t n = 0; n < ProjectorSpec::kChannels; ++n) {
      if (maximum != nullptr) maximum[n] = spec.maxCurrent[n] * 1000U;
      if (calibrated != nullptr) calibrated[n] = spec.calibratedCurrent[n] * 1000U;
    }
    if (auto* times = call.Pointer<uint32_t>(100)) times[2] = spec.pulseDuration;
    if (auto* last = call.Pointer<uint16_t>(108)) {
      std::memcpy(last, reinterpret_cast<const std::byte*>(&spec) + sizeof(spec) - sizeof(*last),
                  sizeof(*last));
    }
  }

  /// Command 147's answers: a, b and c, each written only when given.
  struct Answers {
    uint32_t* a;
    uint32_t* b;
    uint32_t* c;
    void A(uint32_t value) const {
      if (a != nullptr) *a = value;
    }
    void B(uint32_t value) const {
      if (b != nullptr) *b = value;
    }
  };

  // 147.
  static void Request(CImageCaptureCore& f, Call& call) {
    const Answers out{call.Pointer<uint32_t>(76), call.Pointer<uint32_t>(84),
                      call.Pointer<uint32_t>(92)};
    const uint32_t oldA = out.a != nullptr ? *out.a : 0;
    const uint32_t oldB = out.b != nullptr ? *out.b : 0;
    out.A(kUnanswered);
    out.B(kUnanswered);
    const uint32_t kind = call.Arg<uint32_t>(68);
    const uint32_t item = call.Arg<uint32_t>(72);
    if (f.StrobeIsProjector()) {
      const q6isp::capture::RailHold rails(f.channel_, {kTofRail});
      ProjectorRequest(f, kind, item, out, call.Arg<uint64_t>(100));
    } else if (f.strobe_ != nullptr && f.strobeType_ == kTofEmitter) {
      const q6isp::capture::RailHold rails(f.channel_, {kProjectorRail, kTofRail}, ModuleOff(f));
      EmitterRequest(f, kind, item, out, oldA, oldB);
    } else if (kind == 1 && item == 5 && out.b != nullptr) {
      out.A(0);
      out.B(f.projector.QPStatus());
    }
  }

  static void ProjectorRequest(CImageCaptureCore& f, uint32_t kind, uint32_t item,
                               const Answers& out, uint64_t ignored) {
    CStrobeDriver& strobe = *f.strobe_;
    if (kind == 0 && item == 8) {
      out.A(static_cast<uint32_t>(strobe.SpecialFn(kFnStatus, 3, 0, 0)));
    } else if (kind == 0 && item == 1) {
      if (out.a == nullptr || out.b == nullptr) return;
      const uint64_t word = strobe.SpecialFn(kFnStatus, f.StreamingGet() ? 2 : 1, 0, 0);
      out.A(static_cast<uint32_t>(word >> 32));
      out.B(static_cast<uint32_t>(word));
    } else if (kind == 1 && item == 5) {
      out.A(static_cast<uint32_t>(strobe.SpecialFn(kFnCapacitance, 3, 0, 0)));
      out.B(f.projector.QPStatus());
      CLogger::Print("Last QP Status: %x\n", f.projector.QPStatus());
    } else if (kind == 1 && item == 0) {
      out.A(static_cast<uint32_t>(strobe.SpecialFn(kFnCapacitance, 3, 0, 0)));
      const auto status = static_cast<uint32_t>(strobe.GetProjectorStatus(kComponentMain, false));
      out.B(status);
      CLogger::Print("QP Status: %x\n", status);
    } else if (kind == 2 && item == 2) {
      out.A(static_cast<uint32_t>(strobe.SpecialFn(kFnReading, 4, 0, 0)));
    } else if (kind == 3 && item == 4) {
      f.projector.ProjectorSafetyQuery(out.a, out.b, out.c, static_cast<unsigned long>(ignored));
    }
  }

  static void EmitterRequest(CImageCaptureCore& f, uint32_t kind, uint32_t item, const Answers& out,
                             uint32_t oldA, uint32_t oldB) {
    CStrobeDriver& strobe = *f.strobe_;
    if (kind == 5 && item == 7) {
      float value = 0.0F;
      CPowerSupply* supply = CPowerSupply::instance;
      if (supply != nullptr && supply->MiscOutputParamGet(kOutputParamFirst, &value) == 0) {
        out.A(std::bit_cast<uint32_t>(value));
      } else {
        CLogger::Print("Error: Narv projector request failed.\n");
      }
    } else if (kind == 4 && item == 6) {
      ProjectorError errors{};
      if (strobe.GetProjectorErrors(&errors) == 0) {
        out.A(uint32_t{errors.status[0]} << 24 | uint32_t{errors.status[1]} << 16 |
              uint32_t{errors.status[2]} << 8 | errors.status[3]);
      } else {
        CLogger::Print("Error: Moltane projector request failed.\n");
      }
    } else if (kind == 4 && item == 9) {
      if (out.a == nullptr || out.b == nullptr) return;
      const uint64_t word = strobe.SpecialFn(kFnEmitter, 0, 0, 0);
      out.A(static_cast<uint32_t>(word));
      out.B(static_cast<uint32_t>(word >> 32));
    } else if (kind == 4 && item == 12) {
      const auto word =
          static_cast<uint64_t>(static_cast<uint32_t>(f.SetTofBankOverride(oldA, oldB)));
      out.A(static_cast<uint32_t>(word));
      out.B(static_cast<uint32_t>(word >> 32));
    }
  }

  // 149: the control's eight usage counters, then the filter's 16-bit counts widened.
  static void UsageGet(CImageCaptureCore& f, Call& call) {
    auto* out = call.Pointer<q6isp::wire::sProjectorUsage>(68);
    if (f.strobe_ == nullptr || out == nullptr) return;
    const q6isp::projector::UsageCounters& usage = f.projector.Usage();
    out->dotHigh = usage.channel1High;
    out->dotLow = usage.channel1Low;
    out->spotHigh = usage.channel2High;
    out->spotLow = usage.channel2Low;
    out->flood = usage.channel3;
    out->pulsesA = usage.channel4;
    out->pulsesB = usage.channel5;
    out->shutdowns = usage.withoutFiring;
    for (size_t n = 0; n < f.projectorUsageCounts_.size(); ++n) {
      out->counters[n] = f.projectorUsageCounts_[n];
    }
  }

  // 122: the script's length and host address; the load's result is the command's.
  static void ScriptSet(CImageCaptureCore& f, Call& call) {
    call.result = static_cast<int>(f.projector.CmdProjectorScriptSet(
        call.payload.Get<uint32_t>(kScriptLength), call.payload.Get<uint32_t>(kScriptAddress)));
  }

  static constexpr DirectRow kRows[] = {
      {122, &ScriptSet},   {139, &ForceOff}, {140, &AllowOn}, {141, &LutSet},   {142, &SequenceSet},
      {145, &Temperature}, {146, &SpecGet},  {147, &Request}, {149, &UsageGet},
  };
};

std::span<const q6isp::core_cmd::DirectRow> CImageCaptureCore::ProjectorRows() {
  return ProjectorCommands::kRows;
}
