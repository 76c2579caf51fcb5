// The host's face-detection commands (group 0x0D) on "IO".
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_FACE_DETECTION_CONFIG_GET's reply.
struct sCIspCmdChFaceDetectionConfigGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> state;
  Le<uint32_t> maxFaceCount;
  Le<uint32_t> faceCount;
  /// The graph's face-detection buffer, rounded up to a cache line.
  Le<uint32_t> bufferSize;
};
static_assert(sizeof(sCIspCmdChFaceDetectionConfigGet) == 28);

/// CISP_CMD_CH_FACE_DETECTION_CONFIG_SET: the face count (written back as clamped) and five
/// switches.
struct sCIspCmdChFaceDetectionConfigSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> faceCount;
  uint8_t detectors[3];  ///< Any set: property 0x1B14 = 1.
  uint8_t byte19;        ///< 0: property 0x1B19 = 1.
  uint8_t byte20;        ///< 0: property 0x1B18 = 1.
};
static_assert(sizeof(sCIspCmdChFaceDetectionConfigSet) == 21 &&
              offsetof(sCIspCmdChFaceDetectionConfigSet, byte20) == 20);

/// CISP_CMD_CH_FACE_DETECTION_ENABLE: bit 0 the neural detector, bit 1 the resize-fed one.
struct sCIspCmdChFaceDetectionEnable {
  sCIspControllerCmdHdrCh head;
  uint8_t mask;
};
static_assert(sizeof(sCIspCmdChFaceDetectionEnable) == 13);

/// CISP_CMD_CH_FACE_DETECTION_INPUT_SET.
struct sCIspCmdChFaceDetectionInputSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> width;
  Le<uint32_t> height;
};
static_assert(sizeof(sCIspCmdChFaceDetectionInputSet) == 20);

/// CISP_CMD_CH_FACE_DETECTION_IMAGE_ORIENTATION_SET.
struct sCIspCmdChFaceDetectionOrientation {
  sCIspControllerCmdHdrCh head;
  Le<int32_t> orientation;
};
static_assert(sizeof(sCIspCmdChFaceDetectionOrientation) == 16);

/// CISP_CMD_CH_FACE_DETECTION_WINDOW_PARAM_SET and _GET: thousandths of the output-0 crop.
struct sCIspCmdChFaceDetectionWindow {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> x;
  Le<uint16_t> y;
  Le<uint16_t> width;
  Le<uint16_t> height;
};
static_assert(sizeof(sCIspCmdChFaceDetectionWindow) == 20);

/// CISP_CMD_CH_FACE_DETECTION_OFFLINE: an image in host memory and where its result goes.
struct sCIspCmdChFaceDetectionOffline {
  struct Plane {
    Le<uint32_t> address;
    Le<uint32_t> size;
    Le<uint32_t> stride;
  };
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> request;
  /// 1 one plane, 0 two planes.
  Le<uint32_t> imageKind;
  std::byte pad20[4];
  Plane plane0;
  Le<uint64_t> imageTag;
  Plane plane1;
  std::byte pad56[8];
  Le<uint32_t> outputAddress;
  Le<uint32_t> outputSize;
  Le<uint64_t> outputTag;
};
static_assert(sizeof(sCIspCmdChFaceDetectionOffline) == 80 &&
              offsetof(sCIspCmdChFaceDetectionOffline, plane0) == 24 &&
              offsetof(sCIspCmdChFaceDetectionOffline, imageTag) == 36 &&
              offsetof(sCIspCmdChFaceDetectionOffline, plane1) == 44 &&
              offsetof(sCIspCmdChFaceDetectionOffline, outputAddress) == 64 &&
              offsetof(sCIspCmdChFaceDetectionOffline, outputTag) == 72);

}  // namespace q6isp::wire
