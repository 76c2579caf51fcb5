// The neural engine: framework priorities, the smaller the more urgent, and 16-byte stack units.
#include "vrn/os/tests/contract_scale.h"

constinit const os_contract::Scale os_contract::kScale{
    .urgent = 20, .relaxed = 100, .stack_size = 512};
