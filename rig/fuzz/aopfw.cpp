// The sensor hub's ways in: the records that the host writes into each endpoint's inbound ring,
// the ring's indices, requests whose input and reply lie in host memory (rewritten while the hub
// reads them), the endpoints' mailbox words, the packets of the baseband and Bluetooth links, and
// what the sensor chips answer on their buses while the hub reads them: one read bent, a register
// stuck at a value, noise over registers and FIFO contents, a chip that answers all zeros or all
// ones, and addresses that go unacknowledged.
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "rig/fuzz/hostile_host.h"
#include "rig/hosts/aop/aop_board.h"
#include "vrn/wire/ring.h"
#include "zizov/wire/barometer.h"
#include "zizov/wire/endpoint.h"
#include "zizov/wire/magnetometer.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/proximity_reports.h"
#include "zizov/wire/proximity_sensor.h"
#include "zizov/wire/spmi_links.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using spu::wire::MailboxType;
namespace mailbox = spu::wire::mailbox;
namespace link = spu::wire::spmi_link;

/// Services on "misc": the application, link control, the baseband and the SMC's control.
constexpr uint32_t kMiscKeys[] = {0, 1, 3, 4};
/// Host memory for the buffers of shared-memory requests, and what their addresses may reach.
constexpr uint64_t kArenaSize = 1 << 20;
/// The largest buffer of most shared-memory requests.
constexpr uint32_t kMostSharedSize = 0x10000;
/// The largest message that the host writes.
constexpr size_t kMostMessage = 512;

struct Request {
  uint8_t report_class;
  uint16_t opcode;
  std::vector<std::byte> input;
};

std::vector<uint8_t> Raw(std::span<const std::byte> bytes) {
  std::vector<uint8_t> raw;
  for (const std::byte byte : bytes) raw.push_back(std::to_integer<uint8_t>(byte));
  return raw;
}

std::vector<std::byte> Bytes(std::initializer_list<uint8_t> values) {
  std::vector<std::byte> bytes;
  for (const uint8_t value : values) bytes.push_back(std::byte{value});
  return bytes;
}

/// Requests that the run and the scenarios make, each good for any service: a ping, properties
/// read and set, and commands with a word of input. The application's scheduled panic (32) is
/// left out, as a stop that the host asks for; mutations still reach it.
const std::vector<Request>& ValidRequests() {
  static const std::vector<Request> requests = {
      {1, spu::opcode::kPing, Bytes({0, 0, 0, 0, 'e', 'c', 'h', 'o'})},
      {1, spu::opcode::kGetProperty, Bytes({0, 0, 0, 0, 0, 0, 0, 0})},
      {1, spu::opcode::kGetProperty, Bytes({0, 0, 0, 0, 211, 0, 0, 0})},
      {1, spu::opcode::kSetProperty, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0})},
      {1, spu::opcode::kSetProperty, Bytes({0, 0, 0, 0, 208, 0, 0, 0, 1, 0, 0, 0})},
      {1, 27, Bytes({0, 0, 0, 0, 1})},
      {1, 33, Bytes({0, 0, 0, 0, 2, 0, 0, 0})},
      {1, 1, Bytes({0, 0, 0, 0, 1, 2, 3})},
      {2, 0, Bytes({0, 0, 0, 0})},
  };
  return requests;
}

constexpr std::string_view kSharedRequest = "shared-memory request";

/// The sensor services whose chips' answers are bent, on their own endpoints, and the sampling
/// interval that starts each, µs.
struct SensorService {
  std::string_view endpoint;
  uint32_t key;
  uint32_t interval;
};
constexpr SensorService kAccel{"accel", 0x10000002, 10'000};
constexpr SensorService kGyro{"gyro", 0x10000003, 10'000};
constexpr SensorService kCompass{"compass", 0x10000012, 10'000};
constexpr SensorService kPressure{"pressure", 0x10000014, 40'000};
constexpr SensorService kProximity{"prox", 0x1000001E, 0};

/// How a chip's answers are bent while the hub reads it.
enum class ChipBend { kOneRead, kStuckRegister, kNoise, kConstant, kRefusals, kCount };

/// The first of `texts` that the failure quotes, in full.
std::optional<std::string> Quoted(std::string_view failure,
                                  std::span<const std::string_view> texts) {
  for (const std::string_view text : texts) {
    const size_t at = failure.find(text);
    if (at == std::string_view::npos) continue;
    const size_t end = failure.find('"', at + 1);
    return std::string(failure.substr(at + 1, end - at - 1));
  }
  return std::nullopt;
}

class AopTarget final : public HostileTarget {
 public:
  explicit AopTarget(Board& board) : board_(board), aop_(board) {}

  void Boot() override {
    // In one boot of four the chips answer bent while the hub probes and sets them up; the
    // board's generator, which the seed sets, chooses how.
    Mutator probe(board_.random()());
    bent_boot_ = probe.OneIn(4);
    if (bent_boot_) {
      aop_.imu().BendAnswers(MakeBend(probe, PickBend(probe)));
      aop_.magnetometer().BendAnswers(MakeBend(probe, PickBend(probe)));
      aop_.barometer().BendAnswers(MakeBend(probe, PickBend(probe)));
      aop_.proximity().BendAnswers(MakeBend(probe, PickBend(probe)));
    }
    aop_.Boot();
    aop_.host().syslog().AwaitLine("===( VUZ IS READY )===");
    aop_.imu().BendAnswers({});
    aop_.magnetometer().BendAnswers({});
    aop_.barometer().BendAnswers({});
    aop_.proximity().BendAnswers({});
    for (const spu::wire::HostEndpoint& known : spu::wire::kHostEndpoints) {
      endpoints_.push_back(known.name);
      for (const AopHost::Report& report : aop_.hub().TakeReports(known.name)) {
        if (report.type == spu::report_type::kAnnouncement) keys_[known.name].push_back(report.key);
      }
    }
    for (const uint32_t key : kMiscKeys) keys_["misc"].push_back(key);
    // Last of the host's buffers, so that only free host memory lies above it.
    arena_ = aop_.host().Allocate(kArenaSize);
    shared_in_ = {arena_.address + kArenaSize / 4, arena_.bytes.subspan(kArenaSize / 4, 4096)};
    shared_out_ = {arena_.address + kArenaSize / 2, arena_.bytes.subspan(kArenaSize / 2, 4096)};
    confine_ = ArenaConfinement(board_.bus(), arena_.address, kArenaSize);
  }

  std::vector<Way> Ways() override {
    return {
        {"inbound record", 1000, [this](Mutator& m) { SendRecord(m); }},
        {"record as it stands", 100, [this](Mutator& m) { SendRecord(m, false); }},
        {std::string(kSharedRequest), 300, [this](Mutator& m) { SendSharedRequest(m); }},
        {"inbound ring indices", 2, [this](Mutator& m) { BendRingIndices(m); }},
        {"mailbox word", 200, [this](Mutator& m) { SendMailboxWord(m); }},
        {"baseband packet", 300, [this](Mutator& m) { SendBasebandPacket(m); }},
        {"bluetooth packet", 300, [this](Mutator& m) { SendBluetoothPacket(m); }},
        {"motion chip answer", 60, [this](Mutator& m) { BendMotionChip(m); }},
        {"compass chip answer", 40, [this](Mutator& m) { BendCompassChip(m); }},
        {"pressure chip answer", 40, [this](Mutator& m) { BendPressureChip(m); }},
        {"proximity chip answer", 40, [this](Mutator& m) { BendProximityChip(m); }},
    };
  }

  void Settle() override {
    board_.RunFor(board_.Jitter(300us));
    (void)board_.TryRunUntil([this] { return aop_.modem().idle() && !aop_.bluetooth().waiting(); },
                             60ms);
    for (const std::string& name : endpoints_) {
      AopHost::Endpoint& endpoint = aop_.hub().endpoint(name);
      (void)aop_.hub().TakeReports(name);
      endpoint.reports.clear();
      endpoint.doorbells.clear();
    }
  }

  /// A ring that makes no sense stops the hub, with the file and line of the check; a buffer of a
  /// shared-memory request that the kernel cannot map stops it too; the application's diagnostic
  /// commands stop it on the host's request; and so does a full queue of mailbox words, which
  /// this host's pace fills while a diagnostic command holds the main loop for a second.
  std::optional<std::string> PrescribedStop(std::string_view failure,
                                            std::string_view way) override {
    static constexpr std::string_view kStops[] = {
        "\"ringbuffer abort at iop_ringbuffer.h:", "\"scheduled panic\"",
        "\"user panic: ", "\"MBI queue overflow:"};
    std::optional<std::string> stop = Quoted(failure, kStops);
    static constexpr std::string_view kMappingStops[] = {"\"MMU out of tables: "};
    if (!stop && way == kSharedRequest) stop = Quoted(failure, kMappingStops);
    // A proximity chip that answered bent at its probe leaves no "prox" service, and the touch
    // service's registration with it is then a fatal assertion.
    static constexpr std::string_view kProbeStops[] = {"\"[AOPTouchDataSource.cpp:"};
    if (!stop && way == "boot" && bent_boot_) {
      stop = Quoted(failure, kProbeStops);
      // Without the object's address, which differs from run to run.
      const size_t open = stop ? stop->find('<') : std::string::npos;
      if (open != std::string::npos) stop->erase(open, stop->find('>', open) - open + 2);
    }
    return stop;
  }

  /// The echo on "misc", and samples from the motion chip once its answers are its own again.
  void CheckMainJob() override {
    AopHost& hub = aop_.hub();
    // A mutated word may have said that the host sleeps: it wakes, as its driver would.
    aop_.host().Send(hub.endpoint("misc").number, mailbox::Word(MailboxType::kHostOn));
    board_.RunFor(1ms);
    const std::string text = "echo from the host";
    const AopHost::Reply reply =
        hub.Call("misc", 0, spu::opcode::kPing, std::as_bytes(std::span(text)));
    const std::string back(reinterpret_cast<const char*>(reply.payload.data()),
                           reply.payload.size());
    if (reply.status != 0 || back != text)
      Fail("the echo on \"misc\" came back with status %#x and \"%s\"", reply.status, back.c_str());
    CheckAccelSamples();
  }

 private:
  const std::string& PickEndpoint(Mutator& m) {
    // Half the traffic goes to "misc", whose services are the most varied.
    return m.OneIn(2) ? endpoints_.front() : m.Pick(std::span<const std::string>(endpoints_));
  }

  uint32_t PickKey(Mutator& m, const std::string& endpoint) {
    const std::vector<uint32_t>& keys = keys_[endpoint];
    if (keys.empty() || m.OneIn(16)) return static_cast<uint32_t>(m.Interesting(32));
    return m.Pick(std::span<const uint32_t>(keys));
  }

  /// Writes a message into the endpoint's inbound ring and rings; a full ring is left as it is.
  void Deliver(const std::string& name, uint32_t key, std::span<const std::byte> message) {
    AopHost::Endpoint& endpoint = aop_.hub().endpoint(name);
    if (!endpoint.ready || !endpoint.inbound.Write(message, key)) return;
    aop_.host().Send(endpoint.number, mailbox::Word(MailboxType::kHostDoorbell));
  }

  void SendRecord(Mutator& m, bool mutate = true) {
    const std::string& name = PickEndpoint(m);
    AopHost::Endpoint& endpoint = aop_.hub().endpoint(name);
    const Request& request = m.Pick(std::span<const Request>(ValidRequests()));
    std::vector<std::byte> message = aop_.hub().Message(
        endpoint, request.report_class, request.opcode, ++endpoint.sequence, request.input);
    if (mutate) m.MutateBytes(message, kMostMessage);
    if (message.empty()) message.push_back(std::byte{0});
    Deliver(name, PickKey(m, name), message);
  }

  void SendSharedRequest(Mutator& m) {
    const std::string& name = PickEndpoint(m);
    AopHost::Endpoint& endpoint = aop_.hub().endpoint(name);
    const Request& request = m.Pick(std::span<const Request>(ValidRequests()));
    const std::span<std::byte> input = shared_in_.bytes;
    std::ranges::copy(request.input, input.begin());
    spu::wire::SharedMemoryRequest shared{};
    shared.input_address = shared_in_.address;
    shared.input_size = static_cast<uint32_t>(request.input.size());
    shared.output_address = shared_out_.address;
    shared.output_size = 256;
    switch (m.Below(4)) {
      case 0:
        shared.input_address = m.MutateAddress(shared_in_.address, input.size());
        break;
      case 1:
        shared.output_address = m.MutateAddress(shared_out_.address, shared_out_.bytes.size());
        break;
      case 2:
        shared.input_size = static_cast<uint32_t>(m.MutateLength(shared.input_size));
        break;
      default:
        shared.output_size = static_cast<uint32_t>(m.MutateLength(shared.output_size));
    }
    // A host address outside the arena, where the endpoints' rings lie, moves into the arena.
    shared.input_address = confine_(shared.input_address);
    shared.output_address = confine_(shared.output_address);
    // A size of megabytes takes translation tables that the hub may not have, which stops it:
    // now and then only, so that most requests reach the services.
    if (!m.OneIn(64)) {
      shared.input_size = shared.input_size % kMostSharedSize;
      shared.output_size = shared.output_size % kMostSharedSize;
    }
    Deliver(name, PickKey(m, name),
            aop_.hub().Message(endpoint, 3, request.opcode, ++endpoint.sequence,
                               base::BytesOf(shared)));
    // The host changes the input while the hub may be reading it.
    std::vector<std::byte> changed(request.input.begin(), request.input.end());
    m.MutateBytes(changed, 64);
    board_.After(board_.Jitter(20us), [input, changed] {
      std::ranges::copy(std::span(changed).first(std::min(changed.size(), input.size())),
                        input.begin());
    });
  }

  /// The host's write index, or the ring's size, rewritten; then the host rings, and afterwards
  /// mends the ring as a driver that recovers would: its size back, and nothing waiting.
  void BendRingIndices(Mutator& m) {
    const std::string& name = PickEndpoint(m);
    AopHost::Endpoint& endpoint = aop_.hub().endpoint(name);
    if (!endpoint.ready) return;
    const std::span<std::byte> ring = endpoint.inbound.bytes();
    using Header = vrn::wire::RingHeader;
    const auto word = [&](size_t offset) -> std::byte* { return ring.data() + offset; };
    uint32_t size, read, write;
    std::memcpy(&size, word(offsetof(Header, data_size)), 4);
    std::memcpy(&read, word(offsetof(Header, read_index)), 4);
    std::memcpy(&write, word(offsetof(Header, write_index)), 4);
    // Mostly an index within the ring, which the hub cannot tell from a true one; now and then
    // one that it must see is corrupt, which stops it.
    size_t field = offsetof(Header, write_index);
    uint32_t bent = static_cast<uint32_t>(m.Below(size / vrn::wire::kRingRecordAlignment)) *
                    vrn::wire::kRingRecordAlignment;
    if (m.OneIn(32)) {
      field = m.OneIn(2) ? offsetof(Header, data_size) : offsetof(Header, write_index);
      bent = static_cast<uint32_t>(m.OneIn(2) ? m.MutateWord(write, 32) : m.MutateLength(size));
    }
    std::memcpy(word(field), &bent, 4);
    aop_.host().Send(endpoint.number, mailbox::Word(MailboxType::kHostDoorbell));
    board_.RunFor(board_.Jitter(200us));
    std::memcpy(word(offsetof(Header, data_size)), &size, 4);
    std::memcpy(&read, word(offsetof(Header, read_index)), 4);
    std::memcpy(word(offsetof(Header, write_index)), &read, 4);
  }

  void SendMailboxWord(Mutator& m) {
    static constexpr MailboxType kFromHost[] = {
        MailboxType::kHostDoorbell,      MailboxType::kHostOn,    MailboxType::kHostOff,
        MailboxType::kHelloAcknowledged, MailboxType::kAllocated, MailboxType::kHandshakeStep,
    };
    const AopHost::Endpoint& endpoint = aop_.hub().endpoint(PickEndpoint(m));
    const MailboxType type = m.Pick(std::span<const MailboxType>(kFromHost));
    uint64_t payload = 0;
    if (type == MailboxType::kAllocated) payload = endpoint.allocation.address;
    uint64_t word = mailbox::Word(type, m.OneIn(2) ? m.MutateWord(payload, 48) : payload);
    if (m.OneIn(8)) word = m.MutateWord(word, 56);
    // A late step of the handshake places the endpoint's rings anew, where the host's are not.
    switch (static_cast<MailboxType>(mailbox::kType.in(word))) {
      case MailboxType::kHelloAcknowledged:
      case MailboxType::kAllocated:
      case MailboxType::kHandshakeStep:
        replaced_.insert(endpoint.name);
        break;
      default:
        break;
    }
    aop_.host().Send(endpoint.number, word);
    if (type == MailboxType::kHostOff) {
      board_.RunFor(board_.Jitter(200us));
      aop_.host().Send(endpoint.number, mailbox::Word(MailboxType::kHostOn));
    }
  }

  void SendBasebandPacket(Mutator& m) {
    static constexpr uint8_t kTypes[] = {link::baseband_type::kRequest,
                                         link::baseband_type::kServiceRequest,
                                         link::baseband_type::kReply, link::baseband_type::kEvent};
    std::vector<uint8_t> payload = {'@', 3, 0, 1, 2};
    payload.resize(m.Below(3) == 0 ? m.Below(300) : 3);
    const uint8_t type = m.Pick(std::span<const uint8_t>(kTypes));
    if (m.OneIn(2)) {
      aop_.modem().Send(type, std::move(payload), static_cast<uint8_t>(m.Below(2)), m.OneIn(8),
                        1 + m.Below(64));
      return;
    }
    const size_t length = payload.size() + link::kBasebandOverhead;
    std::vector<std::byte> message = Bytes({'P', 'E', 'L', type, static_cast<uint8_t>(length),
                                            static_cast<uint8_t>(length >> 8), 0, 1});
    for (const uint8_t byte : payload) message.push_back(std::byte{byte});
    m.MutateBytes(message, link::kWindowBytes);
    std::vector<uint8_t> raw = Raw(message);
    // Most mutations keep a CRC that matches, so that they reach what lies behind it.
    if (raw.size() >= 2 && m.Below(4) != 0) {
      const uint16_t crc = ModbusCrc(std::span(raw).first(raw.size() - 2));
      raw[raw.size() - 2] = static_cast<uint8_t>(crc);
      raw[raw.size() - 1] = static_cast<uint8_t>(crc >> 8);
    }
    raw.resize(std::min<size_t>(raw.size(), link::kWindowBytes));
    aop_.modem().SendRaw(std::move(raw));
  }

  void SendBluetoothPacket(Mutator& m) {
    std::vector<std::byte> payload = Bytes({1, 2, 3, 4});
    m.MutateBytes(payload, link::kBluetoothBufferBytes + 8);
    std::vector<uint8_t> raw = Raw(payload);
    if (m.OneIn(3)) {
      const auto length = static_cast<uint8_t>(m.MutateLength(raw.size()));
      aop_.bluetooth().SendWithLength(length, std::move(raw));
    } else {
      aop_.bluetooth().Send(static_cast<uint8_t>(m.Below(4)), std::move(raw),
                            static_cast<uint8_t>(m.Below(4)));
    }
  }

  /// Accelerometer reports come at the rate asked for, unless the host's own late handshake
  /// words have moved the endpoint's rings or the chip answered bent at its probe.
  void CheckAccelSamples() {
    if (replaced_.contains(std::string(kAccel.endpoint))) return;
    // A chip that answered bent at its probe may have been found wanting: then the endpoint has
    // no accelerometer service, and what the host asks of it is dropped.
    if (bent_boot_) return;
    constexpr uint16_t kAccelReport = 194;
    AopHost& hub = aop_.hub();
    const std::string endpoint(kAccel.endpoint);
    (void)hub.TakeReports(endpoint);
    const uint32_t status = SetInterval(kAccel, kAccel.interval);
    board_.RunFor(100ms);
    size_t samples = 0;
    for (const AopHost::Report& report : hub.TakeReports(endpoint))
      samples += report.type == kAccelReport ? 1 : 0;
    (void)SetInterval(kAccel, 0);
    if (status != spu::kOk || samples < 5)
      Fail("the accelerometer started with status %#x and gave %zu samples in 100 ms", status,
           samples);
  }

  /// A mutated word may have said that the host sleeps, and the hub then holds what it answers:
  /// the host wakes the endpoint first, as its driver would before it calls.
  void Wake(std::string_view endpoint) {
    aop_.host().Send(aop_.hub().endpoint(std::string(endpoint)).number,
                     mailbox::Word(MailboxType::kHostOn));
    board_.RunFor(1ms);
  }

  uint32_t SetInterval(const SensorService& service, uint32_t interval) {
    Wake(service.endpoint);
    return aop_.hub()
        .SetProperty(std::string(service.endpoint), service.key, 0, base::BytesOf(interval))
        .status;
  }

  /// The same without waiting for the answer, which Settle drops: a bent word may have spoiled
  /// the endpoint's rings before, by the host's own doing, and then no answer comes.
  void PostInterval(const SensorService& service, uint32_t interval) {
    Wake(service.endpoint);
    const std::string name(service.endpoint);
    AopHost::Endpoint& endpoint = aop_.hub().endpoint(name);
    std::vector<std::byte> input(sizeof(uint32_t));
    const uint32_t property = 0;
    for (const std::byte byte : base::BytesOf(property)) input.push_back(byte);
    for (const std::byte byte : base::BytesOf(interval)) input.push_back(byte);
    Deliver(name, service.key,
            aop_.hub().Message(endpoint, 1, spu::opcode::kSetProperty, ++endpoint.sequence, input));
    board_.RunFor(1ms);
  }

  /// The bend of one message: the chip's reads answer through it while the hub samples, and
  /// then the chip answers as it stands again. It draws from the one generator as reads come.
  AnswerBend MakeBend(Mutator& m, ChipBend kind) {
    const uint64_t every = uint64_t{1} << m.Below(6);
    const uint8_t constant = m.OneIn(2) ? 0x00 : 0xFF;
    const uint64_t nth = m.Below(64);
    struct State {
      uint64_t reads = 0;
      std::optional<uint32_t> stuck;
      uint8_t stuck_value = 0;
    };
    auto state = std::make_shared<State>();
    state->stuck_value = static_cast<uint8_t>(m.Interesting(8));
    return [&m, kind, every, constant, nth, state](uint32_t address, uint8_t value) -> uint8_t {
      const uint64_t read = state->reads++;
      switch (kind) {
        case ChipBend::kOneRead:
          return read == nth ? static_cast<uint8_t>(m.MutateWord(value, 8)) : value;
        case ChipBend::kStuckRegister:
          // The register of the n-th read answers one value from then on.
          if (read == nth) state->stuck = address;
          return state->stuck == address ? state->stuck_value : value;
        case ChipBend::kNoise:
          return m.OneIn(every) ? static_cast<uint8_t>(m.MutateWord(value, 8)) : value;
        case ChipBend::kConstant:
          return constant;
        default:
          return value;
      }
    };
  }

  /// Lets the hub read the chip for a while with `bend` in place; an I2C chip's bus may refuse
  /// addresses instead.
  /// Any bend but the bus's refusals.
  static ChipBend PickBend(Mutator& m) {
    return static_cast<ChipBend>(m.Below(static_cast<uint64_t>(ChipBend::kRefusals)));
  }

  template <typename Chip>
  void WhileBent(Mutator& m, Chip& chip, I2cBus* bus, Duration span) {
    auto kind = static_cast<ChipBend>(m.Below(static_cast<uint64_t>(ChipBend::kCount)));
    if (kind == ChipBend::kRefusals && bus == nullptr) kind = ChipBend::kNoise;
    if (kind == ChipBend::kRefusals) {
      bus->RefuseNext(static_cast<unsigned>(1 + m.Below(6)));
    } else {
      chip.BendAnswers(MakeBend(m, kind));
    }
    board_.RunFor(board_.Jitter(span));
    chip.BendAnswers({});
    if (bus != nullptr) bus->RefuseNext(0);
  }

  /// The accelerometer, and now and then the gyroscope with it, sample through a bent chip.
  void BendMotionChip(Mutator& m) {
    const bool gyro = m.OneIn(2);
    PostInterval(kAccel, kAccel.interval);
    if (gyro) PostInterval(kGyro, kGyro.interval);
    WhileBent(m, aop_.imu(), nullptr, 40ms);
    PostInterval(kAccel, 0);
    if (gyro) PostInterval(kGyro, 0);
  }

  void BendCompassChip(Mutator& m) {
    PostInterval(kCompass, kCompass.interval);
    WhileBent(m, aop_.magnetometer(), &aop_.buses().i2c(spu::magnetometer::kScm), 40ms);
    PostInterval(kCompass, 0);
  }

  void BendPressureChip(Mutator& m) {
    PostInterval(kPressure, kPressure.interval);
    WhileBent(m, aop_.barometer(), &aop_.buses().i2c(spu::barometer::kScm), 100ms);
    PostInterval(kPressure, 0);
  }

  /// The proximity sensor's reports that the host reads back from the chip.
  void BendProximityChip(Mutator& m) {
    namespace report = spu::proximity::report;
    static constexpr uint8_t kReports[] = {report::kVersion, report::kStatusFlags,
                                           report::kErrorCounters};
    const std::byte id{m.Pick(std::span<const uint8_t>(kReports))};
    auto kind = static_cast<ChipBend>(m.Below(static_cast<uint64_t>(ChipBend::kCount)));
    I2cBus& bus = aop_.buses().i2c(spu::proximity::board::kScm);
    if (kind == ChipBend::kRefusals) {
      bus.RefuseNext(static_cast<unsigned>(1 + m.Below(6)));
    } else {
      aop_.proximity().BendAnswers(MakeBend(m, kind));
    }
    Wake(kProximity.endpoint);
    const std::string name(kProximity.endpoint);
    AopHost::Endpoint& endpoint = aop_.hub().endpoint(name);
    const std::byte input[] = {std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, id};
    Deliver(name, kProximity.key,
            aop_.hub().Message(endpoint, 1, spu::opcode::kGetReport, ++endpoint.sequence, input));
    board_.RunFor(board_.Jitter(4ms));
    aop_.proximity().BendAnswers({});
    bus.RefuseNext(0);
  }

  Board& board_;
  AopBoard aop_;
  bool bent_boot_ = false;              ///< The chips answered bent while the hub started.
  std::set<std::string> replaced_;      ///< Endpoints that took a late handshake word.
  std::vector<std::string> endpoints_;  ///< "misc" first.
  std::map<std::string, std::vector<uint32_t>> keys_;
  HostBuffer arena_;
  ArenaConfinement confine_;
  HostBuffer shared_in_;
  HostBuffer shared_out_;
};

}  // namespace

std::unique_ptr<HostileTarget> MakeHostileTarget(Board& board) {
  return std::make_unique<AopTarget>(board);
}

}  // namespace rig
