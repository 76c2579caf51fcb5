// A console: one device that characters come from, and any number that text goes to.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "kernel/core/semaphore.h"
#include "kernel/dev/device.h"
#include "kernel/status.h"

struct mrl_console {
  mrl_device* input = nullptr;
  bool input_signals = false;  ///< The input device calls back when characters arrive.
  mrl_semaphore received;      ///< Signalled by that callback.
  std::span<mrl_device*> outputs;
};

/// Asks the device to signal `received`, and makes it the input whether it can or not.
MRL_status MRL_console_set_input_device(mrl_console* console, mrl_device* device);

MRL_status MRL_console_add_output_device(mrl_console* console, mrl_device* device);

/// Sends the text to every output device, waiting for each. Answers the first failure.
MRL_status MRL_console_write(const mrl_console* console, std::string_view text);
