// The host's side of endpoint 4.
#include "rig/hosts/kernel/report_host.h"

#include <algorithm>
#include <cinttypes>

#include "base/wire.h"
#include "rig/board/failure.h"
#include "rig/hosts/kernel/text_field.h"

namespace rig {
namespace {

using namespace kernel::wire::ioreport;
using kernel::wire::kIoReportEndpoint;

template <typename Record>
Record Take(std::span<const std::byte>& rest) {
  const auto record = base::Load<Record>(rest);
  if (!record) Fail("the report buffer ends within a record");
  rest = rest.subspan(sizeof(Record));
  return *record;
}

std::string UnpackName(uint64_t packed) {
  return TextOf(base::BytesOf(base::Be<uint64_t>(packed)));
}

ReportChannel::Value TakeValue(Kind kind, std::span<const std::byte>& rest) {
  switch (kind) {
    case Kind::kSimple:
      return {"", Take<uint64_t>(rest)};
    case Kind::kState: {
      const auto state = Take<StateValue>(rest);
      return {UnpackName(state.name), state.value, state.second_value};
    }
    case Kind::kArray: {
      const auto element = Take<ArrayValue>(rest);
      return {UnpackName(element.name), element.value};
    }
  }
  Fail("a report channel is of kind %u", std::to_underlying(kind));
}

ReportChannel TakeChannel(std::span<const std::byte>& rest) {
  const auto record = Take<Channel>(rest);
  ReportChannel channel{.id = record.id,
                        .kind = record.kind,
                        .group = TextOf(record.group),
                        .subgroup = TextOf(record.subgroup),
                        .attributes = record.attributes,
                        .unit = record.unit,
                        .names_changed = kNameChanged.in(record.flags),
                        .values = {}};
  for (uint32_t i = 0; i < record.value_count; ++i) {
    channel.values.push_back(TakeValue(record.kind, rest));
  }
  return channel;
}

std::string DescribeValues(const ReportChannel& channel) {
  if (channel.kind == Kind::kSimple) return Format(" %" PRIu64, channel.value());
  std::string text;
  for (size_t i = 0; i < channel.values.size(); ++i) {
    const auto& [name, value, second_value] = channel.values[i];
    if (name.empty() && value == 0 && second_value == 0) continue;
    text += Format(" %s=%" PRIu64, name.empty() ? std::to_string(i).c_str() : name.c_str(), value);
    if (channel.kind == Kind::kState) text += Format("/%" PRIu64, second_value);
  }
  return text;
}

}  // namespace

const ReportChannel::Value& ReportChannel::operator[](std::string_view name) const {
  const auto found = std::ranges::find(values, name, &Value::name);
  if (found == values.end()) {
    Fail("report channel \"%s\" has no value \"%s\"", group.c_str(), std::string(name).c_str());
  }
  return *found;
}

Report::Report(std::span<const std::byte> buffer) {
  const auto header = Take<Header>(buffer);
  if (header.magic != kMagic) Fail("the report buffer is not initialised");
  for (uint32_t i = 0; i < header.channel_count; ++i) channels_.push_back(TakeChannel(buffer));
}

const ReportChannel& Report::Find(base::FunctionRef<bool(const ReportChannel&)> matches,
                                  const std::string& what) const {
  const auto found = std::ranges::find_if(channels_, matches);
  if (found == channels_.end())
    Fail("no report channel %s in\n%s", what.c_str(), ToString().c_str());
  return *found;
}

const ReportChannel& Report::operator[](uint64_t id) const {
  return Find([&](const ReportChannel& channel) { return channel.id == id; },
              Format("0x%016" PRIx64, id));
}

const ReportChannel& Report::operator[](std::string_view name) const {
  return Find(
      [&](const ReportChannel& channel) {
        return channel.group == name || channel.subgroup == name;
      },
      std::string(name));
}

const ReportChannel& Report::operator[](std::string_view name, std::string_view other_name) const {
  return Find(
      [&](const ReportChannel& channel) {
        return (channel.group == name && channel.subgroup == other_name) ||
               (channel.group == other_name && channel.subgroup == name);
      },
      std::string(name) + " / " + std::string(other_name));
}

std::string Report::ToString() const {
  std::string text;
  for (const ReportChannel& channel : channels_) {
    text += Format("  %-16s  %-16s %s\n", channel.group.c_str(), channel.subgroup.c_str(),
                   DescribeValues(channel).c_str());
  }
  return text;
}

ReportHost::ReportHost(MailboxLink& link, HostBuffers& buffers) : link_(link), buffers_(buffers) {
  link_.Listen(kIoReportEndpoint, [this](uint64_t word) { OnWord(word); });
}

void ReportHost::OnWord(uint64_t word) {
  switch (kernel::wire::message::kType.as<Type>(word)) {
    case Type::kReady:
      announcements_ = 0;
      break;
    case Type::kChannels:
      ++announcements_;
      link_.Send(kIoReportEndpoint, TypedWord(Type::kChannels));
      break;
    case Type::kRefresh:
      refreshed_ = true;
      break;
    default:
      buffers_.Serve(word, buffer_,
                     [this](uint64_t reply) { link_.Send(kIoReportEndpoint, reply); });
  }
}

Report ReportHost::Refresh(Duration limit) {
  refreshed_ = false;
  link_.Send(kIoReportEndpoint, TypedWord(Type::kRefresh));
  link_.board().RunUntil([this] { return refreshed_; }, limit, "fresh report values");
  return Read();
}

}  // namespace rig
