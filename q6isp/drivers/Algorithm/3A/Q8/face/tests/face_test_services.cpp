/*
 * Link-time doubles let the face tests run without the real heap and services: the code under test
 * calls the usual names and lands here. File-level globals carry the state, with tests setting the
 * served node and the failure count, and the doubles recording allocations and overlays. ServeNode
 * has to run before anything that reaches a service through its instance pointer.
 */
#include "q6isp/drivers/Algorithm/3A/Q8/face/tests/face_test_services.h"

#include <cstdlib>

#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"

namespace face_test {
// Only _vrnCalloc reads or changes these two; _vrnMalloc neither fails on request nor counts.
int gFailAllocations = 0;
int gAllocations = 0;

namespace {
// Borrowed, not copied: the test's node must outlive its use here, until the next ServeNode call.
const _sROIInfoNode* gNode = nullptr;
uint32_t gOverlays[8] = {};
uint64_t gLastOverlayCount = 0;
constexpr sProcWindowSize kWindow{kWindowWidth, kWindowHeight};
constexpr sProcWindowCrop kNoCrop{0, 0};
}  // namespace

// The statics are built on the first call and live until exit; later calls only swap the node.
void ServeNode(const _sROIInfoNode* node) {
  static CProcWindowService window("PW", nullptr);
  static CROIService roi("ROI", nullptr);
  CProcWindowService::instance = &window;
  CROIService::instance = &roi;
  gNode = node;
}

// The channel must be below 8. Counts add up over the whole process, as nothing resets them.
uint32_t OverlayNodes(uint32_t channel) { return gOverlays[channel]; }
uint64_t LastOverlayCount() { return gLastOverlayCount; }
}  // namespace face_test

bool os::InInterrupt() { return false; }
void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) {
  // Counted before the failure check, so a refused request counts too.
  ++face_test::gAllocations;
  if (face_test::gFailAllocations > 0) {
    --face_test::gFailAllocations;
    return nullptr;
  }
  return std::calloc(count, size);
}
void _vrnFree(void* memory) { std::free(memory); }

/// A 6 MHz time code.
uint32_t ClockToMicroSecondConvert(uint32_t ticks) { return ticks / 6; }

// The double keeps no records.
CProcWindowService::CProcWindowService(const char* name, CObject* parent, uint8_t, uint16_t)
    : CObject(name, parent) {}
CProcWindowService::~CProcWindowService() = default;

const sProcWindowSize* CProcWindowService::ProcWindowOutputSizeGet(uint8_t, eProcWindowSize,
                                                                   uint32_t) {
  return &face_test::kWindow;
}
const sProcWindowCrop* CProcWindowService::ProcWindowAbsoluteCropGet(uint8_t, eProcWindowCrop,
                                                                     uint32_t) {
  return &face_test::kNoCrop;
}
void CProcWindowService::MapRawNormalizedRect(float factor, const sFloatRect& input,
                                              sFloatRect& output) {
  // Zooms about the centre: with factor 0.5 the margin is 0.25, so x 0.4 becomes 0.3 and width 0.2
  // becomes 0.4.
  const float margin = (1.0f - factor) / 2.0f;
  const sFloatRect source = input;
  output = {(source.x - margin) / factor, (source.y - margin) / factor, source.width / factor,
            source.height / factor};
}

// The double keeps no histories: no storage and no lock.
CROIService::CROIService(const char* name, CObject* parent, uint32_t, uint32_t)
    : CObject(name, parent) {}
CROIService::~CROIService() = default;

int CROIService::GetIndexByTs(_eROIIndex, uint64_t, uint64_t& index, uint64_t& found, bool&,
                              uint32_t) {
  if (face_test::gNode == nullptr) return -1;
  index = 0;
  // The requested time is ignored; the node's own timestamp is reported as the match.
  found = face_test::gNode->timestamp;
  return 0;
}
int CROIService::GetByIndex(_eROIIndex, uint64_t, _sROIInfoNode& node, uint32_t, bool) {
  if (face_test::gNode == nullptr) return -1;
  node = *face_test::gNode;
  return 0;
}
void CROIService::DisplaySetNode(uint32_t channel, eDisplayID, const sROIDisplayNode& node) {
  if (channel < 8) ++face_test::gOverlays[channel];
  face_test::gLastOverlayCount = node.count;
}
void CROIService::DisplayEnable(eDisplayID, bool) {}
