// Text in a field of shared memory, which may lack its terminator.
#pragma once

#include <algorithm>
#include <span>
#include <string>

namespace rig {

inline std::string TextOf(std::span<const char> field) {
  return {field.begin(), std::ranges::find(field, '\0')};
}

inline std::string TextOf(std::span<const std::byte> field) {
  return TextOf(std::span(reinterpret_cast<const char*>(field.data()), field.size()));
}

}  // namespace rig
