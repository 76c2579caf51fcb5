// What a callgrind profile that another program wrote says of an image's module.
#pragma once

#include <string>
#include <string_view>

#include "rig/bench/instructions.h"

namespace rig {

/// The module of `image` in `profile`: its own instructions, and its calls to the functions whose
/// names contain `callee`.
ImageCost CostInProfile(const std::string& profile, std::string_view image,
                        std::string_view callee);

}  // namespace rig
