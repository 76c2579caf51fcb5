#include "gpufw/variant.h"

const gpufw::Variant gpufw::kVariant{
    .name = "gpufw_a2", .guarded = false, .constant_set = 2, .group4_always = true};
