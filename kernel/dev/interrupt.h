// What all interrupt controllers offer: the wrapper's interrupt unit, through which every interrupt
// of the image arrives, and the controllers cascaded on its lines.
#pragma once

#include <cstdint>

#include "kernel/dev/device.h"
#include "kernel/dev/wire/interrupt_id.h"

/// Runs in interrupt context.
using mrl_interrupt_handler = mrl_callback<>;

inline constexpr mrl_interrupt_id MRL_INTERRUPT_NONE = 0xFFFFFFFF;

/// Flags of `Configure`.
inline constexpr uint32_t MRL_INTERRUPT_ROUTING_FLAGS = 0x0FF;  ///< No controller supports them.
inline constexpr uint32_t MRL_INTERRUPT_TRIGGER_FLAGS = 0xF00;
inline constexpr uint32_t MRL_INTERRUPT_LEVEL = 0x100;
/// The line is latched: it is acknowledged before its handler runs, and software may trigger it.
inline constexpr uint32_t MRL_INTERRUPT_AUTO_ACKNOWLEDGE = 0x200;

/// Which exception vector asks for a dispatch.
enum class mrl_dispatch_reason : uint32_t { kIrq = 0, kFiq = 1 };

class mrl_interrupt_controller : public mrl_device {
 public:
  /// Runs the handlers of everything that is pending.
  virtual void Dispatch(mrl_dispatch_reason reason) = 0;
  /// The interrupt being dispatched, or MRL_INTERRUPT_NONE.
  virtual mrl_interrupt_id Current() const = 0;
  virtual bool IsCurrent(mrl_interrupt_id id) const = 0;
  /// Inside the line's own handler the change takes effect when the handler returns.
  virtual bool Enable(mrl_interrupt_id id, bool on) = 0;
  /// Raises an auto-acknowledged line by software.
  virtual MRL_status Trigger(mrl_interrupt_id id) = 0;
  /// Installs or replaces a handler; an empty one removes it. For threads only: it may allocate.
  virtual MRL_status Attach(mrl_interrupt_id id, mrl_interrupt_handler handler) = 0;
  virtual MRL_status Configure(mrl_interrupt_id id, uint32_t flags) = 0;

  /// Attaches the handler and, if that worked, enables the line.
  MRL_status AttachAndEnable(mrl_interrupt_id id, mrl_interrupt_handler handler);

 protected:
  using mrl_device::mrl_device;
  ~mrl_interrupt_controller() = default;

 private:
  mrl_method_table methods() const override;
};

/// Attaches a handler on the wrapper's interrupt unit. The line stays as it is.
MRL_status MRL_interrupt_attach(mrl_interrupt_id id, void (*handler)(void*), void* argument);
void MRL_interrupt_enable(mrl_interrupt_id id);
void MRL_interrupt_disable(mrl_interrupt_id id);
/// Disables the line and removes its handler.
MRL_status MRL_interrupt_detach(mrl_interrupt_id id);
