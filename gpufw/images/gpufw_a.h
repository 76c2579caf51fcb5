#pragma once

#include "gpufw/images/kernel_config.h"

inline constexpr kernel::ImageConfig kKernelConfig = gpufw::image::Config("gpufw_a", false);
