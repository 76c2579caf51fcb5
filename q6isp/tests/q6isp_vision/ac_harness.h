// What the AI camera's maker and steps share in the vision test image.
#pragma once

#include <array>
#include <cstddef>

#include "q6isp/tests/q6isp_vision/q6isp_vision.h"

class CAICamProcDervo2;
class CPipe;

namespace ac_test {

inline constexpr char kFilterName[] = "FlowAICam";

inline CAICamProcDervo2* filter = nullptr;
/// The harness posts frames on `inputs` and takes the records from `outputs`.
inline std::array<CPipe*, vision_test::kChannels> inputs{};
inline std::array<CPipe*, vision_test::kChannels> outputs{};

}  // namespace ac_test
