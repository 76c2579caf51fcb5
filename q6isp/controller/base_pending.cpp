// Base operations whose bodies follow in their own files; until then each does nothing.
#include "q6isp/controller/CDSControllerBase.h"

int CDSControllerBase::RawReprocessMetadataProcess(std::span<const std::byte>) { return 0; }
