#include "ombrelfw/bryx/ombrelEngine/program/ProgramSections.h"

namespace ombrel {

ProgramSections ResolveSections(const wire::sCBryxCmdProgramLoad& load, SectionResolver resolve) {
  const auto bytes = [&](const wire::sCBryxBufferDescriptor& descriptor) -> std::span<std::byte> {
    if (descriptor.buffer == 0 || descriptor.size == 0) return {};
    return resolve(descriptor).value_or(std::span<std::byte>{});
  };
  return {.generic = bytes(load.genericSection),
          .kernel = bytes(load.kernelSection),
          .td = bytes(load.tdSection),
          .operation = bytes(load.operationSection),
          .procedure = bytes(load.procedureSection),
          .kernelProp = bytes(load.kernelPropSection),
          .tdProp = bytes(load.tdPropSection)};
}

}  // namespace ombrel
