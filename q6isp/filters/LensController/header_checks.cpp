// The lens controller's headers stand on their own; their layouts are asserted where declared.
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "q6isp/filters/LensController/lens_calibration_records.h"
#include "q6isp/filters/LensController/lens_commands.h"
#include "q6isp/wire/host_metadata_lens.h"
