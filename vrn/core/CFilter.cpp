// The pin arithmetic and channel calls of the multi-channel filters.
#include "vrn/core/CFilter.h"

#include "base/arithmetic.h"

namespace {

constexpr char kLogSource[] = "CMultiFilter";

int InputGridInfo(vrn::Outputter print, const vrn::PinGrid& grid) {
  int length = print("  IN Channels = %zu\n", grid.channels);
  length += print("    Max ports = %zu\n", grid.ports);
  return length + print("    Max inputs = %zu\n", grid.pins);
}

}  // namespace

CMultiFilter::CMultiFilter(const char* name, CObject* parent, int priority, const Layout& layout)
    : CMultiFilter(name, parent, priority,
                   {layout.input_channels, layout.input_ports, layout.input_pins},
                   {layout.output_channels, layout.output_ports, layout.output_pins},
                   {layout.output_channels, layout.output_ports, layout.pool_pins}) {}

CMultiFilter::CMultiFilter(const char* name, CObject* parent, int priority, vrn::PinGrid inputs,
                           vrn::PinGrid outputs, vrn::PinGrid pools)
    : CIOObject(name, parent, priority, inputs.size(), outputs.size(), pools.size(),
                Channels{inputs.channels}),
      input_grid_(inputs),
      output_grid_(outputs),
      pool_grid_(pools) {}

int CMultiFilter::BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return SendBind(kBindSource, PipeIndexGet(channel, port, pin), pipe);
}

int CMultiFilter::BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return SendBind(kBindConsumer, output_grid_.IndexOf(channel, port, pin), pipe);
}

int CMultiFilter::BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) {
  return SendBind(kBindBufferPool, pool_grid_.IndexOf(channel, port, pin), pool);
}

int CMultiFilter::ChannelStart(size_t channel) {
  return SendChannelCommand(kChannelStart, channel, os::kForever);
}

int CMultiFilter::ChannelStop(size_t channel, os::Timeout timeout) {
  const int result = SendChannelCommand(kChannelStop, channel, timeout);
  if (result != 0) {
    VRN_WARNING("%s [ch %zu]: ChannelStop timed out!", NameGet(), channel);
    CObject::Info(CLogger::Log);
  }
  return result;
}

size_t CMultiFilter::PipeIndexGet(size_t channel, size_t port, size_t pin) const {
  return input_grid_.IndexOf(channel, port, pin);
}

size_t CMultiFilter::ChannelOfIndex(size_t index) const {
  return base::DivideOrZero(index, input_grid_.ports * input_grid_.pins);
}

size_t CMultiFilter::PortOfIndex(size_t index) const {
  return base::DivideOrZero(base::Remainder(index, input_grid_.ports * input_grid_.pins),
                            input_grid_.pins);
}

CPipe* CMultiFilter::OutputGet(size_t channel, size_t port, size_t pin) const {
  return OutputGet(output_grid_.IndexOf(channel, port, pin));
}

CBufferPool* CMultiFilter::BufferPoolGet(size_t channel, size_t port, size_t pin) const {
  return BufferPoolGet(pool_grid_.IndexOf(channel, port, pin));
}

int CMultiFilter::Info() const {
  int length = CIOObject::Info();
  length += InputGridInfo(InfoOutputterGet(), input_grid_);
  length += InfoPrint("  OUT Channels = %zu\n", output_grid_.channels);
  length += InfoPrint("    Max ports = %zu\n", output_grid_.ports);
  length += InfoPrint("    Max outputs = %zu\n", output_grid_.pins);
  return length + InfoPrint("    Max buffer pools = %zu\n", pool_grid_.pins);
}

CMultiSink::CMultiSink(const char* name, CObject* parent, int priority, size_t channels,
                       size_t ports, size_t pins)
    : CIOObject(name, parent, priority, channels * ports * pins, 0, 0, Channels{channels}),
      grid_{channels, ports, pins} {}

int CMultiSink::BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return SendBind(kBindSource, grid_.IndexOf(channel, port, pin), pipe);
}

int CMultiSink::ChannelStart(size_t channel) {
  return SendChannelCommand(kChannelStart, channel, os::kForever);
}

int CMultiSink::ChannelStop(size_t channel) {
  return SendChannelCommand(kChannelStop, channel, os::kForever);
}

int CMultiSink::Info() const {
  const int length = CIOObject::Info();
  return length + InputGridInfo(InfoOutputterGet(), grid_);
}
