// The bodies of the camera-service classes in the 3A test image; see camera_service_doubles.h.
#include "q6isp/filters/Algorithm/3A/tests/camera_service_doubles.h"

#include <array>

#include "q6isp/service/ClassifierService/CClassifierService.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/tests/support/CTuningParamServiceDouble.h"
#include "vrn/core/CLogger.h"

namespace {

// Supplies fixed answers for the lens, motion, window, region and classifier services, so filters
// can run against them without real hardware data. CreateServiceDoubles installs the chosen
// services as the class instances through which they are reached. Most queries then return a
// constant or report that there is no sample. Halvex commands and display calls are instead
// recorded in file-level state, which HalvexCommandsSent and DisplayRecordGet expose. Nothing here
// clears that state, so counts run on for the life of the process.
constexpr size_t kChannels = 7;

constinit const sProcWindowSize kWindow{test3a::kWindowWidth, test3a::kWindowHeight};
constinit const sProcWindowCrop kNoCrop{0, 0};
// Constant initialisation puts these records in place before any dynamic initialiser runs, so a
// service call made during start-up can already write to them.
constinit test3a::HalvexRecord halvex{};
constinit std::array<std::array<test3a::DisplayRecord, kDisplayCount>, kChannels> displays{};

}  // namespace

CLensService::CLensService(const char* name, CObject* parent, uint32_t, uint32_t)
    : CObject(name, parent) {}
CLensService::~CLensService() = default;
int CLensService::Info() const { return 0; }

// The counters take their capacity and guard from the caller; CreateServiceDoubles passes zero for
// both.
CMotionService::CMotionService(const char* name, CObject* parent, uint32_t capacity, uint32_t guard)
    : CObject(name, parent), motionCounters_(capacity, guard) {}
CMotionService::~CMotionService() = default;
int CMotionService::Info() const { return 0; }

CClassifierService::CClassifierService(const char* name, CObject* parent) : CObject(name, parent) {}
CClassifierService::~CClassifierService() = default;

bool CLensService::FocalLengthLatestGet(uint32_t /*channel*/, sLensFocalLengthEntry& entry) {
  entry = {test3a::kFocalLength, test3a::kFocalLength};
  return true;
}

// No run mode, lens calibration or attitude sample: the focus filter sees a still camera.
uint32_t CLensService::GetApsRunMode(uint32_t /*channel*/) { return 0; }

// A negative result leaves the output untouched, so a caller must check the result before reading
// the position.
int CLensService::GetLenPosition(float& /*position*/, uint32_t, uint32_t, float) { return -1; }

int CMotionService::GetGravityByTs(uint64_t /*timestamp*/, float* /*gravity*/, bool) { return -1; }

int CMotionService::GetQuaternionByTs(uint64_t, _sQuaternion& /*attitude*/, bool) { return -1; }

int CMotionService::GetLatestBrevantState(sBrevantState& /*state*/, uint32_t) { return -1; }

// The double keeps no records.
CProcWindowService::CProcWindowService(const char* name, CObject* parent, uint8_t, uint16_t)
    : CObject(name, parent) {}
CProcWindowService::~CProcWindowService() = default;

// Every channel gets the same static window, so the pointer stays valid and needs no release. A
// kind past the last one yields null.
const sProcWindowSize* CProcWindowService::ProcWindowOutputSizeGet(uint8_t, eProcWindowSize kind,
                                                                   uint32_t) {
  return kind <= kProcWindowSizeLast ? &kWindow : nullptr;
}

const sProcWindowCrop* CProcWindowService::ProcWindowAbsoluteCropGet(uint8_t, eProcWindowCrop kind,
                                                                     uint32_t) {
  return kind <= kProcWindowCropLast ? &kNoCrop : nullptr;
}

// Re-expresses a rectangle relative to a centred crop that keeps `factor` of each side. With
// factor 0.5 the margin is 0.25, so x = 0.25 maps to 0 and a width of 0.5 maps to 1. Results are
// not clamped: x = 0 gives -0.5. The factor must not be zero.
void CProcWindowService::MapRawNormalizedRect(float factor, const sFloatRect& input,
                                              sFloatRect& output) {
  const float margin = (1.0f - factor) / 2.0f;
  // Copied first so that input and output may be the same rectangle; otherwise writing x would
  // alter the source.
  const sFloatRect source = input;
  output.x = (source.x - margin) / factor;
  output.y = (source.y - margin) / factor;
  output.width = source.width / factor;
  output.height = source.height / factor;
}

/// The cameras of a group share one field of view here.
void CProcWindowService::MapRawNormalizedRect(float, const q6isp::wire::sCIspRectNormalized& input,
                                              q6isp::wire::sCIspRectNormalized& output) {
  output = input;
}

// The double keeps no histories: no storage and no lock.
CROIService::CROIService(const char* name, CObject* parent, uint32_t, uint32_t)
    : CObject(name, parent) {}
CROIService::~CROIService() = default;

int CROIService::GetIndexByTs(_eROIIndex, uint64_t, uint64_t&, uint64_t&, bool&, uint32_t) {
  return -1;
}

int CROIService::GetByIndex(_eROIIndex, uint64_t, _sROIInfoNode&, uint32_t, bool) { return -1; }

void CROIService::DisplaySetNode(uint32_t channel, eDisplayID display, const sROIDisplayNode&) {
  // The node's content is ignored and just its arrival is counted; the bounds check keeps the
  // index inside the table.
  if (channel < kChannels && display < kDisplayCount) ++displays[channel][display].nodes;
}

void CROIService::DisplayEnable(eDisplayID display, bool enable) {
  if (display >= kDisplayCount) return;
  // The call carries no channel, so the flag is set for that display on all channels.
  for (auto& channel : displays) channel[display].enabled = enable;
}

// Writes none of its outputs, so the caller's own initial values stand, unlike the white balance
// query, which clears `valid`.
int CClassifierService::GetSceneClassConfidenceforAE(uint32_t, float&, float&, float&, bool&) {
  return 0;
}

int CClassifierService::GetSceneClassConfidenceforAWB(uint32_t, float&, float&, float&, float&,
                                                      bool& valid) {
  valid = false;
  return 0;
}

int CMotionCaptureAOP::SendHalvexCmdToAOP(uint32_t command) {
  // The log is a ring: `count` keeps the total, and once it reaches kHalvexLog each new command
  // overwrites the oldest. Readers need the total to find the latest entry, at (count - 1) %
  // kHalvexLog.
  halvex.commands[halvex.count % test3a::kHalvexLog] = command;
  ++halvex.count;
  CLogger::Log("AOP Halvex command %u\n", command);
  return 0;
}

namespace test3a {

// `services` is a bit mask. A service whose bit is clear keeps whatever instance pointer it had,
// and a repeated call replaces the pointer with a new object.
void CreateServiceDoubles(CObject* parent, uint32_t services) {
  if (services & service::kLens)
    CLensService::instance = new CLensService("LensService", parent, 0, 0);
  if (services & service::kMotion) {
    CMotionService::instance = new CMotionService("MotionService", parent, 0, 0);
  }
  if (services & service::kProcWindow) {
    CProcWindowService::instance = new CProcWindowService("ProcWindowService", parent);
  }
  if (services & service::kROI) CROIService::instance = new CROIService("ROIService", parent);
  if (services & service::kClassifier) {
    CClassifierService::instance = new CClassifierService("ClassifierService", parent);
  }
  if (services & service::kTuning) (void)test_support::CreateTuningParamService(parent);
}

const HalvexRecord& HalvexCommandsSent() { return halvex; }

// Returns a copy, so a test can compare snapshots taken before and after a step; out-of-range
// indices give an empty record.
DisplayRecord DisplayRecordGet(uint32_t channel, uint32_t display) {
  if (channel >= kChannels || display >= kDisplayCount) return {};
  return displays[channel][display];
}

}  // namespace test3a
