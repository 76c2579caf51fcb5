#include "kernel/dev/wrapper_config.h"

#include "kernel/dev/wire/wrapper.h"

constinit kernel::WrapperConfiguration MRL_dev_obk_config;

namespace kernel {

namespace reg = wire::wrapper_config;

void WrapperConfiguration::SetEnable(bool on) {
  registers().update32(reg::kSettings, reg::kEnable, on);
}

MRL_status WrapperConfiguration::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                           mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      MRL_TRY(MapRegisters());
      Apply();
      registers().set32(reg::kControl, reg::kControlAtInit);
      return MRL_ST_OK;
    case MRL_DEV_IDLE:
      Save();
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      Apply();
      return MRL_ST_OK;
    case MRL_WRAPPER_SET_ENABLE:
      SetEnable(argument.flag());
      return MRL_ST_OK;
    case MRL_WRAPPER_SET_FIRST_VALUE:
      registers().update32(reg::kSettings, reg::kFirstValue, argument.number());
      return MRL_ST_OK;
    case MRL_WRAPPER_SET_SECOND_VALUE:
      registers().update32(reg::kSettings, reg::kSecondValue, argument.number());
      return MRL_ST_OK;
    case MRL_WRAPPER_NO_OPERATION:
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

void WrapperConfiguration::Apply() {
  registers().update32(reg::kSettings, reg::kFirstValue, settings_.first_value);
  registers().update32(reg::kSettings, reg::kSecondValue, settings_.second_value);
  SetEnable(settings_.enable);
  registers().update32(reg::kMode, reg::kModeBit, settings_.mode);
}

void WrapperConfiguration::Save() {
  const uint32_t word = registers().read32(reg::kSettings);
  settings_.enable = reg::kEnable.in(word);
  settings_.first_value = reg::kFirstValue.in(word);
  settings_.second_value = reg::kSecondValue.in(word);
}

}  // namespace kernel
