// The cases that only one kernel's port has, run after the contract's own.
#pragma once

#include <span>

#include "vrn/os/tests/self_test.h"

namespace os_contract {

extern const std::span<const self_test::Case> kPortCases;

}  // namespace os_contract
