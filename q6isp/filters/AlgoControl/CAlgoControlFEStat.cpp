// The statistics adapter: the statistics base builds each command, and this object's one command
// door sends it where the channel's statistics run now.
#include "q6isp/filters/AlgoControl/CAlgoControlFEStat.h"

#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/FESTAT/fe_stat_commands.h"

CAlgoControlFEStat::CAlgoControlFEStat(const char* name, CObject* parent, int priority,
                                       size_t queueDepth, size_t channel)
    : CFEStatQ3(name, parent, priority, queueDepth, channel), channel_(channel) {}

CAlgoControlFEStat::~CAlgoControlFEStat() = default;

int CAlgoControlFEStat::InitHandle(CAlgoControl* primary, CAlgoControl* secondary,
                                   CFEStat* statistics, unsigned long channel, unsigned int unit) {
  if (primary == nullptr && statistics == nullptr) return -1;
  primary_ = primary;
  secondary_ = secondary;
  statistics_ = statistics;
  if (sizingFilter_ == nullptr) sizingFilter_ = statistics;
  channel_ = channel;
  unit_ = unit;
  return 0;
}

/// The configuration getter asks the sizing filter; everything else goes to the statistics
/// filter when one is attached, else to algorithm control.
int CAlgoControlFEStat::Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) {
  if (command->kind == fe_stat::kConfigGet && sizingFilter_ != nullptr) {
    return sizingFilter_->Cmd(command, wait);
  }
  if (statistics_ != nullptr) return statistics_->Cmd(command, wait);
  return ToAlgoControl(*command);
}

/// The record travels to each instance; the primary's answer is the one kept.
int CAlgoControlFEStat::ToAlgoControl(sCIOObjectCmd& command) {
  if (primary_ == nullptr) return -1;
  const size_t length = command.ArgumentSize();
  sCIOObjectCmd copy = command;
  int status = primary_->FEStatCommand(channel_, command.kind, command.arguments, length);
  if (secondary_ != nullptr) {
    status |= secondary_->FEStatCommand(channel_, copy.kind, copy.arguments, length);
  }
  return status;
}
