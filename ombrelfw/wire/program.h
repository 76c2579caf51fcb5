// A neural-network program as the host hands it over: a load record that names up to nine
// sections of shared memory, and the layouts of the sections that the firmware reads. Programs
// come from outside: every count and offset in them is to be checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "ombrelfw/wire/command.h"

namespace ombrel::wire {

inline constexpr uint32_t maxGenericBuffers = 512;
inline constexpr uint32_t maxOperationPerProgram = 128;
inline constexpr uint32_t maxProcPerProgram = 128;
inline constexpr uint32_t maxBarsPerOperation = 8;
inline constexpr uint32_t maxOmbrelIpcProgCallBufNbr = 64;

/// A section of a program, or one buffer of a call.
struct sCBryxBufferDescriptor {
  static constexpr uint32_t kValid = 1;  ///< In `flags`.

  bool valid() const { return (flags & kValid) != 0; }

  Le<uint32_t> flags;
  Le<uint32_t> bufIdx;  ///< By which operations and calls name the buffer.
  Le<uint32_t> type;    ///< Generic buffers 0 to 5; in a call, 1 marks an output.
  Le<uint32_t> buffer;  ///< Device address.
  Le<uint32_t> zero0;
  Le<uint32_t> size;
  Le<uint32_t> copied;  ///< Carried, not interpreted.
  Le<uint32_t> zero1[3];
};
static_assert(sizeof(sCBryxBufferDescriptor) == 40 && offsetof(sCBryxBufferDescriptor, size) == 20);

/// In a call, the `type` of an output buffer.
inline constexpr uint32_t kOutputBuffer = 1;

struct sCBryxCmdProgramLoad {
  CommandHeader header;
  sCBryxBufferDescriptor genericSection;
  sCBryxBufferDescriptor kernelSection;
  sCBryxBufferDescriptor tdSection;
  sCBryxBufferDescriptor operationSection;
  sCBryxBufferDescriptor procedureSection;
  sCBryxBufferDescriptor kernelPropSection;
  sCBryxBufferDescriptor tdPropSection;
  sCBryxBufferDescriptor opDbgSection;
  sCBryxBufferDescriptor procPropSection;
  Le<uint32_t> mode;  ///< In the request; the answer puts the program id here.
  Le<uint32_t> reserved;
};
static_assert(sizeof(sCBryxCmdProgramLoad) == 376 &&
              offsetof(sCBryxCmdProgramLoad, kernelSection) == 48 &&
              offsetof(sCBryxCmdProgramLoad, tdSection) == 88 &&
              offsetof(sCBryxCmdProgramLoad, procPropSection) == 328 &&
              offsetof(sCBryxCmdProgramLoad, mode) == 368);
/// The part of the record that a program object keeps.
inline constexpr size_t kProgramLoadKept = 372;

struct sCBryxCmdProgramGenericSection {
  static constexpr uint32_t kFormat = 1;
  static constexpr uint32_t kMaxSecond = 8;

  Le<uint32_t> format;
  Le<uint32_t> second;  ///< At most 8.
  std::byte unread[508];
  Le<uint32_t> totalBufferNbr;  ///< 1 to 512 descriptors follow.
};
static_assert(sizeof(sCBryxCmdProgramGenericSection) == 520);

/// The sections that are a count and then a table begin with their list header.
struct sCBryxCmdProgramTDSectionListHeader {
  Le<uint32_t> tot;
};
struct sCBryxCmdProgramOperationSectionListHeader {
  Le<uint32_t> tot;  ///< At most `maxOperationPerProgram`.
};
struct sCBryxCmdProgramProcedureSectionListHeader {
  Le<uint32_t> tot;  ///< At most `maxProcPerProgram`.
};
struct sCBryxCmdProgramKernelSectionListHeader {
  Le<uint32_t> tot;
};

struct BarBinding {
  Le<uint32_t> barIndex;  ///< Below 8.
  Le<uint32_t> bufIdx;
};

struct sCBryxCmdProgramOperationOMBRELProperty {
  Le<uint16_t> firstTd;
  Le<uint16_t> unread;
  Le<uint16_t> lastTd;
  Le<uint16_t> limited;  ///< At most 8.
  Le<uint32_t> barCount;
  BarBinding bars[maxBarsPerOperation];
};

struct sCBryxCmdProgramOperationProperty {
  static constexpr uint32_t kEngine = 0;  ///< The only type whose property is read.
  static constexpr uint32_t kMaxType = 3;

  Le<uint32_t> type;
  sCBryxCmdProgramOperationOMBRELProperty ombrel;
};
static_assert(sizeof(sCBryxCmdProgramOperationProperty) == 80);

/// Where procedure item i lies, from the start of the procedure section.
struct sCBryxCmdProgramProcedureProperty {
  Le<uint32_t> offset;
  Le<uint32_t> size;
};

struct ProcedureItem {
  enum Type : uint32_t {
    kEngine = 0,  ///< Bound to one operation.
    kDirect = 2,  ///< Takes up to 32 buffers directly; always operation 0.
  };

  Le<uint32_t> unread;
  Le<uint32_t> type;
  Le<uint32_t> nbrOfEventMask;  ///< 1 for an engine procedure.
  Le<uint32_t> reserved;
  Le<uint32_t> eventMaskOffset;  ///< X: the operation index lies at 12 + X in the item.
};
inline constexpr size_t kOperationIndexBias = 12;
inline constexpr uint32_t maxDirectBuffers = 32;

struct KernelPropEntry {
  Le<uint32_t> unread[2];
  Le<uint32_t> offset;
  Le<uint32_t> size;
};
static_assert(sizeof(KernelPropEntry) == 16);

struct TdPropEntry {
  Le<uint32_t> taskId;
  Le<uint32_t> offset;  ///< Within the TD section.
  Le<uint32_t> len;     ///< Bytes.
  std::byte unread[36];
};
static_assert(sizeof(TdPropEntry) == 48);

/// Offsets of table entries after their section's count.
/// Where a section's table begins: every list header is one word.
inline constexpr size_t kListEntries = sizeof(uint32_t);
static_assert(sizeof(sCBryxCmdProgramTDSectionListHeader) == kListEntries &&
              sizeof(sCBryxCmdProgramOperationSectionListHeader) == kListEntries &&
              sizeof(sCBryxCmdProgramProcedureSectionListHeader) == kListEntries &&
              sizeof(sCBryxCmdProgramKernelSectionListHeader) == kListEntries);

}  // namespace ombrel::wire
