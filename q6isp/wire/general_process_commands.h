// The host's general-process commands on "IO": a processing session's start and stop, a request
// that runs one host image through the pipeline outside the stream, and the generic request whose
// buffers are lists of operations and actions. Every buffer lies in host memory; the firmware
// links it into a buffer object once the range has passed the host-window check.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_GENERAL_PROCESS_START: `sessionId` is the reply.
struct sCIspCmdChGeneralProcessStart {
  static constexpr uint16_t kMaxSessionType = 2;
  sCIspControllerCmdHdrCh header;
  Le<uint16_t> sessionType;  ///< 1: strip processing, throttled against the engine's count.
  Le<uint16_t> sessionId;
};
static_assert(sizeof(sCIspCmdChGeneralProcessStart) == 16 &&
              offsetof(sCIspCmdChGeneralProcessStart, sessionId) == 14);

/// CISP_CMD_CH_GENERAL_PROCESS_STOP.
struct sCIspCmdChGeneralProcessStop {
  sCIspControllerCmdHdrCh header;
  Le<uint16_t> sessionId;
};
static_assert(sizeof(sCIspCmdChGeneralProcessStop) == 14);

/// One host buffer of a request: two planes and the host's handle for it. The third word of a
/// plane is passed to the link as its stride.
struct sCIspGeneralProcessBufferDescr {
  Le<uint32_t> plane0Address;
  Le<uint32_t> plane0Size;
  Le<uint32_t> plane0Word;
  Le<uint64_t> handle;
  Le<uint32_t> plane1Address;
  Le<uint32_t> plane1Size;
  Le<uint32_t> plane1Word;
};
static_assert(sizeof(sCIspGeneralProcessBufferDescr) == 32 &&
              offsetof(sCIspGeneralProcessBufferDescr, handle) == 12 &&
              offsetof(sCIspGeneralProcessBufferDescr, plane1Address) == 20);

/// One output of a request. The words up to `buffer` go to the I/O descriptor as they stand.
struct sCIspGeneralProcessOutputDescr {
  Le<uint32_t> words[6];  ///< The low half of words[5] is the output format.
  Le<uint16_t> half24;
  Le<uint16_t> half26;
  Le<uint32_t> word28;
  sCIspGeneralProcessBufferDescr buffer;
  std::byte reserved[8];

  uint16_t Format() const { return static_cast<uint16_t>(words[5] & 0xFFFF); }
};
static_assert(sizeof(sCIspGeneralProcessOutputDescr) == 72 &&
              offsetof(sCIspGeneralProcessOutputDescr, half24) == 24 &&
              offsetof(sCIspGeneralProcessOutputDescr, buffer) == 32);

/// CISP_CMD_CH_GENERAL_PROCESS: one request of a session. `errorFlags` is the reply.
struct sCIspCmdChGeneralProcess {
  static constexpr uint16_t kMaxOutputs = 5;
  /// Bits of `errorFlags`.
  static constexpr uint16_t kFlagResource = 1;  ///< A buffer, descriptor or pipe slot was missing.
  static constexpr uint16_t kFlagInvalid = 2;   ///< An argument is out of range.

  sCIspControllerCmdHdrCh header;
  Le<uint16_t> sessionId;
  std::byte reserved14[2];
  Le<uint32_t> requestWords[5];
  Le<uint16_t> inputFormat;  ///< 0-8.
  Le<uint16_t> half38;
  Le<uint32_t> word40;
  std::byte reserved44[4];
  sCIspGeneralProcessBufferDescr input;
  std::byte reserved80[8];
  Le<uint32_t> paramAddress;
  Le<uint32_t> paramSize;
  Le<uint64_t> paramHandle;
  Le<uint32_t> metaAddress;  ///< 0: no metadata buffer.
  Le<uint32_t> metaSize;
  Le<uint64_t> metaHandle;
  Le<uint16_t> outputCount;
  Le<uint16_t> errorFlags;
  sCIspGeneralProcessOutputDescr outputs[kMaxOutputs];
};
static_assert(sizeof(sCIspCmdChGeneralProcess) == 484);
static_assert(offsetof(sCIspCmdChGeneralProcess, requestWords) == 16 &&
              offsetof(sCIspCmdChGeneralProcess, inputFormat) == 36 &&
              offsetof(sCIspCmdChGeneralProcess, word40) == 40 &&
              offsetof(sCIspCmdChGeneralProcess, input) == 48 &&
              offsetof(sCIspCmdChGeneralProcess, paramAddress) == 88 &&
              offsetof(sCIspCmdChGeneralProcess, paramHandle) == 96 &&
              offsetof(sCIspCmdChGeneralProcess, metaAddress) == 104 &&
              offsetof(sCIspCmdChGeneralProcess, metaHandle) == 112 &&
              offsetof(sCIspCmdChGeneralProcess, outputCount) == 120 &&
              offsetof(sCIspCmdChGeneralProcess, errorFlags) == 122 &&
              offsetof(sCIspCmdChGeneralProcess, outputs) == 124);

/// The list of operation configurations inside a request's parameter buffer, at the offset that
/// the buffer's word at `kOffsetWord` gives (0: none). The firmware writes `inputFormat` and
/// `outputFormat` for the engine.
struct sCIspGeneralProcessParamList {
  static constexpr size_t kOffsetWord = 16;
  static constexpr uint8_t kMaxEntries = 32;
  static constexpr uint16_t kMaxOperation = 48;

  struct Entry {
    Le<uint16_t> operation;
    Le<uint16_t> size;  ///< 16, 32, 64 or 128.
    std::byte rest[16];
  };

  uint8_t count;
  uint8_t reserved1;
  uint8_t inputFormat;   ///< Low byte of the request's input format.
  uint8_t outputFormat;  ///< Low byte of the first output's format word.
  std::byte reserved4[16];
  Entry entries[1];  ///< `count` of them.
};
static_assert(sizeof(sCIspGeneralProcessParamList::Entry) == 20 &&
              offsetof(sCIspGeneralProcessParamList, entries) == 20);

/// A 64-bit host address as two 32-bit halves.
struct sCIspHostAddress64 {
  Le<uint32_t> low;
  Le<uint32_t> high;

  uint64_t value() const { return (uint64_t{high} << 32) | low; }
};
static_assert(sizeof(sCIspHostAddress64) == 8);

/// One list of a generic request.
struct sCIspGeneralProcessList {
  Le<uint32_t> size;  ///< Bytes; for the metadata 0 means none.
  Le<uint32_t> stride;
  sCIspHostAddress64 address;
};
static_assert(sizeof(sCIspGeneralProcessList) == 16);

/// One output of a generic request.
struct sCIspGeneralProcessGenericOutput {
  struct Plane {
    Le<uint32_t> size;
    Le<uint32_t> stride;
    Le<uint32_t> word;
  };
  Le<uint16_t> type;  ///< 1, 3, 16, 25: one plane; 0, 18: two planes.
  std::byte reserved2[10];
  Plane plane0;
  sCIspHostAddress64 address;
  Plane plane1;
  std::byte reserved44[28];
};
static_assert(sizeof(sCIspGeneralProcessGenericOutput) == 72 &&
              offsetof(sCIspGeneralProcessGenericOutput, plane0) == 12 &&
              offsetof(sCIspGeneralProcessGenericOutput, address) == 24 &&
              offsetof(sCIspGeneralProcessGenericOutput, plane1) == 32);

/// CISP_CMD_CH_GENERAL_PROCESS_GENERIC_REQUEST. `flags` is the reply.
struct sCIspCmdChGeneralProcessGenericRequest {
  static constexpr uint16_t kMaxOutputs = 16;
  static constexpr uint16_t kFlagFailed = 1;
  static constexpr uint16_t kFlagInvalid = 2;

  sCIspControllerCmdHdrCh header;
  std::byte reserved12[2];
  Le<uint16_t> flags;
  Le<uint16_t> outputCount;
  std::byte reserved18[2];
  sCIspGeneralProcessList operationList;
  sCIspGeneralProcessList actionList;
  sCIspGeneralProcessList outputMetaData;
  std::byte reserved68[20];
  sCIspGeneralProcessGenericOutput outputs[kMaxOutputs];
};
static_assert(sizeof(sCIspCmdChGeneralProcessGenericRequest) == 1240);
static_assert(offsetof(sCIspCmdChGeneralProcessGenericRequest, flags) == 14 &&
              offsetof(sCIspCmdChGeneralProcessGenericRequest, outputCount) == 16 &&
              offsetof(sCIspCmdChGeneralProcessGenericRequest, operationList) == 20 &&
              offsetof(sCIspCmdChGeneralProcessGenericRequest, actionList) == 36 &&
              offsetof(sCIspCmdChGeneralProcessGenericRequest, outputMetaData) == 52 &&
              offsetof(sCIspCmdChGeneralProcessGenericRequest, outputs) == 88);

}  // namespace q6isp::wire
