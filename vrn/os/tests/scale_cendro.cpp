// The video encoder: the kernel's own priorities, the larger the more urgent, and bytes of stack.
#include "vrn/os/tests/contract_scale.h"

constinit const os_contract::Scale os_contract::kScale{
    .urgent = 30, .relaxed = 10, .stack_size = 8192};
