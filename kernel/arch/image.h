// The running image: where its segments lie, what identifies it, what the loader handed to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "kernel/wire/image_header.h"

extern "C" const char _mrl_version_string[];
extern const char* const MRL_client_version_string;

/// The identification header, valid from the bootstrap on. Its UUID is there in every image.
extern const mrl_image_header* mrl_boot_record;

/// Physical address of the image minus its virtual one.
extern uint64_t __bsp_physical_base;

namespace kernel {

inline constexpr uint32_t kVersionMajor = 1, kVersionMinor = 0, kVersionPatch = 0;

struct Segment {
  hal::Address start;
  size_t size;
};

Segment TextSegment();
/// Up to the end of the zero-fill range, which is the end of the image.
Segment DataSegment();

/// What followed the boot-argument header; of size 0 when there was none.
Segment BootArguments();

}  // namespace kernel
