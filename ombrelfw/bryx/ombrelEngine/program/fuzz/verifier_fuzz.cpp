// The input is laid over program P, its load record included, so that even short ones get past the
// first checks. Every verifier runs on the result; the sanitizers catch a read outside a section.
#include <cstring>
#include <vector>

#include "ombrelfw/bryx/ombrelEngine/program/CProgramVerifier.h"
#include "rig/hosts/ombrel/program_image.h"

namespace {

constexpr uint32_t kBase = 0x1000'0000;

/// Each section in a buffer of its own, so that the sanitizer sees its end.
struct Arena {
  std::vector<std::vector<std::byte>> sections;

  ombrel::ProgramSections Resolve(const ombrel::wire::sCBryxCmdProgramLoad& load,
                                  rig::ombrel::PlacedProgram& program) {
    return ombrel::ResolveSections(
        load,
        [&](const ombrel::wire::sCBryxBufferDescriptor& descriptor)
            -> std::optional<std::span<std::byte>> {
          const auto bytes = base::Slice(std::span(program.bytes),
                                         uint64_t{descriptor.buffer} - kBase, descriptor.size);
          if (!bytes) return std::nullopt;
          return std::span<std::byte>(sections.emplace_back(bytes->begin(), bytes->end()));
        });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const rig::ombrel::PlacedProgram kValid =
      rig::ombrel::Place(rig::ombrel::ProgramP(), kBase);
  rig::ombrel::PlacedProgram program = kValid;
  std::span record = base::WritableBytesOf(program.load);
  // Three bytes a change: a 16-bit place in the record and the sections, and its new value.
  for (size_t i = 0; i + 3 <= size; i += 3) {
    const size_t at = (data[i] | data[i + 1] << 8) % (record.size() + program.bytes.size());
    std::byte& target = at < record.size() ? record[at] : program.bytes[at - record.size()];
    target = std::byte{data[i + 2]};
  }
  Arena arena;
  arena.sections.reserve(7);
  const ombrel::ProgramSections sections = arena.Resolve(program.load, program);
  using ombrel::CProgramVerifier;
  (void)CProgramVerifier::verifyProgramSection(program.load, {hal::Address(kBase), 1u << 20});
  (void)CProgramVerifier::verifySetupBounds(program.load, sections);
  (void)CProgramVerifier::verifyProgram(program.load, sections);
  (void)CProgramVerifier::verifyBAR(program.load, sections);
  (void)CProgramVerifier::verifyTDs(sections.tdProp, sections.td, sections.operation);
  ombrel::wire::sCBryxCmdProcedureCall call = rig::ombrel::CallOfP(0, 0, kBase, kBase + 4096, 2, 1);
  if (size > 0) call.nbfOfbuffers = data[0] % 70;
  (void)CProgramVerifier::verifyProcedure(program.load, sections.generic, call);
  return 0;
}
