// The host record of one frame: the scaled and network-coordinate faces, the objects, the salient
// region and its map, and the buffer message's extra information.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/AICam/CAICamMetaDervo2.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"

namespace {

// Turns one frame's AcResult into the sCIspAICamMeta record that lies in the held host buffer.
// WriteResult is the entry: it works out one output scale, fills the frame's own fields, then
// hands that scale to WriteFace, WriteObjects and WriteSaliency, which fill their parts of the
// same record. Scaled boxes are written first, because NormalisedBox derives the window-relative
// ones from them. The frame number must be set beforehand, since the window lookups depend on it
// as well as the record.
constexpr char kLogSource[] = "q6isp/filters/AICam/meta_record";

using q6isp::wire::sCIspAICamBox;
using q6isp::wire::sCIspAICamFace;
using q6isp::wire::sCIspAICamMeta;
using q6isp::wire::sCIspAICamNormBox;

/// The output size of window 8 for the frame; 0 x 0 without the service or a record.
sProcWindowSize OutputSize(uint32_t channel, uint32_t frameNumber) {
  // With 0 x 0 the scale in WriteResult becomes 0, so the scaled boxes collapse to zeros while the
  // network-coordinate boxes keep their values.
  if (CProcWindowService::instance == nullptr) return {0, 0};
  const sProcWindowSize* size = CProcWindowService::instance->ProcWindowOutputSizeGet(
      static_cast<uint8_t>(channel), static_cast<eProcWindowSize>(CAICamMetaDervo2::kOutputWindow),
      frameNumber);
  return size != nullptr ? *size : sProcWindowSize{0, 0};
}

/// x and y clamped at 0, everything times f, truncated.
sCIspAICamBox ScaledBox(float scale, float x, float y, float width, float height) {
  sCIspAICamBox box;
  // Only the corner is clamped; the size is not shortened to match. At scale 2, x -10 with width
  // 50 gives x 0 and width 100.
  box.x = base::SaturateCast<int32_t>(scale * std::max(x, 0.0f));
  box.y = base::SaturateCast<int32_t>(scale * std::max(y, 0.0f));
  box.width = base::SaturateCast<uint32_t>(scale * width);
  box.height = base::SaturateCast<uint32_t>(scale * height);
  return box;
}

// Scale 1 keeps the network's own coordinates but still applies the clamp and the truncation, so
// 12.7 becomes 12.
sCIspAICamBox NetworkBox(float x, float y, float width, float height) {
  return ScaledBox(1.0f, x, y, width, height);
}

}  // namespace

// The factors are the reciprocals of 608 and 448, the frame that meta_roi.cpp clamps to, and the
// larger ratio wins for both axes. An output of 1920 x 1080 gives 3.158 and 2.411, so everything
// is scaled by 3.158.
float CAICamMetaDervo2::Scale(uint32_t outWidth, uint32_t outHeight) {
  return std::max(static_cast<float>(outWidth) * 0.0016447369f,
                  static_cast<float>(outHeight) * 0.002232143f);
}

void CAICamMetaDervo2::NormalisedBox(uint32_t channel, const sCIspAICamBox& box,
                                     sCIspAICamNormBox& out) const {
  // Cleared before anything can fail, so each early return leaves a zero box rather than old
  // contents.
  out = {};
  CProcWindowService* windows = CProcWindowService::instance;
  if (windows == nullptr) return;
  const q6isp::wire::sBTRect scaled{box.x, box.y, box.width, box.height};
  q6isp::wire::sBTRect raw{};
  // Two steps, each reporting success as 0: the output box is mapped to the raw frame, then the
  // raw box is normalised. Both use the writer's frame number, so the two answers belong to the
  // same frame.
  if (windows->MapAbsoluteRect(static_cast<uint8_t>(channel), kFromDomain, kToDomain, scaled, raw,
                               frameNumber_, false) != 0) {
    return;
  }
  sFloatRect normalised{};
  if (windows->NormalizeRawRect(static_cast<uint8_t>(channel), raw, normalised, frameNumber_) !=
      0) {
    return;
  }
  // Stored in thousandths: a normalised 0.25 becomes 250.
  out.x = base::SaturateCast<int16_t>(normalised.x * 1000.0f);
  out.y = base::SaturateCast<int16_t>(normalised.y * 1000.0f);
  out.width = base::SaturateCast<int16_t>(normalised.width * 1000.0f);
  out.height = base::SaturateCast<int16_t>(normalised.height * 1000.0f);
}

// Returns -1 before touching the record or the extra information when there is no usable buffer,
// otherwise 0. Failed window lookups do not fail the call; they only leave zeros.
int CAICamMetaDervo2::WriteResult(const AcResult& result,
                                  q6isp::wire::sCIspFDProcMsgExtraInfo* extra, uint32_t channel) {
  sCIspAICamMeta* record = Record();
  if (record == nullptr) {
    VRN_LOG_AT(debugLevel_, vrn::kWarningLevel, vrn::prefix::kWarning,
               "invalid fdMeta buffer, skip reporting");
    return -1;
  }
  const sProcWindowSize out = OutputSize(channel, frameNumber_);
  const float scale = Scale(out.width, out.height);
  record->version = sCIspAICamMeta::kVersion;
  record->frameNumber = frameNumber_;
  record->timestamp = timestamp_;
  record->outWidth = out.width;
  record->outHeight = out.height;
  record->constant28 = sCIspAICamMeta::kConstant28;
  record->constant32 = sCIspAICamMeta::kConstant32;
  // WriteFace only ever sets these flags, so they have to be cleared before the first face.
  for (auto& flag : record->attributeFlag) flag = 0;
  record->scale = scale;

  size_t faces = 0;
  // Two limits apply: the first keeps reads inside the result's array, the second keeps writes
  // inside the record's. Faces of another type are skipped without leaving a gap, so the record's
  // index can lag behind i.
  for (uint32_t i = 0; i < std::min(result.numFaces, kAcMaxFaces) && faces < sCIspAICamMeta::kFaces;
       ++i) {
    if (result.faces[i].type != kAcFaceType) continue;
    WriteFace(result.faces[i], faces++, scale, channel);
  }
  // The network-coordinate array is the scaled one with its boxes unscaled.
  std::memcpy(record->networkFaces, record->faces, sizeof(record->faces));
  // This pass must select faces exactly as the first one did, or the unscaled boxes would land on
  // another face's attributes. Only the three boxes are replaced; the normalised boxes, angles and
  // scores stay as copied.
  faces = 0;
  for (uint32_t i = 0; i < std::min(result.numFaces, kAcMaxFaces) && faces < sCIspAICamMeta::kFaces;
       ++i) {
    const AcFace& face = result.faces[i];
    if (face.type != kAcFaceType) continue;
    sCIspAICamFace& entry = record->networkFaces[faces++];
    entry.face = NetworkBox(face.x, face.y, face.width, face.height);
    const AcFaceAttributes& a = face.attributes;
    entry.eyeA = NetworkBox(a.eyeA.x, a.eyeA.y, a.eyeA.width, a.eyeA.height);
    entry.eyeB = NetworkBox(a.eyeB.x, a.eyeB.y, a.eyeB.width, a.eyeB.height);
  }

  // The model information is copied as raw bytes, so a change in its size has to stop the build.
  static_assert(sizeof(AcModelInfo) == sCIspAICamMeta::kModelInfoSize);
  std::memcpy(record->modelInfo, &result.modelInfo, sizeof(AcModelInfo));
  // Both counts are the faces written, after the type filter and the limit, not result.numFaces.
  record->faceCount = static_cast<uint32_t>(faces);
  if (extra != nullptr) {
    extra->frameNumber = frameNumber_;
    extra->outWidth = out.width;
    extra->outHeight = out.height;
    extra->faceCount = static_cast<uint32_t>(faces);
  }
  WriteObjects(result, scale, channel);
  WriteSaliency(result, scale, channel);
  return 0;
}

// Needs a record and an index below kFaces; WriteResult has checked both.
void CAICamMetaDervo2::WriteFace(const AcFace& face, size_t index, float scale, uint32_t channel) {
  sCIspAICamMeta* record = Record();
  for (size_t k = 0; k < 3; ++k) {
    // The flags are shared by the whole frame: one face with flag k set is enough to raise it, and
    // later faces do not lower it.
    if (face.attributeFlags[k] != 0) record->attributeFlag[k] = 1;
  }
  sCIspAICamFace& entry = record->faces[index];
  const AcFaceAttributes& a = face.attributes;
  entry.face = ScaledBox(scale, face.x, face.y, face.width, face.height);
  entry.eyeA = ScaledBox(scale, a.eyeA.x, a.eyeA.y, a.eyeA.width, a.eyeA.height);
  entry.eyeB = ScaledBox(scale, a.eyeB.x, a.eyeB.y, a.eyeB.width, a.eyeB.height);
  // Reads the scaled boxes just stored, so these calls have to follow the assignments above.
  NormalisedBox(channel, entry.face, entry.faceNorm);
  NormalisedBox(channel, entry.eyeA, entry.eyeANorm);
  NormalisedBox(channel, entry.eyeB, entry.eyeBNorm);
  entry.square = face.square;
  entry.smile = static_cast<uint16_t>(a.smile);
  entry.blinkAverage = (a.leftBlink + a.rightBlink) / 2;
  entry.blinkLeft = a.leftBlink;
  entry.blinkRight = a.rightBlink;
  entry.roll = face.roll;
  entry.yaw = face.yaw;
  entry.confidence = face.confidence;
  entry.identifier = face.id;
  // Kept in an array beside the faces, under the same index, and so not part of what WriteResult
  // copies to the network faces.
  record->carried[index] = face.carried;
}

void CAICamMetaDervo2::WriteObjects(const AcResult& result, float scale, uint32_t channel) {
  sCIspAICamMeta* record = Record();
  size_t count = 0;
  for (uint32_t i = 0;
       i < std::min(result.numObjects, kAcMaxObjects) && count < sCIspAICamMeta::kObjects; ++i) {
    const AcObject& object = result.objects[i];
    // Types outside 1 to 5 take no entry: objects of types 3, 0 and 5 fill entries 0 and 1, and
    // the count is 2.
    if (object.type < 1 || object.type > 5) continue;
    auto& entry = record->objects[count++];
    entry.box = ScaledBox(scale, object.x, object.y, object.width, object.height);
    NormalisedBox(channel, entry.box, entry.boxNorm);
    entry.confidence = object.confidence;
    entry.identifier = object.id;
    entry.type = object.type;
    entry.carried = object.carried;
  }
  record->objectCount = static_cast<uint32_t>(count);
}

void CAICamMetaDervo2::WriteSaliency(const AcResult& result, float scale, uint32_t channel) {
  sCIspAICamMeta* record = Record();
  const AcObject& salient = result.saliencyObject;
  // A positive count alone is not enough; the object must also carry the saliency type.
  const bool present = result.numSaliencyObjects > 0 && salient.type == kAcSaliencyObjectType;
  record->saliencyPresent = present ? 1 : 0;
  // Without a salient object the box fields are left alone, holding the zeros from
  // AcquireDervoMeta, so readers should go by saliencyPresent.
  if (present) {
    record->saliencyBox = ScaledBox(scale, salient.x, salient.y, salient.width, salient.height);
    NormalisedBox(channel, record->saliencyBox, record->saliencyNorm);
    record->saliencyConfidence = salient.confidence;
    record->saliencyIdentifier = salient.id;
    record->saliencyType = kAcSaliencyObjectType;
    record->saliencyCarried = salient.carried;
  }
  // The map does not depend on the salient object. Its dimensions and validity are copied in any
  // case, its contents only when they are marked valid.
  record->mapWidth = result.saliencyMapWidth;
  record->mapHeight = result.saliencyMapHeight;
  record->mapStride = result.saliencyMapStride;
  record->mapValid = result.saliencyMapValid;
  static_assert(sizeof(result.saliencyMap) == sCIspAICamMeta::kMapBytes);
  if (result.saliencyMapValid != 0) {
    std::memcpy(record->map, result.saliencyMap, sizeof(record->map));
  }
}
