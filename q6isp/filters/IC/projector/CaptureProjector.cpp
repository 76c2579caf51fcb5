// The projector control's life: its reset, its initialisation from the driver's module
// description and default modes, and its release; and what the other files share.
#include "q6isp/filters/IC/projector/CaptureProjector.h"

#include <new>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/projector/projector_lock.h"
#include "vrn/os/pools.h"

namespace q6isp::projector {

namespace {

/// The projector types of the strobe base: 4 and 5, told apart by bit 0.
constexpr uint32_t kProjectorType = 5;

}  // namespace

CaptureProjector::CaptureProjector(ProjectorHost& host, Line line) : host_(host), line_(line) {}

// ProjectorRelease nulls the pointers and zeroes the lock once it has given them back, so running
// both frees nothing twice. It leaves testScript_ alone, which is why that one is deleted here as
// well.
CaptureProjector::~CaptureProjector() {
  delete[] modes_;
  delete[] table_;
  delete[] script_;
  delete[] testScript_;
  if (lock_ != 0 && CResourcePool::instance != nullptr) CResourcePool::instance->Return(lock_);
}

bool CaptureProjector::IsProjector(const CStrobeDriver* strobe) {
  // Setting bit 0 folds both types onto 5: 4 | 1 and 5 | 1 match, while 6 | 1 gives 7 and fails.
  return strobe != nullptr && (strobe->GetLEDType() | 1) == kProjectorType;
}

CStrobeDriver* CaptureProjector::Driver() const {
  CStrobeDriver* strobe = host_.Strobe();
  return IsProjector(strobe) ? strobe : nullptr;
}

uint64_t CaptureProjector::NowUs() const { return IspTimeCodeToMicroSeconds(IspTimeCodeGet()); }

// The block holds the modes at 0 to 63, the filler at 64 and the current copy at 65. The caller
// must know that modes_ is allocated; unlike Current(), this does not check.
IRProjectorControl& CaptureProjector::Filler() { return modes_[kModes]; }

IRProjectorControl& CaptureProjector::CurrentCopy() { return modes_[kModes + 1]; }

const IRProjectorControl* CaptureProjector::Current() const {
  return modes_ != nullptr ? &modes_[kModes + 1] : nullptr;
}

const IRProjectorControl* CaptureProjector::ModeEntry(size_t index) const {
  return modes_ != nullptr && index < kModes ? &modes_[index] : nullptr;
}

// Returns a reference in every case, so the checks can read a pulse width of 0 instead of testing
// for a missing driver or mode.
const ProjectorMode& CaptureProjector::DriverMode() const {
  CStrobeDriver* driver = Driver();
  const ProjectorMode* mode = driver != nullptr ? driver->ProjectorCurrentModeGet() : nullptr;
  return mode != nullptr ? *mode : noMode_;
}

ProjectorMode& CaptureProjector::RecordMode() {
  return host_.HasFrame() ? host_.FrameMode() : scratchMode_;
}

void CaptureProjector::ClearSafety() { safety_ = SafetyBlock{}; }

// Drops the table pointers without freeing them, so an owner of live tables deletes them first, as
// ProjectorRelease does. The lock, the sequence and the history keep their values.
void CaptureProjector::ProjectorReset() {
  armed_ = 0;
  tableLength_ = 0;
  position_ = 0;
  table_ = nullptr;
  modes_ = nullptr;
  options_ = 0;
  errors_ = ErrorBlock{};
  streamDebug_ = stream_debug::kReset;
  fillerCount_ = 0;
  runState_ = RunState::kStopped;
  spec_ = ProjectorSpec{};
  override_ = StartOverride{};
  window_ = WindowBlock{};
  lowTemperatureIntensity_ = kFullIntensity;
  qpStatus_ = kNoStatus;
  qpEnabled_ = 0;
  host_.ClearInfraredBracketing();
  script_ = nullptr;
  scriptCount_ = 0;
  ClearSafety();
}

void CaptureProjector::ProjectorInit() {
  CStrobeDriver* driver = Driver();
  if (CResourcePool::instance != nullptr && lock_ == 0) {
    lock_ = CResourcePool::instance->Acquire();
    if (lock_ != 0) KS_defres(lock_, 1);
  }
  if (driver != nullptr) driver->GetProjectorSpec(&spec_);
  modes_ = new (std::nothrow) IRProjectorControl[kBlockEntries]{};
  LoadDefaultModes(driver);
  position_ = 0;
  if (host_.HasFrame()) host_.SetFrameScannerState(WindowBlock::kNoState);
  ClearSafety();
  // The reset leaves the sequence alone, so each slot is marked as an end here and no earlier
  // sequence carries over.
  for (SequenceSlot& slot : sequence_) slot = {.mode = kSequenceEnd, .count = 0};
}

void CaptureProjector::LoadDefaultModes(CStrobeDriver* driver) {
  if (modes_ == nullptr || driver == nullptr) return;
  ProjectorMode* scratch = new (std::nothrow) ProjectorMode[kModes]{};
  if (scratch == nullptr) return;
  // The driver's count is capped at the scratch size, so the loop below cannot read past it.
  const uint32_t count =
      std::min<uint32_t>(driver->GetProjectorDefaultLUT(scratch, kModes), kModes);
  for (uint32_t i = 0; i < count; ++i) ProjectorLUTUpdate(&scratch[i], i, scratch[i].lutEntry);
  IRProjectorControl& filler = Filler();
  // The filler starts as the first default mode, or as zeros when the driver gave none. Its flags
  // are replaced before the driver is asked for the width, because the driver is handed this very
  // mode.
  filler.mode = scratch[0];
  filler.mode.flags = control_word::kPulseWidthGiven;
  filler.pulseWidth = driver->GetPrimaryPulseWidth(&filler.mode);
  filler.mode.lutEntry = filler.pulseWidth;
  delete[] scratch;
}

// The deletes must come before ProjectorReset, which nulls the pointers. Zeroing the lock last
// lets a later ProjectorInit acquire a new one.
void CaptureProjector::ProjectorRelease() {
  delete[] modes_;
  delete[] table_;
  delete[] script_;
  ProjectorReset();
  if (lock_ != 0 && CResourcePool::instance != nullptr) CResourcePool::instance->Return(lock_);
  lock_ = 0;
}

}  // namespace q6isp::projector
