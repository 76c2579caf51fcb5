// The engine test image's jobs over the logical DMAs, their address check and the hardware
// resource service.
#pragma once

#include "q6isp/tests/isp_engine_jobs.h"

/// Runs `job` when it is one of these.
void RunDmaJob(engine_test::Job job);
