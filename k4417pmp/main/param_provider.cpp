/*
 * Fills four slots in call order, refuses a fifth record, and shares one registry through
 * `ParamProviders`.
 */
#include "k4417pmp/main/param_provider.h"

namespace k4417pmp {

bool ParamProviderRegistry::Register(const ParamProviderRecord& record) {
  if (count_ == kSlots) return false;
  slots_[count_++] = record;
  return true;
}

ParamProviderRegistry& ParamProviders() {
  static constinit ParamProviderRegistry registry;
  return registry;
}

}  // namespace k4417pmp
