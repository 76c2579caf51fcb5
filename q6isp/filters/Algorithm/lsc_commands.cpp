// The lens-shading filter's command handlers, in code order, and its dispatch.
#include <array>
#include <cstring>

#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"
#include "q6isp/drivers/Algorithm/CLensShadingQ3.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {
// Turns numbered lens-shading commands into changes of the filter's fields or calls on its profile
// and adaptive engines. CmdProcessor checks the code, looks up the handler in a table indexed by
// it and passes both to RunOrDefer; CLSC2 takes one further code before falling back to that
// table. Handlers work on the payload in place, so the reading commands answer by overwriting it.
// Calibration and crop may arrive in either order, and the handler of the later one checks it
// against the earlier. Some setters only raise a pending flag, which the frame path consumes at
// its next regeneration.
constexpr char kLogSource[] = "q6isp/filters/Algorithm/lsc_commands";

// Views the payload in place as the command's structure. Nothing is copied, so a write through the
// reference is the reply; T must be the layout that belongs to the command code.
template <typename T>
T& As(std::byte* payload) {
  return *reinterpret_cast<T*>(payload);
}
}  // namespace

class CLSC::Handlers {
 public:
  using Fn = void (*)(CLSC&, std::byte*);
  // Adapts a typed handler to the table's common signature. The owner pointer goes back through
  // CAFilterBase before the downcast, so it must have been passed as that base; a direct cast from
  // void would skip any pointer adjustment. Const is dropped because the reading handlers store
  // their answer in the payload.
  template <Fn kFn>
  static void Run(void* owner, int, size_t, const void* payload) {
    kFn(*static_cast<CLSC*>(static_cast<CAFilterBase*>(owner)),
        static_cast<std::byte*>(const_cast<void*>(payload)));
  }

  static void Nothing(CLSC&, std::byte*) {}
  static void UpdateSuspend(CLSC& f, std::byte*) { f.bUpdateSuspended = 1; }
  static void UpdateResume(CLSC& f, std::byte*) { f.bUpdateSuspended = 0; }
  static void PropertyWrite(CLSC& f, std::byte* p) {
    f.ApplyProperty(As<sAFCmdProperty>(p).id, As<sAFCmdProperty>(p).value);
  }
  static void PropertyRead(CLSC& f, std::byte* p) {
    As<sAFCmdProperty>(p).value = f.ReadProperty(As<sAFCmdProperty>(p).id);
  }

  static void FullImageSet(CLSC& f, std::byte* p) {
    const auto& command = As<sLSCCmdFullImage>(p);
    // A null pointer becomes an empty span whatever length the command claims, so Check is not
    // handed a length without data.
    const std::span<const std::byte> record(reinterpret_cast<const std::byte*>(command.config),
                                            command.config != nullptr ? command.length : 0);
    // The host's record is copied and checked once; a refused one leaves the previous in force.
    // A half-scale crop already set needs spacings of at least 2.
    const bool halfScale = f.cropSet && f.crop.halfScale != 0;
    if (const char* reason = q6isp::LscCalibration::Check(record, halfScale)) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: shading calibration refused: %s\n", f.NameGet(), reason);
      return;
    }
    // The stored copy is replaced first, and both engines are then fed from it rather than from
    // the host's memory.
    f.configuration = q6isp::LscCalibration::From(record, halfScale);
    const q6isp::LscCalibration& config = *f.configuration;
    f.profileEngine->SetLSParamFullImage(config, f.normalise);
    const auto& head = config.Head();
    f.adaptiveEngine->SetParamsFullImage(head.lsCalibWidth, head.lsCalibHeight);
    // The adaptive engine gets its grid from this one channel, while the calibration size comes
    // from the shared head.
    const auto& grid = config.Channel(1);
    f.adaptiveEngine->SetCameraChannel(head.channel, head.lsCalibWidth, head.lsCalibHeight,
                                       grid.gridSpacingX, grid.gridSpacingY, grid.gridCols,
                                       grid.gridRows);
  }

  static void CroppedImageSet(CLSC& f, std::byte* p) {
    const sLSParamsCropped& cropped = As<sLSCCmdCrop>(p).crop;
    // The counterpart of the test in FullImageSet, for a calibration that came first. The refusal
    // returns before the crop is stored, so the earlier crop stays in force.
    if (cropped.halfScale != 0 && f.configuration.has_value()) {
      for (const auto& d : f.configuration->Head().channelDescr) {
        if (d.gridSpacingX < 2 || d.gridSpacingY < 2) {
          VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                     "%s: half-scale crop refused: grid spacing below 2\n", f.NameGet());
          return;
        }
      }
    }
    f.cropSet = true;
    f.crop = cropped;
    // A crop before the calibration is kept for it, not processed.
    if (f.configuration.has_value()) f.GenerateLS4CroppedImage(f.crop);
  }

  static void EnableSet(CLSC& f, std::byte* p) { f.enable = As<sLSCCmdByte>(p).value != 0; }
  static void EnableGet(CLSC& f, std::byte* p) { As<sLSCCmdByte>(p).value = f.enable ? 1 : 0; }

  static void ModeSet(CLSC& f, std::byte* p) {
    const auto newMode = static_cast<eLSMode>(As<sLSCCmdWords>(p).word4);
    // Set before the comparison because both calls below depend on it; the mode itself is stored
    // last, so the comparison still sees the old one.
    f.normalise = newMode == kLSModeNormalize;
    // A real change feeds the full-image parameters again and, with a crop set, produces a new
    // record at once. Repeating the current mode costs nothing.
    if (newMode != f.mode && f.configuration.has_value()) {
      f.profileEngine->SetLSParamFullImage(*f.configuration, f.normalise);
      if (f.cropSet) f.GenerateLS4CroppedImage(f.crop);
    }
    f.mode = newMode;
  }
  static void ModeGet(CLSC& f, std::byte* p) { As<sLSCCmdWords>(p).word4 = f.mode; }

  static void ALSEnableSet(CLSC& f, std::byte* p) {
    const auto& c = As<sLSCCmdWords>(p);
    f.adaptiveEngine->SetEnable(c.byte1 != 0, static_cast<eCIspALSMethod>(c.word4));
  }
  static void ALSEnableGet(CLSC& f, std::byte* p) {
    As<sLSCCmdWords>(p).byte1 = f.adaptiveEngine->IsEnabled() ? 1 : 0;
  }
  static void CCTTableSet(CLSC& f, std::byte* p) {
    const auto& c = As<sLSCCmdCCTTable>(p);
    f.adaptiveEngine->SetCCTTableForALS(c.count, c.cct);
  }
  static void OperationModeSet(CLSC& f, std::byte* p) {
    f.adaptiveEngine->SetALSCOperationMode(static_cast<eALSCOpMode>(As<sLSCCmdWords>(p).word4));
  }
  static void PolynomialTableSet(CLSC& f, std::byte* p) {
    const auto& c = As<sLSCCmdPolynomial>(p);
    long long coefficients[4];
    // Copied into a properly typed local array, so the engine does not depend on the alignment of
    // the payload's field.
    std::memcpy(coefficients, c.coefficients, sizeof(coefficients));
    if (!f.adaptiveEngine->SetALSPolynomialTable(c.index, c.count, c.cct, coefficients)) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: polynomial table %u refused\n", f.NameGet(), c.index);
    }
  }
  static void ManualCCTSet(CLSC& f, std::byte* p) {
    f.adaptiveEngine->SetALSManualCCT(As<sLSCCmdWords>(p).word4, As<sLSCCmdWords>(p).word8);
  }
  static void CCTFilterSet(CLSC& f, std::byte* p) {
    f.adaptiveEngine->SetCCTFilter(static_cast<eALSCCCTFilter>(As<sLSCCmdWords>(p).word4));
  }
  static void CCTThresholdSet(CLSC& f, std::byte* p) {
    f.adaptiveEngine->SetCCTDeltaThres(As<sLSCCmdWords>(p).word4);
  }
  static void CCTConvSpeedSet(CLSC& f, std::byte* p) {
    f.adaptiveEngine->SetCCTConvSpeed(As<sLSCCmdWords>(p).word4, As<sLSCCmdWords>(p).word8);
  }
  static void PolynomialTableGet(CLSC& f, std::byte* p) {
    auto& c = As<sLSCCmdPolynomial>(p);
    unsigned char count = 0;
    unsigned int cct = 0;
    long long coefficients[4] = {};
    // The payload is written only on success; otherwise it keeps what the sender put there.
    if (f.adaptiveEngine->GetALSPolynomialTable(c.index, &count, &cct, coefficients)) {
      c.count = count;
      c.cct = cct;
      std::memcpy(c.coefficients, coefficients, sizeof(coefficients));
    }
  }
  static void TestPatternSet(CLSC& f, std::byte* p) {
    // Values other than these two leave the setting as it is.
    const uint32_t pattern = As<sLSCCmdWords>(p).word4;
    if (pattern == kALSPatternHalf) f.adaptiveEngine->EnableHalfALSC(true);
    if (pattern == kALSPatternOff) f.adaptiveEngine->EnableHalfALSC(false);
  }
  static void CCTLimitSet(CLSC& f, std::byte* p) {
    f.adaptiveEngine->SetCCTLimits(As<sLSCCmdWords>(p).word4, As<sLSCCmdWords>(p).word8);
  }
  static void ALSSuspend(CLSC& f, std::byte* p) {
    f.adaptiveEngine->SuspendALSUpdates(As<sLSCCmdByte>(p).value != 0);
  }

  static void ModulationTableSet(CLSC& f, std::byte* p) {
    const auto& c = As<sLSCCmdPointers>(p);
    const auto* table = static_cast<const sLSCModulationTable*>(c.pointer8);
    const auto* lux = static_cast<const sLSCLuxModulationTable*>(c.pointer16);
    // Both tables are checked before either is stored, so a refusal keeps the old pair. The
    // modulation table needs at least one point because its last entry is read at count - 1 below;
    // a lux table with count 0 passes, and ChooseStrength then ignores it.
    if ((table != nullptr && (table->count < 1 || table->count > sLSCModulationTable::kPoints)) ||
        (lux != nullptr && lux->count > sLSCLuxModulationTable::kPoints)) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: modulation table refused\n", f.NameGet());
      return;
    }
    // The pointers are kept, not the contents, so the tables must outlive their use by later
    // frames. Null removes a table.
    f.modulationTable = table;
    f.luxModulationTable = lux;
    // The first four properties mirror the end points of the curve: first and last index, then
    // first and last strength. Removing the table leaves them at their former values.
    if (table != nullptr) {
      f.propertyValues[0] = table->index[0];
      f.propertyValues[1] = table->index[table->count - 1];
      f.propertyValues[2] = table->strength[0];
      f.propertyValues[3] = table->strength[table->count - 1];
    }
  }
  static void RawReprocess(CLSC& f, std::byte* p) {
    const auto& c = As<sLSCCmdPointers>(p);
    f.ConfigLSC(const_cast<CBuffer*>(static_cast<const CBuffer*>(c.pointer8)),
                const_cast<CBuffer*>(static_cast<const CBuffer*>(c.pointer16)),
                const_cast<CBuffer*>(static_cast<const CBuffer*>(c.pointer24)), nullptr);
  }
  static void ModulationEnableSet(CLSC& f, std::byte* p) {
    f.modulationEnable = As<sLSCCmdByte>(p).value != 0;
  }
  static void PrioritySet(CLSC&, std::byte* p) {
    // Applies to the task that is executing this handler, not to one named in the command.
    KS_defpriority(KS_inqtask(), static_cast<int>(As<sLSCCmdWords>(p).word4));
  }
  static void ModulationSuspendSet(CLSC& f, std::byte* p) {
    f.modulationSuspend = As<sLSCCmdByte>(p).value != 0;
  }
  static void SplitSet(CLSC& f, std::byte* p) {
    f.split = As<sLSCCmdByte>(p).value != 0;
    // The flag is raised even when the value is unchanged. ProcessLSC copies the value into its
    // snapshot and regenerates because of the flag; without it a frame of equal strength would
    // reuse profiles normalised the old way.
    f.splitPending = true;
  }
  static void NormSelectSet(CLSC& f, std::byte* p) {
    f.normSelect = static_cast<eLSNormSelect>(As<sLSCCmdWords>(p).word4);
    // Works as in SplitSet: the choice takes effect when the next processed frame regenerates.
    f.normSelectPending = true;
  }
  static void FastmodeEnable(CLSC& f, std::byte* p) {
    f.adaptiveEngine->ALSFastmodeEnable(As<sLSCCmdByte>(p).value != 0);
  }
  static void FlashEnable(CLSC& f, std::byte* p) {
    f.profileEngine->FlashLSCEnable(As<sLSCCmdByte>(p).value != 0);
  }
};

namespace {
using H = CLSC::Handlers;
}

// The position is the command code, so entry 6 serves code 6, FullImageSet. Inserting or moving an
// entry shifts the meaning of those after it. Surplus entries fail to compile, but too few leave
// the tail value-initialised without a diagnostic.
static constexpr std::array<CAFilterBase::Handler, kLSCCmdCount> kLSCHandlers = {
    &H::Run<&H::Nothing>,
    &H::Run<&H::UpdateSuspend>,
    &H::Run<&H::UpdateResume>,
    &H::Run<&H::PropertyWrite>,
    &H::Run<&H::PropertyRead>,
    &H::Run<&H::Nothing>,
    &H::Run<&H::FullImageSet>,
    &H::Run<&H::CroppedImageSet>,
    &H::Run<&H::EnableSet>,
    &H::Run<&H::EnableGet>,
    &H::Run<&H::ModeSet>,
    &H::Run<&H::ModeGet>,
    &H::Run<&H::ALSEnableSet>,
    &H::Run<&H::ALSEnableGet>,
    &H::Run<&H::CCTTableSet>,
    &H::Run<&H::OperationModeSet>,
    &H::Run<&H::PolynomialTableSet>,
    &H::Run<&H::ManualCCTSet>,
    &H::Run<&H::CCTFilterSet>,
    &H::Run<&H::CCTThresholdSet>,
    &H::Run<&H::CCTConvSpeedSet>,
    &H::Run<&H::PolynomialTableGet>,
    &H::Run<&H::TestPatternSet>,
    &H::Run<&H::CCTLimitSet>,
    &H::Run<&H::ALSSuspend>,
    &H::Run<&H::ModulationTableSet>,
    &H::Run<&H::RawReprocess>,
    &H::Run<&H::ModulationEnableSet>,
    &H::Run<&H::PrioritySet>,
    &H::Run<&H::ModulationSuspendSet>,
    &H::Run<&H::SplitSet>,
    &H::Run<&H::NormSelectSet>,
    &H::Run<&H::FastmodeEnable>,
    &H::Run<&H::FlashEnable>,
};

int CLSC::CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) {
  // The range test must come first: it keeps the shift count valid and the table index in bounds.
  // The mask then needs bit `kind` set, so code 6 is accepted only with bit 6 set; a refused code
  // returns -1 without running anything.
  if (kind < 0 || kind >= kLSCCmdCount || ((kAcceptedCodes >> kind) & 1) == 0) return -1;
  return RunOrDefer(kind, length, replyCapacity, arguments, kLSCHandlers[kind]);
}

void CLSC2::CmdALS2ProfileSet(std::byte* payload, size_t) {
  const auto* profiles = static_cast<const q6isp::wire::sCIspCmdChAls2ProfileSet*>(
      reinterpret_cast<sLSCCmdPointers*>(payload)->pointer8);
  CLogger::Log("CLSC2::CmdALS2ProfileSet() pProfiles = %p\n", static_cast<const void*>(profiles));
  // Null is caught here, before the engine is called, and reported like a set the engine refuses.
  if (profiles == nullptr || !adaptiveEngine->ProfileSet(profiles)) {
    VRN_ERROR("%s: profile set refused\n", NameGet());
  }
}

int CLSC2::CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) {
  // Taken before the base class sees the code, since its handler is a member of this class and not
  // in the shared table.
  if (kind == kLSCCmdALS2ProfileSet) {
    return RunOrDefer(kind, length, replyCapacity, arguments,
                      &Thunk<CLSC2, &CLSC2::CmdALS2ProfileSet>);
  }
  return CLSC::CmdProcessor(kind, length, replyCapacity, arguments);
}
