/*
 * Registers the double as the configurator instance and ends the run on calls it does not support.
 */
#include "q6isp/filters/Algorithm/3A/tests/configurator_double.h"

#include "hal/cpu.h"
#include "vrn/core/CLogger.h"

namespace test3a {

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/3A/tests/configurator_double";

}  // namespace

ConfiguratorDouble::ConfiguratorDouble(CObject* parent)
    : CSystemConfigurator("SystemConfigurator", parent) {
  instance = this;
}

void ConfiguratorDouble::Refuse(const char* call) {
  CLogger::Log("CONFIGURATOR DOUBLE: %s is not for the 3A filters\n", call);
  VRN_ASSERT_TEXT(false, call);
  // Refuse is noreturn, so it must stop here even if the assertion returns.
  hal::Stop();
}

}  // namespace test3a
