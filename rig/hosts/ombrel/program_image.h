// Programs for the neural engine as a host builds them: program P of the scenarios, laid out in
// memory with its load record. P is one operation of four 64-byte TDs at a stride of 512 bytes,
// with a kernel, a 4 KiB input and a 4 KiB output; its BARs name the TDs, the kernel, the input and
// the output. Its weights are synthetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ombrelfw/wire/procedure_call.h"
#include "ombrelfw/wire/program.h"
#include "ombrelfw/wire/task_descriptor.h"

namespace rig::ombrel {

using namespace ::ombrel::wire;

/// Buffer indexes of P's sections and buffers.
namespace p {
inline constexpr uint32_t kTd = 0, kKernel = 1, kInput = 2, kOutput = 3;
inline constexpr uint32_t kGeneric = 1002, kOperation = 1003, kProcedure = 1004, kTdProp = 1005,
                          kKernelProp = 1006;
inline constexpr uint32_t kTds = 4, kTdStride = 512, kTdLength = 64;
inline constexpr uint32_t kIoSize = 4096, kKernelSize = 4096;
/// Debug events of one call: three for each of the operation's first and last TD.
inline constexpr uint32_t kDebugEvents = 6;
}  // namespace p

/// A program's sections, each as the host writes it.
struct ProgramImage {
  std::vector<std::byte> generic, kernel, td, operation, procedure, kernelProp, tdProp;
};

ProgramImage ProgramP();

/// A program laid out in one block from `base`, each section on a 64-byte line.
struct PlacedProgram {
  uint32_t base = 0;
  std::vector<std::byte> bytes;
  sCBryxCmdProgramLoad load{};

  /// The bytes of a section as placed.
  std::span<std::byte> Section(const sCBryxBufferDescriptor& descriptor);
};

PlacedProgram Place(const ProgramImage& image, uint32_t base);

/// A call of P's one procedure on `input` and `output`.
sCBryxCmdProcedureCall CallOfP(uint32_t program, uint32_t process, uint32_t input, uint32_t output,
                               uint32_t priority, uint64_t uuid);

}  // namespace rig::ombrel
