#include "vrn/link/CDebugAgent.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <utility>

#include "base/wire.h"
#include "vrn/link/DebugRequest.h"
#include "vrn/link/host_memory.h"

namespace {

namespace wire = vrn::wire;
namespace debug = vrn::debug;
using Header = wire::sCDebugAgentCmdHdr;

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CDebugAgent";
/// Bytes. The camera's agent used 1,504 on arm64 answering the host, more than three quarters of
/// 1,536.
constexpr size_t kStackSize = 2048;

/// How to serve one command code.
struct Command {
  size_t record_size;
  /// `fields` is the message behind its header.
  bool (*run)(debug::Request& request, std::span<std::byte> fields);
};

template <typename Record>
Record RecordOf(bool (*)(debug::Request&, Record&));

template <auto kFunction>
constexpr Command Served() {
  using Record = decltype(RecordOf(kFunction));
  return {sizeof(Record), [](debug::Request& request, std::span<std::byte> fields) {
            // Only the list of events may be shorter than its record.
            constexpr bool kMayBeShort = std::is_same_v<Record, wire::DebugPerformanceStart>;
            if (fields.size() < sizeof(Record) && !kMayBeShort) return false;
            const auto present = fields.first(std::min(fields.size(), sizeof(Record)));
            Record record{};
            std::ranges::copy(present, base::WritableBytesOf(record).begin());
            const bool succeeded = kFunction(request, record);
            std::ranges::copy(base::BytesOf(record).first(present.size()), present.begin());
            return succeeded;
          }};
}

/// In the order of wire::DebugCommand.
constexpr Command kCommands[] = {
    Served<debug::Configuration>(),
    Served<debug::KernelStatistics>(),
    Served<debug::KernelStatistics>(),
    Served<debug::TaskList>(),
    Served<debug::RootGet>(),
    Served<debug::ObjectByName>(),
    Served<debug::ChildrenTotal>(),
    Served<debug::ChildByIndex>(),
    Served<debug::ObjectList>(),
    Served<debug::ObjectInfo>(),
    Served<debug::ObjectInfoRecursive>(),
    Served<debug::DebugLevelGet>(),
    Served<debug::DebugLevelSet>(),
    Served<debug::DebugLevelSetRecursive>(),
    Served<debug::FsmTotal>(),
    Served<debug::FsmByIndex>(),
    Served<debug::FsmByName>(),
    Served<debug::FsmDebugLevelGet>(),
    Served<debug::FsmDebugLevelSet>(),
    Served<debug::FsmLog>(),
    Served<debug::HeapStatistics>(),
    Served<debug::InterruptStatistics>(),
    Served<debug::KernelPools>(),
    Served<debug::PerformanceStart>(),
    Served<debug::PerformanceStop>(),
    Served<debug::MmuLog>(),
    Served<debug::UnitTestStatus>(),
    Served<debug::EnvironmentGet>(),
    Served<debug::SpecialFn>(),
};
static_assert(std::size(kCommands) == std::to_underlying(wire::DebugCommand::kFirstCustom));

struct Outcome {
  wire::DebugStatus status;
  uint32_t describe_later = 0;
};

Outcome RunBuiltIn(const char* agent, const Header& header, std::span<std::byte> fields) {
  const Command& command = kCommands[std::to_underlying(header.command)];
  debug::Request request(agent, header,
                         fields.subspan(std::min(fields.size(), command.record_size)));
  const bool succeeded = command.run(request, fields);
  return {succeeded ? wire::DebugStatus::kDone : wire::DebugStatus::kFailed,
          request.describe_later()};
}

}  // namespace

CDebugAgent::CDebugAgent(const char* name, CObject* parent, int priority, vrn::ChannelRef channel)
    : CObject(name, parent), channel_(channel) {
  task_.Spawn<&CDebugAgent::Task>(this, priority, kStackSize);
}

CDebugAgent::~CDebugAgent() {
  os::Signal(stop_);
  task_.Join();
}

wire::DebugStatus CDebugAgent::CustomCmdProcess(std::span<std::byte>, uint32_t&) {
  return wire::DebugStatus::kUnsupported;
}

void CDebugAgent::Task() {
  const vrn::ChannelClient channel(channel_, received_);
  task_.ReportRunning();

  const os::Semaphore wait_list[] = {received_, stop_, 0};
  while (os::WaitAny(wait_list) == received_) {
    while (const auto request = IOProcessorChannelReceive(channel)) Serve(channel, *request);
  }
}

void CDebugAgent::Serve(IOProcessorChannel* channel, vrn::ChannelMessage request) {
  const vrn::ScopedHostRecord message(request.address, request.length);
  std::optional<Header> header = message ? base::Load<Header>(message.bytes()) : std::nullopt;
  if (!header) {
    VRN_ERROR("no request at %#lx, %u bytes", request.address.value(), request.length);
    IOProcessorChannelSend(channel, request);
    return;
  }

  const Outcome outcome =
      header->command < wire::DebugCommand::kFirstCustom
          ? RunBuiltIn(NameGet(), *header, message.bytes().subspan(sizeof(Header)))
          : Outcome{CustomCmdProcess(message.bytes(), request.argument)};
  base::View<Header>(message.bytes())->status = outcome.status;
  WriteBackDataCacheRange(request.address, request.length);
  IOProcessorChannelSend(channel, request);

  if (outcome.describe_later == 0) return;
  if (const CObject* object = GetByHandle(outcome.describe_later)) object->Info(CLogger::Print);
}
