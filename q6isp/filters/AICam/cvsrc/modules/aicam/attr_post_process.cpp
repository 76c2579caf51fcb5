// One face's attributes from its seven network outputs, dequantised to floats: the smile degree
// from the smile logits, the blink degrees (or a rejection) from the blink logits, the head's
// pitch and yaw as expected bin angles, which suppress the attributes of a face turned too far,
// and the eye boxes around the eye points, cut to the enlarged face box.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAttrNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/attr_common.h"
#include "vrn/core/CLogger.h"

namespace {

using ac_attr::kLogSource;

constexpr float kEyeBoxHalfSize = 0.1f;  ///< Of the enlarged face box's width and height.

float ValueAt(const BmBuffer& view, uint32_t row) {
  return reinterpret_cast<const float*>(view.data + row * view.stride)[0];
}

/// A degree of 1 to 100 from a probability at or above the threshold t, else -1.
int32_t Degree(float probability, float t) {
  if (probability < t) return -1;
  const int32_t degree = base::SaturateCast<int32_t>((probability - t) / (1 - t) * 100 + 0.5f);
  return std::clamp(degree, 1, 100);
}

/// The softmax of the first `count` rows of `view`, the largest logit subtracted.
void Softmax(const BmBuffer& view, uint32_t count, float* probabilities) {
  float largest = ValueAt(view, 0);
  for (uint32_t i = 1; i < count; ++i) largest = std::max(largest, ValueAt(view, i));
  float sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    probabilities[i] = std::exp(ValueAt(view, i) - largest);
    sum += probabilities[i];
  }
  for (uint32_t i = 0; i < count; ++i) probabilities[i] /= sum;
}

void ClearEyeBoxes(AcFace* face) {
  face->attributes.eyeA = {};
  face->attributes.eyeB = {};
}

}  // namespace

int32_t acAttrReduceBlink(const BmBuffer* view, uint32_t threshold, uint32_t rejectThreshold,
                          bool* rejected) {
  float p[3];
  Softmax(*view, 3, p);
  *rejected = p[2] > static_cast<float>(rejectThreshold) / 100;
  if (*rejected) return 0;
  return Degree(p[1], static_cast<float>(threshold) / 100);
}

int32_t acAttrReduceYaw(const BmBuffer* view, const float* centres, uint32_t count) {
  count = std::min(count, 10u);
  if (count == 0) return 0;
  float p[10];
  Softmax(*view, count, p);
  float angle = 0;
  for (uint32_t i = 0; i < count; ++i) angle += p[i] * centres[i];
  return base::RoundHalfAwayFromZero<int32_t>(angle);
}

/// Each output as floats: 8-bit outputs dequantised into the node's arrays (zero point 0).
AcStatus AcAttrNode::Dequantise(const BmBuffer* outputs) {
  for (uint32_t k = 0; k < kAcAttrOutputs; ++k) {
    const BmBuffer& output = outputs[k];
    if (output.type == kBmFloat32) {
      views_[k] = output;
      continue;
    }
    if (output.type != kBmInt8 && output.type != kBmUint8) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "Unsupported network output data type\n");
      return kAcUnsupportedOutputType;
    }
    const uint32_t room =
        config_.outputChannels[k] * config_.outputHeights[k] * config_.outputWidths[k];
    const uint32_t rows = std::min(output.height, room);
    const uint32_t width = rows == 0 ? 0 : std::min(output.width, room / rows);
    const float scale = config_.outputScales[k];
    float* values = outputValues_[k];
    for (uint32_t row = 0; row < rows; ++row) {
      const uint8_t* raw = output.data + row * output.stride;
      for (uint32_t column = 0; column < width; ++column) {
        const float value = output.type == kBmInt8 ? static_cast<int8_t>(raw[column]) : raw[column];
        values[row * width + column] = scale * value;
      }
    }
    views_[k] = {reinterpret_cast<uint8_t*>(values), rows, width,
                 static_cast<uint32_t>(sizeof(float) * width), kBmFloat32};
  }
  return kAcSuccess;
}

/// Eye box A around the second eye point, B around the first, each ± a tenth of the enlarged face
/// box and cut to it.
void AcAttrNode::SetEyeBoxes(AcFace* face) const {
  const float width = face->width * config_.faceScale;
  const float height = face->height * config_.faceScale;
  const float x0 = face->x + (face->width - width) / 2;
  const float y0 = face->y + (face->height - height) / 2;
  const float x1 = x0 + width;
  const float y1 = y0 + height;
  const float halfWidth = kEyeBoxHalfSize * width;
  const float halfHeight = kEyeBoxHalfSize * height;
  float e[4];
  for (uint32_t i = 0; i < 4; ++i) e[i] = std::clamp(ValueAt(views_[kAcAttrEye], i), 0.0f, 1.0f);

  const auto box = [&](float ex, float ey) {
    const float cx = x0 + width * ex;
    const float cy = y0 + height * ey;
    const float left = std::max(cx - halfWidth, x0);
    const float top = std::max(cy - halfHeight, y0);
    const float right = std::min(cx + halfWidth, x1);
    const float bottom = std::min(cy + halfHeight, y1);
    return AcRect{left, top, right - left, bottom - top};
  };
  face->attributes.eyeA = box(e[2], e[3]);
  face->attributes.eyeB = box(e[0], e[1]);
}

AcStatus AcAttrNode::postProcess(const BmBuffer* outputs, uint32_t count,
                                 const AcAttrNodeState* state, AcFace* face, uint32_t slot) {
  if (const AcStatus status = ac_attr::CheckState(state, __LINE__); status != kAcSuccess) {
    return status;
  }
  if (count != kAcAttrOutputs) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "Incorrect number (%d) of net output buffers\n", static_cast<int>(count));
    return kAcInvalidArgument;
  }
  uint8_t(&flags)[3] = face->attributeFlags;
  if (slot >= kAcMaxFaces || state->cropValid[slot] == 0) {
    flags[0] = flags[1] = flags[2] = 0;
    return kAcSuccess;
  }
  if (const AcStatus status = Dequantise(outputs); status != kAcSuccess) return status;
  flags[0] = flags[1] = flags[2] = 1;

  AcFaceAttributes& attributes = face->attributes;
  float smile[2];
  Softmax(views_[kAcAttrSmile], 2, smile);
  attributes.smile = Degree(smile[1], static_cast<float>(config_.smileThreshold) / 100);
  bool leftRejected = false;
  bool rightRejected = false;
  attributes.leftBlink = acAttrReduceBlink(&views_[kAcAttrLeftBlink], config_.blinkThreshold,
                                           config_.blinkRejectThreshold, &leftRejected);
  attributes.rightBlink = acAttrReduceBlink(&views_[kAcAttrRightBlink], config_.blinkThreshold,
                                            config_.blinkRejectThreshold, &rightRejected);
  const int32_t pitch =
      acAttrReduceYaw(&views_[kAcAttrPitch], pitchCentres_, config_.outputChannels[kAcAttrPitch]);
  const int32_t yaw =
      acAttrReduceYaw(&views_[kAcAttrYaw], yawCentres_, config_.outputChannels[kAcAttrYaw]);

  const auto turnedBeyond = [](int32_t angle, float limit) {
    return static_cast<float>(std::abs(angle)) >= limit;
  };
  if (turnedBeyond(pitch, config_.pitchLimit)) {
    attributes.smile = attributes.leftBlink = attributes.rightBlink = 0;
    ClearEyeBoxes(face);
    return kAcSuccess;
  }
  const bool yawTooFar = turnedBeyond(yaw, config_.yawLimit);
  if (leftRejected || rightRejected || yawTooFar) {
    attributes.leftBlink = attributes.rightBlink = 0;
    if (yawTooFar) attributes.smile = 0;
    ClearEyeBoxes(face);
    return kAcSuccess;
  }
  SetEyeBoxes(face);
  return kAcSuccess;
}
