// The face attribute node: for every face of a frame's result, a smile degree, a blink degree for
// each eye and two eye boxes, from the outputs of the attribute network that the neural engine
// runs on one 128 × 128 crop a face. The node prepares the faces' crop configurations, lays the
// faces' crops and outputs out over the network's batch buffers, and turns the quantised outputs
// into each face's attribute block, suppressing attributes of faces turned too far away.
//
// Reached through the AcAttr… entry points of ac_interface.h; everything runs on the caller's task.
// The roll output's bin centres and their cosines and sines are built and not used.
#pragma once

#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

/// The node's raw configuration image, 796 bytes little-endian. Bin ranges are upper end first.
struct AcAttrNodeConfig {
  char version[20];
  uint32_t smileThreshold;        ///< Percent.
  uint32_t blinkThreshold;        ///< Percent.
  uint32_t blinkRejectThreshold;  ///< Percent.
  float yawRange[2];              ///< Degrees.
  float rollRange[2];
  float pitchRange[2];
  float yawLimit;    ///< Degrees.
  float pitchLimit;  ///< Degrees.
  float faceScale;   ///< Enlargement of the face box for the crop and the eye boxes.
  uint32_t inputWidth;
  uint32_t inputHeight;
  uint32_t inputChannels;
  uint32_t outputWidths[kAcAttrOutputs];
  uint32_t outputHeights[kAcAttrOutputs];
  uint32_t outputChannels[kAcAttrOutputs];
  uint32_t outputTypes[kAcAttrOutputs];  ///< `BmBufferType`.
  float outputScales[kAcAttrOutputs];
  char outputNames[kAcAttrOutputs][kAcNameSize];
  char procedureNames[kAcAttrProcedureNames][kAcNameSize];  ///< Per batch size 0 to 10.
};
static_assert(sizeof(AcAttrNodeConfig) == 796 && offsetof(AcAttrNodeConfig, smileThreshold) == 20 &&
              offsetof(AcAttrNodeConfig, yawRange) == 32 &&
              offsetof(AcAttrNodeConfig, rollRange) == 40 &&
              offsetof(AcAttrNodeConfig, pitchRange) == 48 &&
              offsetof(AcAttrNodeConfig, yawLimit) == 56 &&
              offsetof(AcAttrNodeConfig, faceScale) == 64 &&
              offsetof(AcAttrNodeConfig, inputWidth) == 68 &&
              offsetof(AcAttrNodeConfig, outputWidths) == 80 &&
              offsetof(AcAttrNodeConfig, outputHeights) == 108 &&
              offsetof(AcAttrNodeConfig, outputChannels) == 136 &&
              offsetof(AcAttrNodeConfig, outputTypes) == 164 &&
              offsetof(AcAttrNodeConfig, outputScales) == 192 &&
              offsetof(AcAttrNodeConfig, outputNames) == 220 &&
              offsetof(AcAttrNodeConfig, procedureNames) == 444);

/// The network's outputs, in order.
enum AcAttrOutput : uint32_t {
  kAcAttrSmile = 0,       ///< 2 logits.
  kAcAttrLeftBlink = 1,   ///< 3 logits: open, closed, rejected.
  kAcAttrRightBlink = 2,  ///< 3 logits.
  kAcAttrPitch = 3,       ///< 4 bins.
  kAcAttrYaw = 4,         ///< 10 bins.
  kAcAttrRoll = 5,        ///< 10 bins.
  kAcAttrEye = 6,         ///< Two eye points, x and y, in the enlarged face box's unit square.
};

class AcAttrNode {
 public:
  AcAttrNode() = default;
  ~AcAttrNode() { releaseBuffers(); }
  AcAttrNode(const AcAttrNode&) = delete;
  AcAttrNode& operator=(const AcAttrNode&) = delete;

  /// Installs `config` (796 raw bytes), or the built-in configuration when it is null.
  AcStatus init(const uint8_t* config, AcAttrNodeState* state);
  AcStatus getParams(const AcAttrNodeState* state, AcAttrParams* params) const;
  /// Views of the crops and outputs of `faces` faces over the batches that `pointers` name.
  AcStatus setUpNetBuffers(uint32_t faces, const AcAttrNetBufferPointers* pointers,
                           const AcAttrParams* params, AcAttrNetBuffers* buffers) const;
  /// The crop configuration of every face, and whether it could be made, per slot.
  AcStatus preProcess(uint32_t frameWidth, uint32_t frameHeight, const AcInputPyramidInfo* pyramid,
                      const AcFace* faces, uint32_t count, AcAttrNodeState* state,
                      AcAttrNetBuffers* buffers, AcAttrNetInputCropControls* crops) const;
  /// The attribute block of `face` from its seven output views.
  AcStatus postProcess(const BmBuffer* outputs, uint32_t count, const AcAttrNodeState* state,
                       AcFace* face, uint32_t slot);
  /// Frees the bin tables and the dequantised outputs.
  void releaseBuffers();

  const AcAttrNodeConfig& config() const { return config_; }

 private:
  AcStatus AllocateBuffers();
  AcStatus Dequantise(const BmBuffer* outputs);
  void SetEyeBoxes(AcFace* face) const;

  AcAttrNodeConfig config_{};
  float* pitchCentres_ = nullptr;
  float* yawCentres_ = nullptr;
  float* rollCentres_ = nullptr;
  float* rollCos_ = nullptr;
  float* rollSin_ = nullptr;
  float* outputValues_[kAcAttrOutputs] = {};
  BmBuffer views_[kAcAttrOutputs] = {};  ///< The face's outputs as floats.
};

/// A blink degree from three logits: 0 when the third class's probability exceeds
/// `rejectThreshold` percent (`rejected` then set), -1 when the second's is below `threshold`
/// percent, else 1 to 100.
int32_t acAttrReduceBlink(const BmBuffer* view, uint32_t threshold, uint32_t rejectThreshold,
                          bool* rejected);
/// The expected angle over the first `count` (at most 10) bins, rounded half away from zero.
int32_t acAttrReduceYaw(const BmBuffer* view, const float* centres, uint32_t count);
