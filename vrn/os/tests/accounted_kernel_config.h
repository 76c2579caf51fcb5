// The kernel's configuration of the board that CONTRACT_BOARD_CONFIG names, with the time channels
// on: without a reader, the kernel keeps no account of time, and the contract reads that account.
#pragma once

#define kKernelConfig kBoardKernelConfig
#include CONTRACT_BOARD_CONFIG
#undef kKernelConfig

inline constexpr kernel::ImageConfig kKernelConfig = [] {
  kernel::ImageConfig config = kBoardKernelConfig;
  config.statistics.time_channels = true;
  return config;
}();
