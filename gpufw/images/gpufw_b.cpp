#include "gpufw/variant.h"

const gpufw::Variant gpufw::kVariant{
    .name = "gpufw_b", .guarded = true, .constant_set = 1, .group4_always = false};
