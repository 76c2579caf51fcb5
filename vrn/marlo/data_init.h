// The platform's hooks into the kernel's cold start, before any constructor or thread runs.
#pragma once

/// Copies the initialised data from its read-only copy over the data section.
extern "C" void arm_copy_init_data();
/// Zeroes the zero-fill range and the page tables' section; true: the kernel need not.
bool MRL_platform_clear_zerofill();
