// The AI camera's metadata writer on a frame's result, apart from the networks: the harness hands
// it a result and reads back the host record it wrote.
//   acmwr (frame, faces)  writes the record of a result with `faces` copies of one tracked face
//                         and a salient region, for window 8; 0, or 1 without a metadata buffer
//   acmw (at)             the 32-bit word at byte `at` of the last record
//   acmx (at)             the 32-bit word at byte `at` of the last extra information
#include <array>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/AICam/CAICamMetaDervo2.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"
#include "vrn/buffer/CBuffer.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};
constexpr uint32_t kChannel = 0;

/// Room for the record with its debug block, so that the replay layout can be read too.
std::array<std::byte, sizeof(q6isp::wire::sCIspAICamMeta)> gRecord{};
q6isp::wire::sCIspFDProcMsgExtraInfo gExtra{};
CAICamMetaDervo2 gWriter;
AcResult gResult{};

/// One tracked face and the salient region of the scenes, in network coordinates.
void FillResult(AcResult& result, uint32_t faces) {
  std::memset(&result, 0, sizeof(result));
  result.numFaces = faces;
  for (uint32_t i = 0; i < faces && i < kAcMaxFaces; ++i) {
    AcFace& face = result.faces[i];
    face.id = i + 1;
    face.type = kAcFaceType;
    face.x = 308.672f;
    face.y = 166.282f;
    face.width = face.height = 70.102f;
    face.confidence = 880;
    face.roll = 240;
    face.yaw = 90;
    face.square = 1;
    face.valid = 1;
    face.carried = 1;
  }
  result.numSaliencyObjects = 1;
  result.saliencyObject = {7, kAcSaliencyObjectType, 240, 80, 96, 72, 494, 0};
  result.saliencyMapWidth = 76;
  result.saliencyMapHeight = 48;
  result.saliencyMapStride = 80;
  result.saliencyMapValid = 1;
  for (uint32_t row = 10; row <= 18; ++row) {
    for (uint32_t column = 30; column <= 41; ++column) result.saliencyMap[row][column] = 240;
  }
}

uint64_t WriteRecord(uint64_t frame, uint64_t faces, uint64_t) {
  vision_test::VisionGraph* graph = vision_test::Graph();
  if (graph == nullptr) return kNone;
  CBufferPool* metaPool = graph->Pool("acMetaIn", 1, sizeof(q6isp::sMetaData));
  CBufferPool* hostPool = graph->Pool("acMetaOut", 1, sizeof(q6isp::wire::sCIspAICamMeta));
  CBuffer* frameMeta = metaPool != nullptr ? metaPool->Get(0) : nullptr;
  if (frameMeta == nullptr) return kNone;
  auto* record = reinterpret_cast<q6isp::sMetaData*>(frameMeta->DataGet(0).data());
  std::memset(record, 0, sizeof(*record));
  record->head.frameNumber = static_cast<uint32_t>(frame);
  record->head.timestamp = 0x1234'5678'9ABCull;
  gWriter.Reset();
  gWriter.Initialize(frameMeta, nullptr, 20);
  const int acquired = gWriter.AcquireDervoMeta(hostPool, false);
  FillResult(gResult, static_cast<uint32_t>(faces));
  uint64_t answer = 1;
  if (acquired == 0) {
    gExtra = {};
    (void)gWriter.WriteResult(gResult, &gExtra, kChannel);
    std::memcpy(gRecord.data(), gWriter.HostBuffer()->DataGet(0).data(), gRecord.size());
    gWriter.HostBuffer()->Release();
    gWriter.ForgetHostBuffer();
    answer = 0;
  }
  gWriter.ReportROI(gResult, kChannel);
  frameMeta->Release();
  return answer;
}

uint64_t Word(const std::byte* bytes, size_t size, uint64_t at) {
  if (at > size - sizeof(uint32_t)) return kNone;
  uint32_t word;
  std::memcpy(&word, bytes + at, sizeof word);
  return word;
}

uint64_t RecordWord(uint64_t at, uint64_t, uint64_t) {
  return Word(gRecord.data(), gRecord.size(), at);
}

uint64_t ExtraWord(uint64_t at, uint64_t, uint64_t) {
  return Word(reinterpret_cast<const std::byte*>(&gExtra), sizeof gExtra, at);
}

constexpr std::array<DrvStep, 3> kRows{{
    {"acmwr", WriteRecord},
    {"acmw", RecordWord},
    {"acmx", ExtraWord},
}};

}  // namespace

DRV_STEPS(ac_meta, kRows);
