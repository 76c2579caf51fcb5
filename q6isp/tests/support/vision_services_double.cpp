// The bodies of the camera-service classes in the vision test image; see vision_services_double.h.
#include "q6isp/tests/support/vision_services_double.h"

#include <algorithm>

#include "q6isp/service/CServices.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/core/CLogger.h"

namespace vision_services {
namespace {

// Answers the camera services' calls from constants and from one shared record. The window size
// goes from a test through the record to the code under test; region and saliency nodes come the
// other way, stored by the service methods and read back by the free functions.
// CreateVisionServiceDoubles has to run before code reaches a service through its instance
// pointer. Calls with no double, and arguments out of range, end in NotDoubled.
constexpr char kLogSource[] = "q6isp/tests/support/vision_services_double";

/// What the doubles were given, in memory taken once when they are made.
struct Record {
  sProcWindowSize window8{1280, 800};
  size_t roiCount = 0;
  RoiCall rois[kRoiCalls];
  /// The newest time stamp that each kind's history holds, once it holds one. The node names no
  /// channel, so each kind has the one history.
  bool roiStored[kRoiKinds] = {};
  uint64_t roiNewest[kRoiKinds] = {};
  sROISaliencyNode saliency[kChannels];
};

Record* record = nullptr;

// Being [[noreturn]], it lets a method that has to return a value consist of this call alone, with
// no made-up result.
[[noreturn]] void NotDoubled(const char* call) {
  VRN_ASSERT_TEXT(false, call);
  hal::Stop();
}

/// Channel numbers lie below kChannels: callers keep within them.
void CheckChannel(uint32_t channel, const char* call) {
  if (channel >= kChannels) NotDoubled(call);
}

Record& Recorded() {
  // Made on first use, so Window8Set may run before CreateVisionServiceDoubles: that function
  // finds the record already there and leaves what was set in it.
  if (record == nullptr) record = new Record{};
  return *record;
}

}  // namespace

void CreateVisionServiceDoubles(CObject* parent) {
  (void)Recorded();
  // Capacity and guard are 0 because this double holds no motion samples: AddMotionData stops the
  // run, and gravity comes from a constant.
  CMotionService::instance = new CMotionService("MotionService", parent, 0, 0);
  CROIService::instance = new CROIService("ROI", parent);
  CProcWindowService::instance = new CProcWindowService("ProcWindow", parent);
}

void Window8Set(uint32_t width, uint32_t height) { Recorded().window8 = {width, height}; }

size_t RoiCount() { return Recorded().roiCount; }

const RoiCall* RoiAt(size_t index) {
  // The count runs on past the array, so the index is held to the smaller of the two. After 130
  // calls, RoiAt(127) is the last kept one and RoiAt(128) is null, though RoiCount() says 130.
  return index < std::min(RoiCount(), kRoiCalls) ? &Recorded().rois[index] : nullptr;
}

// Only the count goes back to 0. The newest time stamps stay, so a node that is not newer than
// those from before the clear is still refused.
void RoiClear() { Recorded().roiCount = 0; }

// Answers null for a channel past the last, where the service's own saliency methods stop the run.
const sROISaliencyNode* SaliencyNode(uint32_t channel) {
  return channel < kChannels ? &Recorded().saliency[channel] : nullptr;
}

}  // namespace vision_services

using namespace vision_services;
namespace wire = q6isp::wire;

// The motion service: one gravity at every time.

CMotionService::CMotionService(const char* name, CObject* parent, uint32_t capacity, uint32_t guard)
    : CObject(name, parent), motionCounters_(capacity, guard) {}
CMotionService::~CMotionService() = default;
int CMotionService::Info() const { return 0; }

// The time and the flag are ignored and the answer is 0 at every call, so a caller here never sees
// a failed lookup.
int CMotionService::GetGravityByTs(uint64_t, float gravity[3], bool) {
  std::copy_n(kGravity, 3, gravity);
  return 0;
}
int CMotionService::GetQuaternionByTs(uint64_t, _sQuaternion&, bool) {
  NotDoubled("CMotionService::GetQuaternionByTs");
}
int CMotionService::GetLatestBrevantState(sBrevantState&, uint32_t) {
  NotDoubled("CMotionService::GetLatestBrevantState");
}
void CMotionService::Reset() { NotDoubled("CMotionService::Reset"); }
int CMotionService::AddMotionData(const sMotionDataMeta&) {
  NotDoubled("CMotionService::AddMotionData");
}
int CMotionService::GetIndexByTs(uint64_t, uint64_t&, uint64_t&, bool&) {
  NotDoubled("CMotionService::GetIndexByTs");
}
bool CMotionService::GetLatestIndex(uint64_t&) { NotDoubled("CMotionService::GetLatestIndex"); }
const sMotionDataMeta* CMotionService::GetRawMotionDataByIndex(uint64_t) {
  NotDoubled("CMotionService::GetRawMotionDataByIndex");
}
int CMotionService::AddBrevantState(const sBrevantState&) {
  NotDoubled("CMotionService::AddBrevantState");
}

// The registry: every camera rear-facing.

uint32_t CServices::GetCameraOrientationByChannelId(uint64_t) { return 0; }

// The ROI service: a record of the nodes.

// The double keeps no histories: no storage and no lock.
CROIService::CROIService(const char* name, CObject* parent, uint32_t, uint32_t)
    : CObject(name, parent) {}
CROIService::~CROIService() = default;

// Judges a node against the newest time stamp of its own kind, then records the call whatever the
// answer. With stamps 100, 100 and 101 for one kind, the answers are 0, -1 and 0. A kind's first
// node is stored even with stamp 0, since roiStored and not the stamp tells whether there was one
// before.
int CROIService::AddROI(_eROIIndex kind, const _sROIInfoNode& node) {
  // The kind indexes arrays of kRoiKinds entries below, so it is checked before anything is read.
  if (kind >= kRoiKinds) NotDoubled("CROIService::AddROI of a region kind past the last");
  Record& kept = Recorded();
  // A node not newer than its history's newest is refused and leaves the history as it was.
  const bool refused = kept.roiStored[kind] && node.timestamp <= kept.roiNewest[kind];
  if (!refused) {
    kept.roiStored[kind] = true;
    kept.roiNewest[kind] = node.timestamp;
  }
  const int answer = refused ? -1 : 0;
  // A refused call takes a slot too, with its -1, so a test can see what was turned away.
  if (kept.roiCount < kRoiCalls) kept.rois[kept.roiCount] = {kind, node, answer};
  ++kept.roiCount;
  return answer;
}
// The new node replaces the channel's earlier one; no history is kept, and SaliencyGetNode hands
// the same node back.
void CROIService::SaliencySetNode(uint32_t channel, const sROISaliencyNode& node) {
  if (channel >= kChannels) NotDoubled("CROIService::SaliencySetNode past the last channel");
  Recorded().saliency[channel] = node;
}
void CROIService::SaliencyGetNode(uint32_t channel, sROISaliencyNode& node) {
  if (channel >= kChannels) NotDoubled("CROIService::SaliencyGetNode past the last channel");
  node = Recorded().saliency[channel];
}
int CROIService::GetIndexByTs(_eROIIndex, uint64_t, uint64_t&, uint64_t&, bool&, uint32_t) {
  NotDoubled("CROIService::GetIndexByTs");
}
int CROIService::GetByIndex(_eROIIndex, uint64_t, _sROIInfoNode&, uint32_t, bool) {
  NotDoubled("CROIService::GetByIndex");
}
void CROIService::DisplaySetNode(uint32_t, eDisplayID, const sROIDisplayNode&) {
  NotDoubled("CROIService::DisplaySetNode");
}
void CROIService::DisplayEnable(eDisplayID, bool) { NotDoubled("CROIService::DisplayEnable"); }

// The processing window: window 8's size, domain 12 doubled into domain 0, a 2560 x 1600 raw frame.

// The double keeps no records.
CProcWindowService::CProcWindowService(const char* name, CObject* parent, uint8_t, uint16_t)
    : CObject(name, parent) {}
CProcWindowService::~CProcWindowService() = default;
/// The still side-by-side switch of a configuration select: nothing here reads it back.
void CProcWindowService::SbsStillEnableSet(uint8_t channel, bool) {
  CheckChannel(channel, "CProcWindowService::SbsStillEnableSet past the last channel");
}

const sProcWindowSize* CProcWindowService::ProcWindowOutputSizeGet(uint8_t channel,
                                                                   eProcWindowSize kind, uint32_t) {
  CheckChannel(channel, "CProcWindowService::ProcWindowOutputSizeGet past the last channel");
  if (kind != kWindow) NotDoubled("CProcWindowService::ProcWindowOutputSizeGet of a window not 8");
  // The pointer leads into the shared record, so a caller that holds on to it sees the size change
  // at the next Window8Set.
  return &Recorded().window8;
}
const sProcWindowCrop* CProcWindowService::ProcWindowAbsoluteCropGet(uint8_t, eProcWindowCrop,
                                                                     uint32_t) {
  NotDoubled("CProcWindowService::ProcWindowAbsoluteCropGet");
}
void CProcWindowService::MapRawNormalizedRect(float, const sFloatRect&, sFloatRect&) {
  NotDoubled("CProcWindowService::MapRawNormalizedRect");
}
void CProcWindowService::MapRawNormalizedRect(float, const wire::sCIspRectNormalized&,
                                              wire::sCIspRectNormalized&) {
  NotDoubled("CProcWindowService::MapRawNormalizedRect");
}
int CProcWindowService::MapAbsoluteRect(uint8_t channel, uint32_t sourceDomain,
                                        uint32_t targetDomain, const wire::sBTRect& input,
                                        wire::sBTRect& output, uint32_t, bool) {
  CheckChannel(channel, "CProcWindowService::MapAbsoluteRect past the last channel");
  if (sourceDomain != kFromDomain || targetDomain != kToDomain) {
    NotDoubled("CProcWindowService::MapAbsoluteRect between domains other than 12 and 0");
  }
  // The origin is multiplied by a signed scale: with the unsigned kDomainScale, a negative 32-bit
  // x such as -3 would become a huge unsigned product instead of -6.
  const auto scale = static_cast<int32_t>(kDomainScale);
  // The result is complete before output is written, so input and output may be the same
  // rectangle.
  const wire::sBTRect doubled{.x = input.x.get() * scale,
                              .y = input.y.get() * scale,
                              .width = input.width.get() * kDomainScale,
                              .height = input.height.get() * kDomainScale};
  output = doubled;
  return 0;
}
int CProcWindowService::NormalizeRawRect(uint8_t channel, const wire::sBTRect& rect,
                                         sFloatRect& normalized, uint32_t) {
  CheckChannel(channel, "CProcWindowService::NormalizeRawRect past the last channel");
  // Both operands are made float first, as an integer division would give 0 for anything inside
  // the frame. A rectangle at (1280, 800) of 640 x 400 becomes (0.5, 0.5) of 0.25 x 0.25. Nothing
  // is clamped: a rectangle that reaches past the raw frame gives values outside 0 to 1.
  normalized = {static_cast<float>(rect.x.get()) / static_cast<float>(kRawWidth),
                static_cast<float>(rect.y.get()) / static_cast<float>(kRawHeight),
                static_cast<float>(rect.width.get()) / static_cast<float>(kRawWidth),
                static_cast<float>(rect.height.get()) / static_cast<float>(kRawHeight)};
  return 0;
}
int CProcWindowService::NormalizeRawRect(uint8_t, const wire::sBTRect&, wire::sCIspRectNormalized&,
                                         uint32_t) {
  NotDoubled("CProcWindowService::NormalizeRawRect on the 0..1000 scale");
}
