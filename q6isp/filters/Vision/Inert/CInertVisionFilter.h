// A vision or depth filter whose processing the camera does not run: it binds its pins, starts and
// stops, keeps the properties it is written and releases every buffer it is sent, so that the
// graph around it runs as it would with the filter at work.
//
// Property writes are commands of the filter's task. Ids outside the filter's range answer -1; a
// write past kMaxProperties distinct ids answers -1 and keeps the earlier ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vrn/core/CFilter.h"

class CInertVisionFilter : public CMultiFilter {
 public:
  static constexpr size_t kStackSize = 2048;
  static constexpr size_t kMaxProperties = 32;

  /// Ids a filter accepts, first to last.
  struct PropertyRange {
    uint32_t first = 0;
    uint32_t last = UINT32_MAX;
  };
  /// Inputs and outputs of port 0 of each channel, and pools of each output port.
  struct Pins {
    size_t channels;
    size_t inputs;
    size_t outputs;
    size_t pools;
  };

  ~CInertVisionFilter() override;

  int PropertyWrite(unsigned long channel, unsigned int id, unsigned int value);
  /// The value last written, or -1 when none was.
  int PropertyRead(unsigned long channel, unsigned int id, unsigned int& value);

  int Info() const override;

 protected:
  CInertVisionFilter(const char* name, CObject* parent, int priority, const Pins& pins,
                     PropertyRange range);

  enum Command : int { kPropertyWrite = 0, kPropertyRead = 1, kFirstOwnCommand = 2 };
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;

 private:
  struct Property {
    uint64_t channel;
    uint32_t id;
    uint32_t value;
    int32_t status;  ///< The task's answer.
  };
  struct Stored {
    uint32_t count;
    std::array<Property, kMaxProperties> entries;
  };

  int Store(const Property& property);
  Property* Find(uint64_t channel, uint32_t id);

  const PropertyRange range_;
  Stored stored_ = {};
};
