// Direct commands of the core capture filter's dot projector that its strobe driver answers: the
// forced switch-off and the permission to fire, which reads the module's own data record first
// and refuses an old one. The projector's look-up table, sequences, usage counters and requests
// belong to its control.
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/projector/projector_records.h"
#include "vrn/core/CLogger.h"

namespace {
/// The first version of a projector data record whose projector may fire.
constexpr uint16_t kFiringVersion = 0x102;
constexpr uint32_t kTofEmitter = 12;
}  // namespace

struct CImageCaptureCore::ProjectorCommands {
  using Call = q6isp::core_cmd::DirectCall;
  using DirectRow = q6isp::core_cmd::DirectRow;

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

  static constexpr DirectRow kRows[] = {
      {139, &ForceOff},
      {140, &AllowOn},
  };
};

std::span<const q6isp::core_cmd::DirectRow> CImageCaptureCore::ProjectorRows() {
  return ProjectorCommands::kRows;
}
