// The AI camera's algorithm library as the filter and the algorithm container see it: status codes,
// the tensor and buffer views, the per-frame controls, the result of one frame, the crop
// configuration shared by the filter and the nodes, and the plain entry points of the detection
// (with its saliency node), tracking and attribute nodes.
//
// Every record here is the library's own memory (the filter's task, the framework heap or the
// neural-engine shared block), naturally aligned unless marked packed; the layouts are asserted
// because the host metadata writer, the replay files and the nodes all read them by offset. The
// nodes keep their handles opaque: only the node that creates a handle knows what it holds.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Status codes: every entry point answers one.

using AcStatus = int32_t;
inline constexpr AcStatus kAcSuccess = 0;
inline constexpr AcStatus kAcUnsupportedOutputType = -3;  ///< A network output of an unknown type.
inline constexpr AcStatus kAcInvalidArgument = -4;        ///< Argument, buffer or phase wrong.
inline constexpr AcStatus kAcScratchTooSmall = -5;        ///< The region search's scratch.
inline constexpr AcStatus kAcStateVersionMismatch = -7;   ///< Also a call in the wrong phase.
inline constexpr AcStatus kAcConfigLength = -8;  ///< Built-in configuration of a wrong size.

// ---------------------------------------------------------------------------------------------
// Sizes of the result.

inline constexpr uint32_t kAcMaxFaces = 10;
inline constexpr uint32_t kAcMaxObjects = 10;
inline constexpr uint32_t kAcMaxModels = 4;
inline constexpr uint32_t kAcModelTextSize = 20;
inline constexpr uint32_t kAcSaliencyMapRows = 56;
inline constexpr uint32_t kAcSaliencyMapStride =
    80;  ///< Bytes a map row; columns past the width stay 0.
inline constexpr uint32_t kAcDetNumOutputs = 42;  ///< Outputs of the face-detection network.
inline constexpr uint32_t kAcNameSize = 32;       ///< Network input, output and procedure names.

// ---------------------------------------------------------------------------------------------
// Views of network tensors.

/// Element types of a `BmBuffer` and of a tensor description.
enum BmBufferType : uint32_t {
  kBmInt8 = 0,
  kBmUint8 = 1,
  kBmNone = 2,  ///< No elements.
  kBmInt16 = 3,
  kBmTwoByte = 4,  ///< A further two-byte type that no network here produces.
  kBmUint16 = 5,
  kBmFloat32 = 6,
  kBmFloat16 = 7,
};

/// Bytes an element of `type` takes; 0 for none and for unknown types.
constexpr uint32_t BmElementSize(uint32_t type) {
  switch (type) {
    case kBmInt8:
    case kBmUint8:
      return 1;
    case kBmInt16:
    case kBmTwoByte:
    case kBmUint16:
    case kBmFloat16:
      return 2;
    case kBmFloat32:
      return 4;
    default:
      return 0;
  }
}

/// A 2-D view of elements. A network output of K channels of an H × W map is one view of K·H rows:
/// element (c, y, x) lies at byte (c·H + y)·stride + x·(element size).
struct BmBuffer {
  uint8_t* data;    ///< First element.
  uint32_t height;  ///< Rows.
  uint32_t width;   ///< Elements a row.
  uint32_t stride;  ///< Bytes from one row to the next.
  uint32_t type;    ///< `BmBufferType`.
};
static_assert(sizeof(BmBuffer) == 24 && offsetof(BmBuffer, height) == 8 &&
              offsetof(BmBuffer, stride) == 16 && offsetof(BmBuffer, type) == 20);

/// A network input or output: a raw value v stands for scale·v (the zero point is always 0 here).
struct AcTensorDesc {
  uint32_t height;
  uint32_t width;
  uint32_t channels;
  uint32_t type;  ///< `BmBufferType`.
  float scale;
  int32_t zeroPoint;
};
static_assert(sizeof(AcTensorDesc) == 24 && offsetof(AcTensorDesc, scale) == 16);

/// A CPU address in the neural-engine shared block and the bytes from it.
struct [[gnu::packed]] AcBufferRegion {
  uint64_t address;
  uint32_t size;
};
static_assert(sizeof(AcBufferRegion) == 12);

/// The firmware's own pointer for an address that one of its allocators gave as a number.
inline uint8_t* AcPointerOf(uint64_t address) {
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}

// ---------------------------------------------------------------------------------------------
// Boxes.

/// A box in floats: pixels of an image, or of the saliency map.
struct AcRect {
  float x;
  float y;
  float width;
  float height;
};
static_assert(sizeof(AcRect) == 16);

/// One detection candidate, normalised to the network input (x over its width, y over its height).
struct AcDetRect {
  float x0;
  float y0;
  float x1;
  float y1;
  uint32_t classId;
  uint32_t mergeCount;  ///< Set by the weighted merge; otherwise as it was.
  float score;          ///< 0 to 1.
  float roll;           ///< Degrees.
  float yaw;            ///< Degrees.
  uint8_t square;       ///< The candidate came from a square anchor.
};
static_assert(sizeof(AcDetRect) == 40 && offsetof(AcDetRect, classId) == 16 &&
              offsetof(AcDetRect, score) == 24 && offsetof(AcDetRect, square) == 36);

// ---------------------------------------------------------------------------------------------
// The result of one frame.

/// Which models made the result, in the order they ran.
struct AcModelInfo {
  uint8_t numModels;
  char commitHash[kAcModelTextSize];
  char modelNames[kAcMaxModels][kAcModelTextSize];
  char modelVersions[kAcMaxModels][kAcModelTextSize];
  uint8_t reserved[32];
};
static_assert(sizeof(AcModelInfo) == 213 && alignof(AcModelInfo) == 1 &&
              offsetof(AcModelInfo, commitHash) == 1 && offsetof(AcModelInfo, modelNames) == 21 &&
              offsetof(AcModelInfo, modelVersions) == 101 &&
              offsetof(AcModelInfo, reserved) == 181);

/// The attribute node's estimate for one face.
struct AcFaceAttributes {
  int32_t smile;       ///< -1 below the threshold, 1 to 100, 0 when suppressed.
  int32_t leftBlink;   ///< -1 below the threshold, 1 to 100, 0 when rejected or suppressed.
  int32_t rightBlink;  ///< As the left.
  AcRect eyeA;         ///< In the face's coordinates; zero when suppressed.
  AcRect eyeB;
};
static_assert(sizeof(AcFaceAttributes) == 44 && offsetof(AcFaceAttributes, eyeA) == 12 &&
              offsetof(AcFaceAttributes, eyeB) == 28);

/// Object types of a face or object.
inline constexpr uint32_t kAcFaceType = 0;
inline constexpr uint32_t kAcBackgroundFaceType = 7;  ///< A face of class id 0.
inline constexpr uint32_t kAcSaliencyObjectType = 6;

struct AcFace {
  uint32_t id;    ///< Detection number (1-based) or track identifier.
  uint32_t type;  ///< 0 for class ids 1 and 2, 7 for class id 0.
  float x;        ///< Pixels.
  float y;
  float width;
  float height;
  int32_t confidence;  ///< 1 to 1000.
  int32_t yaw;         ///< Degrees.
  int32_t roll;        ///< Degrees.
  AcFaceAttributes attributes;
  uint8_t valid;
  uint8_t attributeFlags[3];  ///< All 1 when the attributes were computed, all 0 when not.
  uint8_t square;             ///< Class id 1: a square box.
  uint32_t carried;           ///< 1 for a box the tracker carried from an earlier frame.
};
static_assert(sizeof(AcFace) == 92 && offsetof(AcFace, x) == 8 &&
              offsetof(AcFace, confidence) == 24 && offsetof(AcFace, roll) == 32 &&
              offsetof(AcFace, attributes) == 36 && offsetof(AcFace, valid) == 80 &&
              offsetof(AcFace, attributeFlags) == 81 && offsetof(AcFace, square) == 84 &&
              offsetof(AcFace, carried) == 88);

struct AcObject {
  uint32_t id;
  uint32_t type;
  float x;
  float y;
  float width;
  float height;
  int32_t confidence;
  uint32_t carried;
};
static_assert(sizeof(AcObject) == 32 && offsetof(AcObject, confidence) == 24 &&
              offsetof(AcObject, carried) == 28);

struct AcResult {
  AcModelInfo modelInfo;
  uint32_t frameNumber;
  uint32_t numFaces;
  AcFace faces[kAcMaxFaces];
  uint32_t numObjects;
  AcObject objects[kAcMaxObjects];
  uint32_t numSaliencyObjects;  ///< 0 or 1.
  AcObject saliencyObject;      ///< Type 6, its confidence 1 to 1000.
  uint8_t saliencyMap[kAcSaliencyMapRows][kAcSaliencyMapStride];
  uint16_t saliencyMapWidth;
  uint16_t saliencyMapHeight;
  uint16_t saliencyMapStride;
  uint8_t saliencyMapValid;
};
static_assert(sizeof(AcResult) == 5992 && offsetof(AcResult, frameNumber) == 216 &&
              offsetof(AcResult, numFaces) == 220 && offsetof(AcResult, faces) == 224 &&
              offsetof(AcResult, numObjects) == 1144 && offsetof(AcResult, objects) == 1148 &&
              offsetof(AcResult, numSaliencyObjects) == 1468 &&
              offsetof(AcResult, saliencyObject) == 1472 &&
              offsetof(AcResult, saliencyMap) == 1504 &&
              offsetof(AcResult, saliencyMapWidth) == 5984 &&
              offsetof(AcResult, saliencyMapHeight) == 5986 &&
              offsetof(AcResult, saliencyMapStride) == 5988 &&
              offsetof(AcResult, saliencyMapValid) == 5990);

/// The library's commit text, "1ccfab15"; every node stamps it into the result's model information.
const char* AcCommitHash();

// ---------------------------------------------------------------------------------------------
// The frame's pyramid and the crops cut from it.

inline constexpr uint32_t kAcMaxPyramidLevels = 4;

/// Line strides of one pyramid level, bytes.
struct AcPlaneStrides {
  uint32_t luma;
  uint32_t chroma;
};

/// The frame's YUV pyramid; level 0 is the half-resolution image.
struct AcInputPyramidInfo {
  uint32_t format;     ///< 0 for 8-bit samples, 1 for 16-bit.
  uint32_t numLevels;  ///< 3 from the filter.
  uint32_t levelWidth[kAcMaxPyramidLevels];
  uint32_t levelHeight[kAcMaxPyramidLevels];
  AcPlaneStrides strides[kAcMaxPyramidLevels];
};
static_assert(sizeof(AcInputPyramidInfo) == 72 && offsetof(AcInputPyramidInfo, levelWidth) == 8 &&
              offsetof(AcInputPyramidInfo, levelHeight) == 24 &&
              offsetof(AcInputPyramidInfo, strides) == 40);

/// A crop of one pyramid level scaled to a network input. Phases are in eighths of a source
/// pixel, steps source pixels an output pixel in 2.14 fixed point; chroma values are half of luma.
struct AcCropResizeCfg {
  uint8_t valid;
  uint8_t level;
  uint32_t cropWidth;     ///< Source pixels.
  uint32_t cropHeight;    ///< Source rows.
  uint32_t lumaOffset;    ///< Bytes to the crop's first pixel.
  uint32_t chromaOffset;  ///< Bytes.
  uint16_t outWidth;
  uint16_t outHeight;
  uint16_t lumaPhaseX;
  uint16_t chromaPhaseX;
  uint16_t lumaPhaseY;
  uint16_t chromaPhaseY;
  uint16_t lumaStepX;
  uint16_t chromaStepX;
  uint16_t lumaStepY;
  uint16_t chromaStepY;
};
static_assert(sizeof(AcCropResizeCfg) == 40 && offsetof(AcCropResizeCfg, cropWidth) == 4 &&
              offsetof(AcCropResizeCfg, chromaOffset) == 16 &&
              offsetof(AcCropResizeCfg, outWidth) == 20 &&
              offsetof(AcCropResizeCfg, lumaPhaseX) == 24 &&
              offsetof(AcCropResizeCfg, lumaStepX) == 32 &&
              offsetof(AcCropResizeCfg, chromaStepY) == 38);

/// Configures the crop of the box (x, y, width, height; coordinates of a frameWidth × frameHeight
/// frame) scaled to outWidth × outHeight from the first level that does not reduce it below one
/// half. Returns 1 when it could be configured, else 0. With `computeOffsets` the crop starts at a
/// 64-pixel column and an even row of the level and `valid` is set; without it the crop is the
/// whole level and `valid` stays clear.
int acCropResizeGenerateConfig(uint32_t frameWidth, uint32_t frameHeight,
                               const AcInputPyramidInfo* pyramid, uint32_t outWidth,
                               uint32_t outHeight, float x, float y, float width, float height,
                               bool computeOffsets, AcCropResizeCfg* config);

// ---------------------------------------------------------------------------------------------
// Per-frame controls, rebuilt by the filter on every frame.

/// The detection post-processing's frame: the source image the boxes are mapped to.
struct AcDetControl {
  uint32_t width;  ///< Detection frame, pixels.
  uint32_t height;
  uint32_t orientation;  ///< From gravity, 0 to 3.
};
static_assert(sizeof(AcDetControl) == 12);

struct AcTrkControl {
  uint32_t width;  ///< Detection frame, pixels.
  uint32_t height;
  AcInputPyramidInfo pyramid;
  uint32_t orientation;
  uint8_t restart;             ///< Forget every tracked object first.
  uint8_t initWithDetections;  ///< Always 0 from the filter.
  uint8_t cropAll;             ///< Always 0 from the filter.
};
static_assert(sizeof(AcTrkControl) == 88 && offsetof(AcTrkControl, pyramid) == 8 &&
              offsetof(AcTrkControl, orientation) == 80 && offsetof(AcTrkControl, restart) == 84);

struct AcAttrControl {
  uint32_t width;  ///< Detection frame, pixels.
  uint32_t height;
  AcInputPyramidInfo pyramid;
  uint32_t orientation;
};
static_assert(sizeof(AcAttrControl) == 84 && offsetof(AcAttrControl, orientation) == 80);

/// Width and height of the image the detection network's input was made from.
struct AcImageSize {
  uint32_t width;
  uint32_t height;
};

// ---------------------------------------------------------------------------------------------
// Detection handle: the detection node and its saliency node.

struct AcDetHandle;

/// The networks a detection handle knows.
enum AcDetNet : uint32_t {
  kAcDetNetFace = 0,
  kAcDetNetObject = 1,
};

/// State words of the detection and of the saliency node, held by the caller.
struct AcDetNodeState {
  uint32_t version;       ///< 1.
  uint32_t phase;         ///< `kAcDetPhaseCreated`, then `kAcDetPhaseReady`.
  uint32_t frameCounter;  ///< The next result's frame number.
};
using AcSaliencyNodeState = AcDetNodeState;
static_assert(sizeof(AcDetNodeState) == 12);

inline constexpr uint32_t kAcNodeStateVersion = 1;
inline constexpr uint32_t kAcDetPhaseCreated = 0xDE7C;
inline constexpr uint32_t kAcDetPhaseReady = 0xDE71;
inline constexpr uint32_t kAcDetFirstFrame = 0xDE7;

/// The six words the container keeps side by side, detection first.
struct AcDetNodeStates {
  AcDetNodeState det;
  AcSaliencyNodeState saliency;
};
static_assert(sizeof(AcDetNodeStates) == 24);

/// Slots of `AcDetParams`.
inline constexpr uint32_t kAcDetParamsFace = 0;
inline constexpr uint32_t kAcDetParamsObject = 1;
inline constexpr uint32_t kAcDetParamsSaliency = 2;
inline constexpr uint32_t kAcDetParamsSlots = 3;

/// Inputs and outputs of the face detector (slot 0), the object detector (1) and saliency (2).
struct AcDetParams {
  AcTensorDesc inputs[kAcDetParamsSlots];
  AcTensorDesc outputs[kAcDetParamsSlots][kAcDetNumOutputs];
  char outputNames[kAcDetParamsSlots][kAcDetNumOutputs][kAcNameSize];
};
static_assert(sizeof(AcDetParams) == 7128 && offsetof(AcDetParams, outputs) == 72 &&
              offsetof(AcDetParams, outputNames) == 3096);

/// Blocks of `AcDetNetOutputs`.
inline constexpr uint32_t kAcDetBlockFace = 0;
inline constexpr uint32_t kAcDetBlockObject = 1;
inline constexpr uint32_t kAcDetBlockSaliency = 2;
inline constexpr uint32_t kAcDetBlocks = 3;

/// The network outputs handed to `AcDetPostProcess`, packed without gaps: per block (face detector,
/// object detector, saliency) its base, length in bytes, table of per-output byte offsets and
/// output count. A block without a base has length and count 0.
struct [[gnu::packed]] AcDetNetOutputs {
  uint8_t* base[kAcDetBlocks];
  uint32_t length[kAcDetBlocks];
  const uint32_t* offsets[kAcDetBlocks];
  uint32_t count[kAcDetBlocks];
};
static_assert(sizeof(AcDetNetOutputs) == 72 && offsetof(AcDetNetOutputs, length) == 24 &&
              offsetof(AcDetNetOutputs, offsets) == 36 && offsetof(AcDetNetOutputs, count) == 60);

/// `creationArgument` must be non-null and is not read; `states` gets {1, created, 0} twice.
AcStatus AcDetCreate(AcDetHandle** handle, const void* creationArgument, AcDetNodeStates* states);
AcStatus AcDetDestroy(AcDetHandle* handle);
AcStatus AcDetStart(AcDetHandle* handle, AcDetNodeStates* states);
AcStatus AcDetStop(AcDetHandle* handle, AcDetNodeStates* states);
AcStatus AcDetGetParams(AcDetHandle* handle, AcDetNodeStates* states, AcDetParams* params);
AcStatus AcDetUseLowThresholds(AcDetHandle* handle, bool useLow);
AcStatus AcDetSetRunSaliencyObjectDetection(AcDetHandle* handle, bool run);
AcStatus AcDetPostProcess(AcDetHandle* handle, const AcDetControl* control,
                          const AcDetNetOutputs* outputs, AcDetNodeStates* states,
                          AcResult* result);
/// `buffers` holds the views of the three blocks and `counts` their lengths (0 or 42; 0 or 1).
AcStatus AcDetPostProcessMultiNetOutputs(AcDetHandle* handle, const AcImageSize* source,
                                         BmBuffer* const buffers[kAcDetBlocks],
                                         const uint32_t counts[kAcDetBlocks],
                                         AcDetNodeStates* states, AcResult* result);

// ---------------------------------------------------------------------------------------------
// Tracking handle.

struct AcTrkHandle;

inline constexpr uint32_t kAcTrkMaxObjects = 10;
inline constexpr uint32_t kAcTrkReferenceMapRoom = 625;  ///< 25 × 25 floats.
inline constexpr uint32_t kAcTrkProcedureNames = 11;     ///< One per object count 0 to 10.

inline constexpr uint32_t kAcTrkPhaseCreated = 0x721CC;
inline constexpr uint32_t kAcTrkPhaseReady = 0x721C1;
inline constexpr uint32_t kAcTrkPhasePreProcessed = 0x721C9;

/// One tracked object.
struct AcTrkObject {
  AcFace face;                ///< Its id is the track identifier.
  uint32_t framesSinceMatch;  ///< Detector frames since it last matched a detection.
  uint32_t misses;            ///< Consecutive tracked frames that failed the loss test.
  uint32_t age;               ///< Frames since creation, 1 on the frame of creation.
  AcRect exemplarCrop;        ///< Full-frame pixels; width = height.
  float contextRatio;
  AcRect searchCrop;
  float searchShiftX;  ///< How far the unclamped search crop started left of the frame.
  float searchShiftY;  ///< And above it.
  uint32_t status;     ///< 0 tracked, 1 carried without a match, 2 lost.
  int32_t slot;        ///< Network slot 0 to 9; -1 before assignment.
  float scoreThreshold;
  float maxScore;
  float referenceMap[kAcTrkReferenceMapRoom];
  int32_t referencePeakColumn;
  int32_t referencePeakRow;
  float divergenceBaseline;  ///< -1 until measured.
};
static_assert(sizeof(AcTrkObject) == 2676 && offsetof(AcTrkObject, framesSinceMatch) == 92 &&
              offsetof(AcTrkObject, exemplarCrop) == 104 &&
              offsetof(AcTrkObject, contextRatio) == 120 &&
              offsetof(AcTrkObject, searchCrop) == 124 &&
              offsetof(AcTrkObject, searchShiftX) == 140 && offsetof(AcTrkObject, status) == 148 &&
              offsetof(AcTrkObject, slot) == 152 && offsetof(AcTrkObject, referenceMap) == 164 &&
              offsetof(AcTrkObject, referencePeakColumn) == 2664 &&
              offsetof(AcTrkObject, divergenceBaseline) == 2672);

/// The tracker's state across frames, held by the caller.
struct AcTrkNodeState {
  uint32_t version;  ///< 1.
  uint32_t phase;    ///< `kAcTrkPhase…`.
  AcTrkObject objects[kAcTrkMaxObjects];
  uint32_t numObjects;
  uint32_t nextTrackId;                       ///< 1 after initialisation.
  uint32_t framesSinceDetection;              ///< 0 on frames where the detector runs.
  uint8_t searchCropValid[kAcTrkMaxObjects];  ///< Per network slot.
  uint32_t preProcessFlags;
  uint8_t overflow;
};
static_assert(sizeof(AcTrkNodeState) == 26800 && offsetof(AcTrkNodeState, objects) == 8 &&
              offsetof(AcTrkNodeState, numObjects) == 26768 &&
              offsetof(AcTrkNodeState, searchCropValid) == 26780 &&
              offsetof(AcTrkNodeState, preProcessFlags) == 26792 &&
              offsetof(AcTrkNodeState, overflow) == 26796);

/// Bits of `AcTrkNodeState::preProcessFlags`.
inline constexpr uint32_t kAcTrkNodePreProcessFlag_InitWithDetResults = 1u << 0;
inline constexpr uint32_t kAcTrkNodePreProcessFlag_CropAll = 1u << 1;

/// What the tracker's configuration makes of its buffers (round64 rounds up to 64).
struct AcTrkParams {
  uint32_t maxResultCount;
  uint32_t maxTrackCount;
  uint32_t searchWidth;
  uint32_t searchHeight;
  uint32_t searchChannels;
  uint32_t searchInputSize;  ///< round64(channels·width)·maxTrackCount·height.
  uint32_t exemplarWidth;
  uint32_t exemplarHeight;
  uint32_t exemplarChannels;
  uint32_t exemplarInputSize;  ///< Likewise.
  uint32_t scoreMapWidth;      ///< smScoreMapSize.
  uint32_t scoreMapHeight;     ///< smScoreMapSize.
  uint32_t numScales;
  uint32_t scoreMapSize;  ///< S·maxTrackCount·round64(2S)·numScales.
  uint32_t scoreMapType;
  uint32_t kernelWidth;
  uint32_t kernelRowsA;
  uint32_t kernelRowsB;
  uint32_t kernelSize;  ///< round64(2·width)·maxTrackCount·rows a·rows b.
  uint32_t kernelType;
  float newObjectOverlap;
  float oldOverlap;
  float oldCrossClassOverlap;
  char searchInputName[kAcNameSize];
  char kernelInputName[kAcNameSize];
  char exemplarProcedureNames[kAcTrkProcedureNames][kAcNameSize];
  char crossCorrelationProcedureNames[kAcTrkProcedureNames][kAcNameSize];
};
static_assert(sizeof(AcTrkParams) == 860 && offsetof(AcTrkParams, scoreMapSize) == 52 &&
              offsetof(AcTrkParams, kernelSize) == 72 &&
              offsetof(AcTrkParams, newObjectOverlap) == 80 &&
              offsetof(AcTrkParams, searchInputName) == 92 &&
              offsetof(AcTrkParams, exemplarProcedureNames) == 156 &&
              offsetof(AcTrkParams, crossCorrelationProcedureNames) == 508);

/// The tracker's four regions of the shared block, packed.
struct [[gnu::packed]] AcTrkNetBufferPointers {
  AcBufferRegion searchCrops;
  AcBufferRegion exemplarCrops;
  AcBufferRegion kernels;
  AcBufferRegion scoreMaps;
};
static_assert(sizeof(AcTrkNetBufferPointers) == 48 &&
              offsetof(AcTrkNetBufferPointers, kernels) == 24);

/// Per network slot views of the four regions; slot k starts k whole buffers after the base.
struct AcTrkNetBuffers {
  BmBuffer searchCrops[kAcTrkMaxObjects];
  BmBuffer exemplarCrops[kAcTrkMaxObjects];
  BmBuffer kernels[kAcTrkMaxObjects];
  BmBuffer scoreMaps[kAcTrkMaxObjects];
};
static_assert(sizeof(AcTrkNetBuffers) == 960);

/// The crops the filter cuts for the tracker networks.
struct AcTrkNetInputCropControls {
  AcCropResizeCfg searchCrops[kAcTrkMaxObjects];
  uint32_t numSearchSlots;
  AcCropResizeCfg exemplarCrops[kAcTrkMaxObjects];
  uint32_t numExemplarSlots;
};
static_assert(sizeof(AcTrkNetInputCropControls) == 808 &&
              offsetof(AcTrkNetInputCropControls, numSearchSlots) == 400 &&
              offsetof(AcTrkNetInputCropControls, exemplarCrops) == 404 &&
              offsetof(AcTrkNetInputCropControls, numExemplarSlots) == 804);

struct AcTrkDetScheduleInfo {
  uint8_t runDetection;
};

inline constexpr uint32_t kAcTrkExtStateMaxRegions = 8;

/// The memory that holds the tracker's state across frames, packed.
struct [[gnu::packed]] AcTrkExtStateRegions {
  uint32_t count;
  AcBufferRegion regions[kAcTrkExtStateMaxRegions];
};
static_assert(sizeof(AcTrkExtStateRegions) == 100);

/// The creation argument's first byte is the every-frame flag.
AcStatus AcTrkCreate(AcTrkHandle** handle, const void* creationArgument, AcTrkNodeState* state);
AcStatus AcTrkDestroy(AcTrkHandle* handle);
AcStatus AcTrkStart(AcTrkHandle* handle, AcTrkNodeState* state);
AcStatus AcTrkStop(AcTrkHandle* handle, AcTrkNodeState* state);
AcStatus AcTrkGetParams(AcTrkHandle* handle, AcTrkNodeState* state, AcTrkParams* params);
AcStatus AcTrkGetDetScheduleInfo(AcTrkHandle* handle, AcTrkNodeState* state,
                                 AcTrkDetScheduleInfo* info);
AcStatus AcTrkDetUseLowThresholds(AcTrkHandle* handle, bool useLow);
AcStatus AcTrkGetExtState(AcTrkHandle* handle, AcTrkNodeState* state,
                          const AcTrkNetBufferPointers* pointers, AcTrkExtStateRegions* regions);
AcStatus AcTrkPreProcess(AcTrkHandle* handle, const AcTrkControl* control,
                         const AcResult* detections, AcTrkNodeState* state,
                         const AcTrkNetBufferPointers* pointers, AcTrkNetInputCropControls* crops,
                         AcTrkNetBuffers* buffers);
AcStatus AcTrkPostProcess(AcTrkHandle* handle, const AcTrkControl* control,
                          const AcTrkNetBufferPointers* pointers, AcTrkNodeState* state,
                          AcResult* result);

// ---------------------------------------------------------------------------------------------
// Attribute handle.

struct AcAttrHandle;

inline constexpr uint32_t kAcAttrOutputs = 7;          ///< Smile, blinks, pitch, yaw, roll, eye.
inline constexpr uint32_t kAcAttrProcedureNames = 11;  ///< One per batch size 0 to 10.
/// `AcAttrNetBufferPointers::layout`: face-major outputs; any other value is output-major.
inline constexpr uint32_t kAcAttrLayoutFaceMajor = 1;

struct AcAttrNodeState {
  uint32_t version;  ///< 1.
  uint8_t cropValid[kAcMaxFaces];
};
static_assert(sizeof(AcAttrNodeState) == 16 && offsetof(AcAttrNodeState, cropValid) == 4);

/// What the attribute configuration makes of its buffers (round64 rounds up to 64).
struct AcAttrParams {
  uint32_t smileThreshold;  ///< Percent.
  uint32_t blinkThreshold;  ///< Percent.
  uint32_t inputWidth;
  uint32_t inputHeight;
  uint32_t inputChannels;
  uint32_t inputBatchSize;  ///< round64(channels·width)·height·10.
  uint32_t outputWidths[kAcAttrOutputs];
  uint32_t outputHeights[kAcAttrOutputs];
  uint32_t outputChannels[kAcAttrOutputs];
  uint32_t outputTypes[kAcAttrOutputs];
  uint32_t outputBatchSize;  ///< 10·Σ channels·height·round64(element size·width).
  float outputScales[kAcAttrOutputs];
  char outputNames[kAcAttrOutputs][kAcNameSize];
  char procedureNames[kAcAttrProcedureNames][kAcNameSize];
};
static_assert(sizeof(AcAttrParams) == 744 && offsetof(AcAttrParams, outputWidths) == 24 &&
              offsetof(AcAttrParams, outputBatchSize) == 136 &&
              offsetof(AcAttrParams, outputScales) == 140 &&
              offsetof(AcAttrParams, outputNames) == 168 &&
              offsetof(AcAttrParams, procedureNames) == 392);

/// Where the attribute network's batches lie, held by the container.
struct [[gnu::packed]] AcAttrNetBufferPointers {
  uint32_t layout;  ///< `kAcAttrLayoutFaceMajor`, or output-major.
  AcBufferRegion input;
  AcBufferRegion output;
  uint32_t outputOffsets[kAcAttrOutputs];
};
static_assert(sizeof(AcAttrNetBufferPointers) == 56 &&
              offsetof(AcAttrNetBufferPointers, output) == 16 &&
              offsetof(AcAttrNetBufferPointers, outputOffsets) == 28);

/// Views of the batches: one input crop and seven outputs per face slot.
struct AcAttrNetBuffers {
  BmBuffer inputs[kAcMaxFaces];
  BmBuffer outputs[kAcMaxFaces][kAcAttrOutputs];
};
static_assert(sizeof(AcAttrNetBuffers) == 1920 && offsetof(AcAttrNetBuffers, outputs) == 240);

/// The face crops the filter cuts for the attribute network.
struct AcAttrNetInputCropControls {
  uint32_t numCrops;
  AcCropResizeCfg crops[kAcMaxFaces];
  AcRect faceBoxes[kAcMaxFaces];  ///< The enlarged face boxes.
};
static_assert(sizeof(AcAttrNetInputCropControls) == 564 &&
              offsetof(AcAttrNetInputCropControls, faceBoxes) == 404);

/// The creation argument is not read; `state` gets version 1.
AcStatus AcAttrCreate(AcAttrHandle** handle, const void* creationArgument, AcAttrNodeState* state);
AcStatus AcAttrDestroy(AcAttrHandle* handle);
AcStatus AcAttrGetParams(AcAttrHandle* handle, AcAttrNodeState* state, AcAttrParams* params);
AcStatus AcAttrPreProcess(AcAttrHandle* handle, const AcAttrControl* control,
                          const AcResult* result, AcAttrNodeState* state,
                          const AcAttrNetBufferPointers* pointers,
                          AcAttrNetInputCropControls* crops, AcAttrNetBuffers* buffers);
AcStatus AcAttrPostProcess(AcAttrHandle* handle, const AcAttrControl* control,
                           const AcAttrNetBufferPointers* pointers, AcAttrNodeState* state,
                           AcResult* result);

// ---------------------------------------------------------------------------------------------
// Schedules.

struct AcSalScheduleInfo {
  uint8_t runSaliency;
};
