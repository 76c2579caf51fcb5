// A serial line's counted references. The line is powered while any side or explicit reference is
// held, and its configuration is applied again at every power-up.
#include "zizov/SPU/serial/SerialLink.h"

#include "kernel/arch/power.h"
#include "kernel/interrupts.h"
#include "zizov/SPU/profile/profile.h"

namespace {

constexpr uint32_t kProfileSub = 3;

}  // namespace

void SerialLink::Trace(uint32_t what, bool on) const {
  spu::profile::RecordSerial(line_id_, kProfileSub, what, MRL_arch_in_thread_context(), on, 0);
}

spu::Status SerialLink::start() {
  controller_.setLineId(line_id_);
  // The port is powered just for its init. The first reference powers it again and applies the
  // configuration then.
  controller_.power(true);
  controller_.init();
  controller_.power(false);
  return spu::kOk;
}

spu::Status SerialLink::setProperty(uint32_t key, uint32_t value) {
  if (key == kNoPowerHold) {
    no_power_hold_ = value != 0;
  } else if (key == kBaudRate) {
    // Setting the baud rate also puts the format back to one stop bit.
    ApplyConfiguration(value, 1);
  } else {
    return spu::kBadArgument;
  }
  return spu::kOk;
}

spu::Status SerialLink::getProperty(uint32_t key, uint32_t& value) const {
  if (key == kBaudRate) {
    value = baud_rate_;
  } else if (key == kNoPowerHold) {
    value = no_power_hold_;
  } else {
    return spu::kBadArgument;
  }
  return spu::kOk;
}

// The handler keeps a pointer to the source, which must therefore outlive it. Install handlers
// before a side is turned on, since a port may look at them when the side starts.
void SerialLink::setHandler(SerialPortController::Handler index, RunLoopEventSource& source) {
  controller_.installHandler(index, {spu::SignalSource, &source});
}

void SerialLink::powerOn() {
  Trace(spu::serial_trace::kPower, true);
  if (power_references_++ != 0) return;
  controller_.power(true);
  controller_.enableLineState(true);
  ApplyConfiguration(baud_rate_, format_);
}

void SerialLink::powerOff() {
  Trace(spu::serial_trace::kPower, false);
  // Each call must pair with an earlier powerOn: the count is unsigned and would wrap below zero.
  if (--power_references_ != 0) return;
  controller_.enableLineState(false);
  controller_.power(false);
}

void SerialLink::ApplyConfiguration(uint32_t baud_rate, uint32_t format) {
  baud_rate_ = baud_rate;
  format_ = format;
  // Without power the values are just stored, and powerOn applies them later. With power, the
  // sides in use are stopped around the change and started again, which leaves their reference
  // counts as they were.
  if (power_references_ == 0) return;
  if (receiver_.references != 0) controller_.receiverStop();
  if (transmitter_.references != 0) controller_.transmitterStop();
  controller_.setBaudAndFormat(baud_rate_, format_);
  if (receiver_.references != 0) controller_.receiverStart();
  if (transmitter_.references != 0) controller_.transmitterStart();
}

void SerialLink::TurnOn(Side& side) {
  // Power comes first, because the side's start needs a running port. At the first power-up the
  // side's count is still zero, so ApplyConfiguration does not start it and the start below is not
  // doubled.
  powerOn();
  Trace(side.trace, true);
  if (side.references++ != 0) return;
  (controller_.*side.start)();
  if (!no_power_hold_) {
    _mrl_power_hold_update(true);
    // The side remembers that it took a hold. If kNoPowerHold changes while it is on, TurnOff
    // still gives back exactly what was taken.
    side.holds_power = true;
  }
}

void SerialLink::TurnOff(Side& side) {
  Trace(side.trace, false);
  if (--side.references == 0) {
    (controller_.*side.stop)();
    if (side.holds_power) {
      _mrl_power_hold_update(false);
      side.holds_power = false;
    }
  }
  // The line's reference goes last, so the side is stopped while the port still has power.
  powerOff();
}

void SerialLink::transmitterOn() { TurnOn(transmitter_); }
void SerialLink::transmitterOff() { TurnOff(transmitter_); }
void SerialLink::receiverOn() { TurnOn(receiver_); }
void SerialLink::receiverOff() { TurnOff(receiver_); }
