// The sections of a program as the processor reaches them, each the bytes that its descriptor
// names. A section whose descriptor names nothing, or that could not be reached, is empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include "base/function_ref.h"
#include "ombrelfw/wire/program.h"
#include "ombrelfw/wire/task_descriptor.h"

namespace ombrel {

struct ProgramSections {
  std::span<std::byte> generic;
  std::span<std::byte> kernel;
  std::span<std::byte> td;
  std::span<std::byte> operation;
  std::span<std::byte> procedure;
  std::span<std::byte> kernelProp;
  std::span<std::byte> tdProp;
};

/// The bytes of a descriptor's buffer, or none when they cannot be reached.
using SectionResolver =
    base::FunctionRef<std::optional<std::span<std::byte>>(const wire::sCBryxBufferDescriptor&)>;

/// Resolves the sections that the verifiers and set-up read. A descriptor with no address or no
/// size gives an empty section.
ProgramSections ResolveSections(const wire::sCBryxCmdProgramLoad& load, SectionResolver resolve);

/// A copy of the record at `offset` of a section, if it lies wholly within it.
template <typename Record>
std::optional<Record> SectionRecord(std::span<const std::byte> section, uint64_t offset) {
  return base::Load<Record>(section, offset);
}

/// A section's count of entries, if it has one; `Header` is the section's list header.
template <typename Header>
std::optional<uint32_t> SectionCount(std::span<const std::byte> section) {
  const auto header = SectionRecord<Header>(section, 0);
  if (!header) return std::nullopt;
  return header->tot.get();
}

/// A copy of the header of the TD at `offset`: its first 28 bytes must lie within `td`, and the
/// eighth word is copied where it does too.
inline std::optional<wire::ombrel_TD_HEADER_t> TdHeaderAt(std::span<const std::byte> td,
                                                          uint64_t offset) {
  if (!base::Fits(offset, wire::kShortTdHeader, td.size())) return std::nullopt;
  wire::ombrel_TD_HEADER_t header{};
  std::memcpy(&header, td.data() + offset, std::min<uint64_t>(sizeof(header), td.size() - offset));
  return header;
}

}  // namespace ombrel
