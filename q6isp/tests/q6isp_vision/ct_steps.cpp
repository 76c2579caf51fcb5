// The algorithm container's nodes inside the image, on each core, until the AI-camera filter runs
// them on its frames: the saliency node on the saliency network's output of one salient block,
// and the attribute node on one face's attribute outputs.
//   ctsal     a frames of the salient block through the saliency node (map to 608 x 380); status
//   ctsalget  field a of the last result: 0-3 box x, y, width, height (truncated), 4 confidence,
//             5 type, 6 map width, 7 map height, 8 map bytes of 240 in rows 10-18, columns 30-41,
//             9 non-zero map bytes elsewhere, 10 object count
//   ctattr    the face through the attribute node's pre- and post-processing; status
//   ctattrgt  field a of the face: 0 smile, 1 left blink, 2 right blink (signed), 3-10 eye box A
//             then B in thousandths of a pixel, 11 the three attribute flags' sum, 12 model count
#include <array>
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcSaliencyNode.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

// The saliency network's output, 56 rows of 76 signed bytes padded to 128: -128 but for raw 127
// in rows 10-18, columns 30-41.
constexpr uint32_t kSalStride = 128;
uint8_t salOutput[56 * kSalStride];
AcResult salResult;
AcSaliencyNode* salNode;
AcSaliencyNodeState salState;

uint64_t Signed(int64_t value) { return static_cast<uint64_t>(value); }

uint64_t RunSaliency(uint64_t frames, uint64_t, uint64_t) {
  if (salNode == nullptr) {
    salNode = new AcSaliencyNode;
    salState = {kAcNodeStateVersion, kAcDetPhaseCreated, 0};
    if (const AcStatus status = salNode->init(nullptr, &salState); status != kAcSuccess) {
      return Signed(status);
    }
    std::memset(salOutput, 0x80, sizeof salOutput);
    for (uint32_t row = 10; row <= 18; ++row)
      std::memset(&salOutput[row * kSalStride + 30], 127, 12);
  }
  const BmBuffer output{salOutput, 56, 76, kSalStride, kBmInt8};
  for (uint64_t frame = 0; frame < frames; ++frame) {
    salResult = {};
    salResult.saliencyMapWidth = static_cast<uint16_t>(salNode->outputDesc().width);
    salResult.saliencyMapHeight = static_cast<uint16_t>(salNode->outputDesc().height);
    salNode->setRunObjectDetection(true);
    const AcStatus status = salNode->postProcessSaliency(&output, 1, &salState, &salResult);
    if (status != kAcSuccess) return Signed(status);
    salNode->rescaleToSource({608, 380}, &salResult);
  }
  return 0;
}

uint64_t SaliencyField(uint64_t field, uint64_t, uint64_t) {
  const AcObject& object = salResult.saliencyObject;
  uint64_t inside = 0, outside = 0;
  for (uint32_t row = 0; row < kAcSaliencyMapRows; ++row) {
    for (uint32_t column = 0; column < kAcSaliencyMapStride; ++column) {
      const bool block = row >= 10 && row <= 18 && column >= 30 && column <= 41;
      const uint8_t byte = salResult.saliencyMap[row][column];
      if (block && byte == 240) ++inside;
      if (!block && byte != 0) ++outside;
    }
  }
  const uint64_t fields[] = {Signed(static_cast<int64_t>(object.x)),
                             Signed(static_cast<int64_t>(object.y)),
                             Signed(static_cast<int64_t>(object.width)),
                             Signed(static_cast<int64_t>(object.height)),
                             Signed(object.confidence),
                             object.type,
                             salResult.saliencyMapWidth,
                             salResult.saliencyMapHeight,
                             inside,
                             outside,
                             salResult.numSaliencyObjects};
  return field < std::size(fields) ? fields[field] : ~0ull;
}

// The attribute network's output buffer of the filter's size, output-major with batch size 1,
// and the face of the frame in detection-frame pixels.
constexpr uint32_t kAttrOffsets[kAcAttrOutputs] = {81920, 16384, 49152, 32768, 98304, 65536, 0};
uint8_t attrInput[655360];
uint8_t attrOutput[104704];
AcAttrHandle* attrHandle;
AcAttrNodeState attrState;
AcAttrNetBuffers attrBuffers;
AcAttrNetInputCropControls attrCrops;
AcResult attrResult;

void WriteAttributeOutputs() {
  const auto put = [](uint32_t output, std::initializer_list<int> values) {
    uint32_t row = 0;
    for (int value : values)
      attrOutput[kAttrOffsets[output] + 64 * row++] = static_cast<uint8_t>(value);
  };
  put(0, {-20, 20});
  put(1, {0, 30, -40});
  put(2, {10, -10, -60});
  put(4, {0, 0, 0, 0, 30});
  put(6, {89, 119, 205, 125});
}

uint64_t RunAttributes(uint64_t, uint64_t, uint64_t) {
  static uint8_t argument;
  if (attrHandle == nullptr) {
    if (const AcStatus status = AcAttrCreate(&attrHandle, &argument, &attrState);
        status != kAcSuccess) {
      return Signed(status);
    }
    WriteAttributeOutputs();
  }
  AcAttrNetBufferPointers pointers{};
  pointers.layout = 5;
  pointers.input = {reinterpret_cast<uintptr_t>(attrInput), sizeof attrInput};
  pointers.output = {reinterpret_cast<uintptr_t>(attrOutput), sizeof attrOutput};
  std::memcpy(pointers.outputOffsets, kAttrOffsets, sizeof kAttrOffsets);
  const AcAttrControl control{
      608,
      380,
      {0, 3, {1280, 640, 320}, {800, 400, 200}, {{1280, 1280}, {640, 640}, {320, 320}}},
      0};
  attrResult = {};
  attrResult.numFaces = 1;
  attrResult.faces[0] = {.id = 1,
                         .x = 308.672f,
                         .y = 166.282f,
                         .width = 70.102f,
                         .height = 70.102f,
                         .valid = 1,
                         .square = 1};
  AcStatus status = AcAttrPreProcess(attrHandle, &control, &attrResult, &attrState, &pointers,
                                     &attrCrops, &attrBuffers);
  if (status == kAcSuccess) {
    status = AcAttrPostProcess(attrHandle, &control, &pointers, &attrState, &attrResult);
  }
  return Signed(status);
}

uint64_t AttributeField(uint64_t field, uint64_t, uint64_t) {
  const AcFace& face = attrResult.faces[0];
  const AcFaceAttributes& a = face.attributes;
  const auto milli = [](float value) { return Signed(static_cast<int64_t>(value * 1000)); };
  const uint64_t fields[] = {
      Signed(a.smile),
      Signed(a.leftBlink),
      Signed(a.rightBlink),
      milli(a.eyeA.x),
      milli(a.eyeA.y),
      milli(a.eyeA.width),
      milli(a.eyeA.height),
      milli(a.eyeB.x),
      milli(a.eyeB.y),
      milli(a.eyeB.width),
      milli(a.eyeB.height),
      uint64_t{face.attributeFlags[0]} + face.attributeFlags[1] + face.attributeFlags[2],
      attrResult.modelInfo.numModels};
  return field < std::size(fields) ? fields[field] : ~0ull;
}

constexpr std::array<DrvStep, 4> kRows{{
    {"ctsal", RunSaliency},
    {"ctsalget", SaliencyField},
    {"ctattr", RunAttributes},
    {"ctattrgt", AttributeField},
}};

}  // namespace

DRV_STEPS(ct, kRows);
