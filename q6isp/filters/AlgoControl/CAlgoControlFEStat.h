// A channel's statistics stage as algorithm control holds it. It has the statistics filter's whole
// interface but no task of its own: every public setter of the statistics base builds its
// command as usual, and the command goes to the channel's statistics filter when one is attached,
// or else to algorithm control's store for the channel. The configuration getter always asks the
// statistics filter given at the first attachment, so that the statistics buffers stay sized
// while the statistics run through algorithm control.
#pragma once

#include <cstddef>

#include "q6isp/filters/FESTAT/CFEStatQ3.h"

class CAlgoControl;
class CFEStat;

class CAlgoControlFEStat : public CFEStatQ3 {
 public:
  /// The graph gives (name, parent, 255, 1, channel).
  CAlgoControlFEStat(const char* name, CObject* parent, int priority, size_t queueDepth,
                     size_t channel);
  ~CAlgoControlFEStat() override;

  /// Routes the statistics commands: to `statistics` when given, else to `primary` (and
  /// `secondary`, statuses ORed). `unit` is the statistics unit the channel uses. 0, or -1 when
  /// neither is given.
  int InitHandle(CAlgoControl* primary, CAlgoControl* secondary, CFEStat* statistics,
                 unsigned long channel, unsigned int unit);

  /// Where the commands go now; for tests.
  CFEStat* StatisticsGet() const { return statistics_; }
  CAlgoControl* AlgoControlGet() const { return primary_; }
  unsigned int UnitGet() const { return unit_; }

  /// The one door of every statistics command of this object.
  int Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) override;
  using CFEStatQ3::Cmd;

 private:
  int ToAlgoControl(sCIOObjectCmd& command);

  CAlgoControl* primary_ = nullptr;
  CAlgoControl* secondary_ = nullptr;
  CFEStat* statistics_ = nullptr;
  /// The statistics filter of the first attachment, which sizes the statistics buffers.
  CFEStat* sizingFilter_ = nullptr;
  unsigned long channel_ = 0;
  unsigned int unit_ = 0;
};
