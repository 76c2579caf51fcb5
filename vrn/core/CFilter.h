// I/O objects with pins that pipes and pools are bound to. Binding and channel calls are commands,
// so they are ordered with the object's own work; they wait for it and answer as Cmd does. Null
// unbinds.
#pragma once

#include <cstddef>

#include "vrn/core/CIOObject.h"

/// Flat tables of inputs, outputs and pools.
class CFilter : public CIOObject {
 public:
  CFilter(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
          size_t pools)
      : CIOObject(name, parent, priority, inputs, outputs, pools) {}

  int BindInput(size_t input, CPipe* pipe) { return SendBind(kBindSource, input, pipe); }
  int BindOutput(size_t output, CPipe* pipe) { return SendBind(kBindConsumer, output, pipe); }
  int BindBufferPool(size_t pin, CBufferPool* pool) { return SendBind(kBindBufferPool, pin, pool); }
};

namespace vrn {

/// A table of pins, addressed by channel, port and pin.
struct PinGrid {
  constexpr size_t size() const { return channels * ports * pins; }
  constexpr size_t IndexOf(size_t channel, size_t port, size_t pin) const {
    return (channel * ports + port) * pins + pin;
  }

  size_t channels;
  size_t ports;  ///< Of each channel.
  size_t pins;   ///< Of each port.
};

}  // namespace vrn

/// Pins by channel. Messages on a channel's inputs are dropped until that channel starts.
class CMultiFilter : public CIOObject {
 public:
  struct Layout {
    size_t input_channels;
    size_t output_channels;
    size_t input_ports;   ///< Of each channel.
    size_t output_ports;  ///< Of each channel.
    size_t input_pins;    ///< Of each input port.
    size_t output_pins;   ///< Of each output port.
    size_t pool_pins;     ///< Of each output port.
  };

  CMultiFilter(const char* name, CObject* parent, int priority, const Layout& layout);
  /// The layout's values in its order.
  CMultiFilter(const char* name, CObject* parent, int priority, size_t input_channels,
               size_t output_channels, size_t input_ports, size_t output_ports, size_t input_pins,
               size_t output_pins, size_t pool_pins)
      : CMultiFilter(name, parent, priority,
                     Layout{input_channels, output_channels, input_ports, output_ports, input_pins,
                            output_pins, pool_pins}) {}

  int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe);
  int BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe);
  int BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool);
  int ChannelStart(size_t channel);
  int ChannelStop(size_t channel, os::Timeout timeout);

  // Between an input's flat index and its place.
  virtual size_t PipeIndexGet(size_t channel, size_t port, size_t pin) const;
  virtual size_t ChannelOfIndex(size_t index) const;
  virtual size_t PortOfIndex(size_t index) const;

  int Info() const override;

 protected:
  using CIOObject::BufferPoolGet;
  using CIOObject::OutputGet;
  CPipe* OutputGet(size_t channel, size_t port, size_t pin) const;
  CBufferPool* BufferPoolGet(size_t channel, size_t port, size_t pin) const;
  size_t ChannelTot() const { return input_grid_.channels; }

 private:
  CMultiFilter(const char* name, CObject* parent, int priority, vrn::PinGrid inputs,
               vrn::PinGrid outputs, vrn::PinGrid pools);

  const vrn::PinGrid input_grid_;
  const vrn::PinGrid output_grid_;
  const vrn::PinGrid pool_grid_;
};

/// A CMultiFilter's inputs, without outputs or pools.
class CMultiSink : public CIOObject {
 public:
  CMultiSink(const char* name, CObject* parent, int priority, size_t channels, size_t ports,
             size_t pins);

  int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe);
  int ChannelStart(size_t channel);
  int ChannelStop(size_t channel);
  int Info() const override;

 protected:
  const vrn::PinGrid& InputGrid() const { return grid_; }

 private:
  const vrn::PinGrid grid_;
};
