// Direct commands of the face-depth projector: switching it off for good or allowing it on, its
// mode table and sequence, its temperatures, module description and requests, and the script. The
// projector control (projector/) plays the table; these rows hand it the host's entries and
// answer from the driver. A command for a filter without a projector does nothing, unless its row
// gives an answer for that case.
#include <bit>
#include <cstring>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/ProjectorMode.h"
#include "q6isp/filters/IC/direct_commands.h"
#include "q6isp/filters/IC/projector/projector_records.h"
#include "q6isp/filters/IC/rail_hold.h"

namespace {
/// The table's slots; a mode number from here on ends a sequence.
constexpr uint32_t kTableSlots = 64;
/// The module description's version from which a module may fire.
constexpr uint16_t kFiringVersion = 0x101;
// Preset into both answers of a request, so a pair of numbers that no branch handles leaves the
// host this value and not whatever its memory held before.
constexpr uint32_t kUnanswered = 0xFFFF'FFFF;
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3Cmd";
constexpr auto kComponentMain = static_cast<eProjectorComponent>(1);
constexpr auto kOutputParamFirst = static_cast<eProjectorOutputParam>(0);

// The driver's special functions that the requests read.
constexpr uint64_t kFnWake = 2;
constexpr uint64_t kFnStatus = 3;
constexpr uint64_t kFnEmitter = 4;
constexpr uint64_t kFnReading = 8;
constexpr uint64_t kFnMailbox = 9;
}  // namespace

// Handlers for the rows at the end of the struct. They read their arguments at fixed message
// bytes, so an offset here belongs to the host's message layout and cannot be moved on this side
// alone. Being nested in the filter's class, they may use its private members.
struct CImageCaptureQ3::ProjectorCommands {
  using Call = DirectCall;

  // 139.
  static void ForceOff(CImageCaptureQ3& f, Call&) {
    // This test is what stands before strobe_ is dereferenced below, so it has to be false for a
    // filter without a strobe driver.
    if (!f.StrobeIsProjector()) return;
    (void)f.ProjectorPowerOff();
    // The power goes off first and its result is dropped, so the lock-down follows even when the
    // power-off fails.
    f.strobe_->LockDown();
  }

  // 140.
  static void AllowOn(CImageCaptureQ3& f, Call&) {
    // An emitter is allowed on without a look at a module description; a projector has to pass the
    // version test further down.
    if (f.StrobeIsTofEmitter()) {
      CLogger::Print("allow on projector.\n");
      f.strobe_->AllowOn();
      return;
    }
    if (!f.StrobeIsProjector()) return;
    // The read's result is part of the decision because projectorSpec_ is a member and can still
    // hold an earlier description, whose version might pass the test after a failed read.
    const bool read = f.strobe_->GetProjectorSpec(&f.projectorSpec_) == 0;
    const ProjectorSpec& spec = f.projectorSpec_;
    // Strictly greater: version 0x102 is allowed on, 0x101 ends in the refusal below.
    if (read && spec.version > kFiringVersion) {
      CLogger::Print("allow on projector. %04x  %02x %04d\n", unsigned{spec.version},
                     unsigned{spec.kind}, static_cast<int>(spec.pulseDuration));
      f.strobe_->AllowOn();
      return;
    }
    // Reached after a failed read as well as for a low version, so the printed fields are then
    // just what projectorSpec_ holds.
    CLogger::Print("Cannot allow on projector. %04x  %02x %04d\n", unsigned{spec.version},
                   unsigned{spec.kind}, static_cast<int>(spec.pulseDuration));
  }

  // 141: a mode for one of the table's 64 slots.
  static void LutSet(CImageCaptureQ3& f, Call& call) {
    // The mode is copied out of the message, so its alignment there does not matter. The update
    // below gets the address of this local, which is valid only during the call.
    q6isp::ProjectorMode mode;
    std::memcpy(&mode, call.At(68), sizeof(mode));
    // The slot comes from the mode record itself. 63 is the last one accepted; from 64 on the
    // command is dropped without an answer.
    const uint32_t slot = mode.lutEntry.get();
    if (slot >= kTableSlots) return;
    (void)f.ProjectorLUTUpdate(&mode, slot, call.Arg<uint32_t>(140));
  }

  // 142: the sequence's slots in order, up to the first mode number past the table.
  static void SequenceSet(CImageCaptureQ3& f, Call& call) {
    const auto* modes = call.Pointer<const uint16_t>(68);
    const auto* values = call.Pointer<const uint16_t>(76);
    if (!f.StrobeIsProjector() || modes == nullptr || values == nullptr) return;
    f.projector.SequenceSetCommand(modes, values);
  }

  // 145: six readings and a seventh: the reading's own while streaming, else the module's.
  static void Temperature(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<q6isp::sCICProjectorTemp>(68);
    if (out == nullptr) return;
    if (f.StrobeIsProjector()) {
      // Sampled once, so the wake before the readings and the replaced word after them follow the
      // same decision even if streaming changes in between.
      const bool streaming = f.StreamingGet();
      if (!streaming) (void)f.strobe_->SpecialFn(kFnWake, static_cast<uint64_t>(-1), 0, 0);
      ReadingsCopy(f, *out);
      if (!streaming) {
        // Has to come after ReadingsCopy, which fills this word too. The integer result becomes a
        // float and is stored as its bit pattern: 40 goes out as 0x42200000.
        const auto value = static_cast<float>(f.strobe_->SpecialFn(kFnReading, 5, 0, 0));
        out->word[6] = std::bit_cast<uint32_t>(value);
      }
      return;
    }
    if (f.StrobeIsTofEmitter()) {
      // A named local, so the hold lasts through ReadingsCopy and ends with the block; an unnamed
      // temporary would be gone before the read.
      const q6isp::capture::RailHold rails(f.position_, {kPowerRailSensor, kPowerRailProjector},
                                           !f.PositionPowered());
      ReadingsCopy(f, *out);
      return;
    }
    CAPTURE_ERROR(f, "%s: Cannot get projector temperature. Exist?\n", f.NameGet());
  }

  /// The driver's seven readings, as the words of the caller's record.
  static void ReadingsCopy(CImageCaptureQ3& f, q6isp::sCICProjectorTemp& out) {
    // Zeroed because the read's result is dropped: a driver that writes nothing then yields zero
    // words instead of stack contents.
    sProjectorTemperature reading{};
    (void)f.strobe_->ProjectorTemperatureReadGet(&reading);
    for (size_t n = 0; n < sProjectorTemperature::kReadings; ++n) {
      out.word[n] = std::bit_cast<uint32_t>(reading.reading[n]);
    }
  }

  // 146: the currents in µA, the pulse duration as given.
  static void SpecGet(CImageCaptureQ3& f, Call& call) {
    if (f.strobe_ == nullptr) return;
    (void)f.strobe_->GetProjectorSpec(&f.projectorSpec_);
    const ProjectorSpec& spec = f.projectorSpec_;
    // Each destination is optional by itself: a null pointer leaves out that field and the others
    // are still written.
    if (auto* kind = call.Pointer<uint16_t>(68)) *kind = spec.kind;
    if (auto* version = call.Pointer<uint16_t>(76)) *version = spec.version;
    auto* maximum = call.Pointer<uint32_t>(84);
    auto* calibrated = call.Pointer<uint32_t>(92);
    for (size_t n = 0; n < ProjectorSpec::kChannels; ++n) {
      // The factor turns the driver's unit into µA: 350 goes out as 350,000. The host's arrays
      // need room for kChannels entries.
      if (maximum != nullptr) maximum[n] = spec.maxCurrent[n] * 1000U;
      if (calibrated != nullptr) calibrated[n] = spec.calibratedCurrent[n] * 1000U;
    }
    // Only the third element is written, so the host's array needs at least three and keeps its
    // first two.
    if (auto* times = call.Pointer<uint32_t>(100)) times[2] = spec.pulseDuration;
    if (auto* last = call.Pointer<uint16_t>(108)) {
      // Takes the last two bytes of the record by its size, not by a member's name. A member added
      // at the end of ProjectorSpec, or padding there, would change what the host receives.
      std::memcpy(last, reinterpret_cast<const std::byte*>(&spec) + sizeof(spec) - sizeof(*last),
                  sizeof(*last));
    }
  }

  // 147.
  static void Request(CImageCaptureQ3& f, Call& call) {
    auto* a = call.Pointer<uint32_t>(76);
    auto* b = call.Pointer<uint32_t>(84);
    auto* c = call.Pointer<uint32_t>(92);
    // Both are required, even for requests that fill only the first; c may be null and is merely
    // handed on.
    if (a == nullptr || b == nullptr) return;
    *a = kUnanswered;
    *b = kUnanswered;
    const uint32_t request = call.Arg<uint32_t>(68);
    const uint32_t item = call.Arg<uint32_t>(72);
    // Three cases: a projector, an emitter, and no strobe driver at all. The last answers only
    // request 1 with item 5, from the status the filter keeps, and holds no rail.
    if (f.StrobeIsProjector()) {
      const q6isp::capture::RailHold rails(f.position_, {kPowerRailProjector});
      ProjectorRequest(f, request, item, a, b, c, call.Arg<uint64_t>(100));
    } else if (f.StrobeIsTofEmitter()) {
      const q6isp::capture::RailHold rails(f.position_, {kPowerRailSensor, kPowerRailProjector},
                                           !f.PositionPowered());
      EmitterRequest(f, request, item, a, b);
    } else if (f.strobe_ == nullptr && request == 1 && item == 5) {
      *a = 0;
      *b = f.lastMailboxStatus_;
    }
  }

  // Relies on Request: strobe_ is set, a and b are non-null and preset, and the projector's rail
  // hold is in place. A branch that writes only *a leaves *b at the preset.
  static void ProjectorRequest(CImageCaptureQ3& f, uint32_t request, uint32_t item, uint32_t* a,
                               uint32_t* b, uint32_t* c, uint64_t d) {
    CStrobeDriver& strobe = *f.strobe_;
    if (request == 0 && item == 8) {
      *a = static_cast<uint32_t>(strobe.SpecialFn(kFnStatus, 3, 0, 0));
    } else if (request == 0 && item == 1) {
      // The high half goes to a and the low half to b: 0x0000000500000007 gives a = 5 and b = 7.
      const uint64_t word = strobe.SpecialFn(kFnStatus, f.StreamingGet() ? 2 : 1, 0, 0);
      *a = static_cast<uint32_t>(word >> 32);
      *b = static_cast<uint32_t>(word);
    } else if (request == 1 && item == 5) {
      *a = static_cast<uint32_t>(strobe.SpecialFn(kFnMailbox, 3, 0, 0));
      *b = f.lastMailboxStatus_;
      CLogger::Print("Last MB Status: %x\n", *b);
    } else if (request == 1 && item == 0) {
      *a = static_cast<uint32_t>(strobe.SpecialFn(kFnMailbox, 3, 0, 0));
      *b = static_cast<uint32_t>(strobe.GetProjectorStatus(kComponentMain, false));
      // This status was asked of the driver just now, while item 5 above repeats the one the
      // filter keeps.
      CLogger::Print("MB Status: %x\n", *b);
    } else if (request == 2 && item == 2) {
      *a = static_cast<uint32_t>(strobe.SpecialFn(kFnReading, 4, 0, 0));
    } else if (request == 3 && item == 4) {
      // The only branch that uses c and d; c can be null here.
      f.ProjectorSafetyQuery(a, b, c, d);
    }
  }

  // Has the same preconditions as ProjectorRequest. When a driver call fails, *a keeps the preset
  // and the log tells why.
  static void EmitterRequest(CImageCaptureQ3& f, uint32_t request, uint32_t item, uint32_t* a,
                             uint32_t* b) {
    CStrobeDriver& strobe = *f.strobe_;
    if (request == 5 && item == 7) {
      float value = 0.0F;
      if (strobe.MiscOutputParamGet(kOutputParamFirst, &value) == 0) {
        *a = std::bit_cast<uint32_t>(value);
      } else {
        CLogger::Print("Error: Narv projector request failed.\n");
      }
    } else if (request == 4 && item == 6) {
      // The four status bytes are packed with the first on top: 1, 2, 3, 4 give 0x01020304. They
      // are widened before the shift, since a promoted byte of 0x80 or more shifted by 24 would
      // not fit a signed int.
      ProjectorError errors{};
      if (strobe.GetProjectorErrors(&errors) == 0) {
        *a = uint32_t{errors.status[0]} << 24 | uint32_t{errors.status[1]} << 16 |
             uint32_t{errors.status[2]} << 8 | errors.status[3];
      } else {
        CLogger::Print("Error: Moltane projector request failed.\n");
      }
    } else if (request == 4 && item == 9) {
      // The halves go the other way round than in ProjectorRequest: low in a, high in b.
      const uint64_t word = strobe.SpecialFn(kFnEmitter, 0, 0, 0);
      *a = static_cast<uint32_t>(word);
      *b = static_cast<uint32_t>(word >> 32);
    }
  }

  // 122: the load's result is the command's answer.
  static void Script(CImageCaptureQ3& f, Call& call) {
    call.result = CmdProjectorScriptSet(&f, call.code, call.length, call.area);
  }

  // A handler is reached through the number in its row, so a new command needs both the function
  // and an entry here.
  static constexpr DirectRow kRows[] = {
      {122, &Script},      {139, &ForceOff},    {140, &AllowOn}, {141, &LutSet},
      {142, &SequenceSet}, {145, &Temperature}, {146, &SpecGet}, {147, &Request},
  };
};

// The span views a static table, so it stays valid for the whole run and the caller owns nothing.
std::span<const CImageCaptureQ3::DirectRow> CImageCaptureQ3::ProjectorRows() {
  return ProjectorCommands::kRows;
}
