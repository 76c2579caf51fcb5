// The camera's task kernel keeps no account of masked time, so its port adds nothing.
#include "vrn/os/tests/port_cases.h"

constinit const std::span<const self_test::Case> os_contract::kPortCases{};
