// The description versions the camera's networks were built against. A built-in program whose
// description carries another version is not loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kOmbrelModelContracts {

/// Programs 9 to 13 in order: detection, tracker exemplar, tracker cross-correlation, face
/// attributes, saliency.
inline constexpr uint32_t kFirstProgram = 9;
inline constexpr size_t kCount = 5;
extern const uint32_t versions[kCount];

/// The version expected of a built-in program, none for a program without a contract.
std::optional<uint32_t> ExpectedVersion(uint32_t program);

}  // namespace kOmbrelModelContracts
