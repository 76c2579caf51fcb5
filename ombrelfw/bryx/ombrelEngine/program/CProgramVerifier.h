// The checks that decide whether a program, or a call of one of its procedures, may be accepted.
// They read the sections in place, change nothing, and never read outside a section: every count,
// offset and length in a program is the host's, and is held against the section it lies in.
//
// The shared-region check and the set-up bounds run on every program the host loads, before
// anything of it is written; the full check and the per-call check run with the program manager's
// verify switch on.
#pragma once

#include <cstdint>
#include <span>

#include "ombrelfw/bryx/ombrelEngine/program/ProgramSections.h"
#include "ombrelfw/wire/procedure_call.h"
#include "ombrelfw/wire/program.h"
#include "vrn/link/host_memory.h"

namespace ombrel {

class CProgramVerifier {
 public:
  using Load = wire::sCBryxCmdProgramLoad;
  using Descriptor = wire::sCBryxBufferDescriptor;
  using Bytes = std::span<const std::byte>;

  /// The seven sections that the firmware reads lie wholly within `window`; an empty descriptor
  /// (address 0, size 0) passes. The verifiers log nothing: their callers say what was refused.
  static bool verifyProgramSection(const Load& load, const vrn::AddressRange& window);

  /// Everything that set-up reads and writes lies within its section: the operation, procedure and
  /// TD-property tables, every TD that set-up patches, and the indexes that link them.
  static bool verifySetupBounds(const Load& load, const ProgramSections& sections);

  /// The full structural check.
  static bool verifyProgram(const Load& load, const ProgramSections& sections);

  static bool verifyGenericSection(Bytes section);
  static bool verifyOperationSection(Bytes section);
  static bool verifyProcedureSection(Bytes section);
  static bool verifyKernelPropSection(Bytes section);
  /// The TD-property table against the TD section that it describes.
  static bool verifyTdSection(Bytes tdProp, Bytes td);

  /// Each engine operation's TDs are numbered 0, 1, 2 ... and linked in property order.
  static bool verifyTDs(Bytes tdProp, Bytes td, Bytes operation);
  /// Each BAR of each engine operation names exactly one of the kernel, the TD section and one
  /// generic buffer.
  static bool verifyBAR(const Load& load, const ProgramSections& sections);
  static bool checkBarEachOmbrelOp(const wire::sCBryxCmdProgramOperationOMBRELProperty& op,
                                   Bytes generic, const Descriptor& td, const Descriptor* kernel);

  /// A call's buffers each stand for one generic buffer of the program, and are large enough.
  static bool verifyProcedure(const Load& load, Bytes generic,
                              const wire::sCBryxCmdProcedureCall& call);
};

}  // namespace ombrel
