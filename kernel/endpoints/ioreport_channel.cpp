// One I/O-reporting channel.
#include "kernel/endpoints/ioreport_channel.h"

#include <algorithm>
#include <string_view>

namespace kernel {
namespace {

using namespace wire::ioreport;

std::string_view OrEmpty(const char* text) { return text != nullptr ? text : ""; }

void CopyName(const char* name, std::span<char> zeroed_field) {
  const std::string_view text = OrEmpty(name);
  std::copy_n(text.begin(), std::min(text.size(), zeroed_field.size()), zeroed_field.begin());
}

uint64_t PackName(const char* name) {
  const std::string_view text = OrEmpty(name);
  uint64_t packed = 0;
  for (size_t i = 0; i < sizeof packed; ++i) {
    packed = packed << 8 | (i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
  return packed;
}

}  // namespace

size_t ReportSource::record_size() const {
  const size_t value_size = kind == Kind::kState   ? sizeof(StateValue)
                            : kind == Kind::kArray ? sizeof(ArrayValue)
                                                   : sizeof(uint64_t);
  return sizeof(Channel) + value_count * value_size;
}

ReportChannel::ReportChannel(const mrl_ioreport_descriptor& descriptor, const ReportSource& source,
                             std::span<std::byte> record)
    : id_(descriptor.id), source_(source), record_(reinterpret_cast<Channel*>(record.data())) {
  std::ranges::fill(record, std::byte{0});
  record_->id = descriptor.id;
  record_->kind = source.kind;
  record_->attributes = descriptor.attributes;
  CopyName(descriptor.group, record_->group);
  CopyName(descriptor.subgroup, record_->subgroup);
  record_->unit = descriptor.unit;
  record_->value_count = source.value_count;
}

void ReportChannel::Refresh() const {
  uint32_t index = 0;
  switch (source_.kind) {
    case Kind::kSimple:
      if (source_.simple != nullptr) values<uint64_t>().front() = source_.simple(source_.argument);
      break;
    case Kind::kState:
      if (source_.state == nullptr) break;
      for (StateValue& state : values<StateValue>()) {
        uint64_t second_value = 0;
        state.value = source_.state(source_.argument, index++, &second_value);
        state.second_value = second_value;
      }
      break;
    case Kind::kArray:
      if (source_.array == nullptr) break;
      for (ArrayValue& element : values<ArrayValue>()) {
        element.value = source_.array(source_.argument, index++);
      }
      break;
  }
}

MRL_status ReportChannel::SetNames(uint32_t first_index, std::span<const char* const> names) const {
  if (first_index >= source_.value_count) return MRL_ST_NOT_FOUND;
  if (source_.kind == Kind::kSimple) return MRL_ST_NOT_SUPPORTED;
  uint32_t index = first_index;
  for (const char* name :
       names.first(std::min<size_t>(names.size(), source_.value_count - index))) {
    uint64_t& field = source_.kind == Kind::kState ? values<StateValue>()[index].name
                                                   : values<ArrayValue>()[index].name;
    const uint64_t packed = PackName(name);
    if (field != packed) record_->flags |= kNameChanged.mask();
    field = packed;
    ++index;
  }
  return MRL_ST_OK;
}

}  // namespace kernel
