#include "gpufw/variant.h"

const gpufw::Variant gpufw::kVariant{
    .name = "gpufw_b2", .guarded = true, .constant_set = 2, .group4_always = true};
