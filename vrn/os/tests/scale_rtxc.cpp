// The camera image: the smaller number is the more urgent, and stacks are six times the request.
#include "vrn/os/tests/contract_scale.h"

constinit const os_contract::Scale os_contract::kScale{
    .urgent = 45, .relaxed = 120, .stack_size = 1024};
