// The host memory that a camera command names for the image to link into a pool of its own under
// the host's tag, and to give back as a lent buffer once it is done with it: a raw frame to
// reprocess with its metadata and output, a replay frame and its metadata in host memory, a
// general-process request's input, parameters, metadata and outputs, the generic request's lists
// and outputs, and the image and output of an offline face detection.
//
// A record names what the command's own rules would link from it (plane counts by format or kind,
// an absent metadata by its zero word), whether or not the image can link it: the host cannot know
// whether a link succeeded, so none of these has to come back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rig/hosts/vrn/buffer_lender.h"

namespace rig::named_memory {

/// The image's pool of host memory that commands name ("BPDummy"), in which it returns it.
inline constexpr uint32_t kPool = 29;
/// Its pool of host video memory that the generic request's outputs name ("BPVideoDummy").
inline constexpr uint32_t kVideoPool = 30;

/// The buffers that the command `record` (header included) names; none for a record too short for
/// its command.
std::vector<BufferLender::Buffer> NamedBy(std::span<const std::byte> record);

}  // namespace rig::named_memory
