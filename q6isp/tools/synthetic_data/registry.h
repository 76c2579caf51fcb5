// The generators that registered themselves, for the tool's main.
#pragma once

#include <vector>

#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {

struct RegisteredGenerator {
  const char* name;
  const char* purpose;
  Generator generate;
};

std::vector<RegisteredGenerator>& Generators();

}  // namespace synthetic
