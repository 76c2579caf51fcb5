// The host's records of visual-inertial odometry work: the commands that set a channel up and the
// output buffer that each frame fills. The two lists that CISP_CMD_CH_VIO_SET_CONFIG uploads are
// vision lists (vision_lists.h): the operation list of resize and key-point configurations and
// the action list of runs, each a count and entry offsets from the list's start.
//
// Output buffer: this header, then the sections it describes, each right after the previous
// present one: parameters {64, 512}, the blob that the operations write, the reserve the host
// keeps for itself, and a copy of the start of the selected input plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// What CISP_CMD_CH_VIO_SET_CONFIG carries.
enum eCIspVioConfigType : uint32_t {
  kCIspVioConfigActionList = 0,
  kCIspVioConfigOperationList = 1,
};

/// CISP_CMD_CH_VIO_SET_CONFIG: the list travels inside the record.
struct sCIspCmdChVioSetConfig {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> type;  ///< eCIspVioConfigType.
  Le<uint32_t> size;  ///< Bytes of the list.
  std::byte data[1];  ///< The list, `size` bytes up to the end of the record.
};
static_assert(offsetof(sCIspCmdChVioSetConfig, type) == 12 &&
              offsetof(sCIspCmdChVioSetConfig, data) == 20);

/// CISP_CMD_CH_VIO_SET_BLOB_SIZE.
struct sCIspCmdChVioSetBlobSize {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> size;  ///< Bytes.
};
static_assert(sizeof(sCIspCmdChVioSetBlobSize) == 16);

/// CISP_CMD_CH_VIO_SET_META_RESERVE.
struct sCIspCmdChVioSetMetaReserve {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> reserve;  ///< Bytes; the firmware adds 2,048.
  Le<uint32_t> dump;     ///< Bytes of the input plane to copy out.
};
static_assert(sizeof(sCIspCmdChVioSetMetaReserve) == 20);

/// CISP_CMD_CH_VIO_GET_OUTPUT_SIZE: the answer replaces `size`.
struct sCIspCmdChVioGetOutputSize {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> size;
};
static_assert(sizeof(sCIspCmdChVioGetOutputSize) == 16);

/// CISP_CMD_CH_VIO_SET_RUN_TIME_PARAM. All ones in a field leaves it as it was.
struct sCIspCmdChVioRunTimeParam {
  static constexpr uint32_t kUnchanged = 0xFFFF'FFFF;
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> frameRate;
  Le<uint32_t> thresh;  ///< Replaces every key-point threshold; all ones: the lists' own.
};
static_assert(sizeof(sCIspCmdChVioRunTimeParam) == 20 &&
              offsetof(sCIspCmdChVioRunTimeParam, frameRate) == 12 &&
              offsetof(sCIspCmdChVioRunTimeParam, thresh) == 16);

/// CISP_CMD_CH_VIO_SET_ENABLE.
struct sCIspCmdChVioSetEnable {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> enable;  ///< Non-zero enables.
};
static_assert(sizeof(sCIspCmdChVioSetEnable) == 16);

/// Where one section of the output lies: bytes from the buffer's start; {0, 0} when absent.
struct sCIspVioSection {
  Le<uint32_t> offset;
  Le<uint32_t> size;
};
static_assert(sizeof(sCIspVioSection) == 8);

enum eCIspVioSection : uint32_t {
  kCIspVioSectionParameters = 0,
  kCIspVioSectionBlob = 1,
  kCIspVioSectionReserve = 2,
  kCIspVioSectionDump = 3,
  kCIspVioSectionCount = 4,
};

/// The start of every output buffer.
struct sCIspVioOutputHeader {
  static constexpr uint32_t kVersion = 1;
  Le<uint32_t> version;
  Le<uint32_t> frameNumber;
  Le<uint32_t> sectionCount;  ///< kCIspVioSectionCount.
  Le<uint32_t> totalSize;     ///< As CISP_CMD_CH_VIO_GET_OUTPUT_SIZE last answered.
  std::byte reserved16[16];
  sCIspVioSection sections[kCIspVioSectionCount];
};
static_assert(sizeof(sCIspVioOutputHeader) == 64 &&
              offsetof(sCIspVioOutputHeader, totalSize) == 12 &&
              offsetof(sCIspVioOutputHeader, sections) == 32);

/// The start of the parameters section; the firmware writes nothing else of it.
struct sCIspVioParameters {
  static constexpr uint32_t kOffset = sizeof(sCIspVioOutputHeader);
  static constexpr uint32_t kSectionSize = 512;
  Le<uint32_t> frameRate;
  Le<uint32_t> thresh;
};
static_assert(sizeof(sCIspVioParameters) == 8);

/// Where the blob starts: after the header and the parameters section.
inline constexpr uint32_t kCIspVioBlobOffset =
    sCIspVioParameters::kOffset + sCIspVioParameters::kSectionSize;
static_assert(kCIspVioBlobOffset == 576);

}  // namespace q6isp::wire
