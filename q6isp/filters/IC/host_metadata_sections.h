// The writers of the single sections of a frame's host metadata, each over its section's bytes.
#pragma once

#include <span>

#include "q6isp/filters/IC/host_metadata_fill.h"

namespace q6isp::capture {

void FrameSectionFill(std::span<std::byte> section, const sMetaData& record,
                      const sHostFrameSource& in);

}  // namespace q6isp::capture
