// How a run ends badly: a model, a host or a core throws, and the scenario or the job fails with
// the message.
#pragma once

#include <stdexcept>
#include <string>

namespace rig {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);

[[noreturn, gnu::format(printf, 1, 2)]] void Fail(const char* format, ...);

}  // namespace rig
