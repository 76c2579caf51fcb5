// What a callgrind profile that another program wrote says of an image's module.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rig/bench/instructions.h"

namespace rig {

/// The module of `image` in `profile`: its own instructions, and its calls to the functions whose
/// names contain `callee`.
ImageCost CostInProfile(const std::string& profile, std::string_view image,
                        std::string_view callee);

/// The words that run a program under callgrind, before the program's own: the profile goes to
/// `profile`, and counts what the program runs once it turns instrumentation on; given `functions`
/// (callgrind's patterns), only while inside one of them.
std::vector<std::string> CallgrindCommand(const std::string& profile,
                                          std::span<const std::string> functions);

}  // namespace rig
