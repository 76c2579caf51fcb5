// The neural engine's image through its host's protocol: start-up, the controller's commands, and
// programs loaded from host memory, broken ones among them.
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace ombrel_scenario;
using testing::HasSubstr;
using testing::Not;

TEST_F(OmbrelImage, BootsAndAnswersTheControllersCommands) {
  sCBryxCmdConfigGet config{.header = Header(CBRYX_CMD_CONFIG_GET)};
  config = Command(config);
  EXPECT_EQ(config.timestamp_frequency, 6'000'000u);
  EXPECT_EQ(config.streams, 3u);

  const auto status = [&](uint16_t id) { return Command(Header(id)).status.get(); };
  EXPECT_EQ(status(CBRYX_CMD_RESET), Status::kDone);
  EXPECT_EQ(status(CBRYX_CMD_START), Status::kDone);
  EXPECT_EQ(status(CBRYX_CMD_RESET), Status::kNotDone);  // No reset while started.
  EXPECT_EQ(status(CBRYX_CMD_STOP), Status::kDone);

  const sCBryxCmdWord ping{.header = {.host_word = 0x1234, .id = CBRYX_CMD_PING}, .value = 77};
  const sCBryxCmdWord echoed = Command(ping);
  EXPECT_EQ(std::memcmp(&echoed, &ping, sizeof ping), 0);

  sCBryxCmdResourceInfo resources{.header = Header(CBRYX_CMD_RESOURCE_INFO_GET)};
  resources = Command(resources);
  EXPECT_EQ(resources.maxProgram, 240u);
  EXPECT_EQ(resources.maxProcess, 496u);
  EXPECT_EQ(resources.maxProcPerProg, 128u);
}

/// The build information answers in the host's record, 168 bytes, a text of at most 31 characters
/// and its NUL in each 32-byte field; the platform's name is padded with NULs to the field's end.
TEST_F(OmbrelImage, AnswersItsBuildInThe168BytesOfItsLayout) {
  std::array<std::byte, 168> request;
  request.fill(std::byte{0xA5});
  (void)base::Store(request, Header(CBRYX_CMD_BUILDINFO));
  const auto reply = image.host().Call("IO", request, 0);
  ASSERT_EQ(reply.record.size(), 168u);
  EXPECT_EQ(As<CommandHeader>(reply).status, Status::kDone);
  const auto text = [&](size_t offset) {
    const auto field = std::span(reply.record).subspan(offset, 32);
    const auto end = std::ranges::find(field, std::byte{0});
    EXPECT_NE(end, field.end()) << "no NUL in the field at " << offset;
    return std::string(reinterpret_cast<const char*>(field.data()), end - field.begin());
  };
  EXPECT_EQ(text(8), "Pelor");
  for (size_t i = 8 + 5; i < 40; ++i) EXPECT_EQ(reply.record[i], std::byte{0}) << i;
  EXPECT_THAT(text(40), testing::MatchesRegex("[A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4} - "
                                              "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]"));
  EXPECT_FALSE(text(72).empty());
  EXPECT_EQ(text(104), "Tavo OS");
  EXPECT_EQ(text(136), "1.0.0");
}

/// The description keeps the sixteen newest commands, newest first, numbered from the first. Only
/// ids are kept, so each shows channel 0.
TEST_F(OmbrelImage, DescribesItsSixteenNewestCommands) {
  rig::DebugClient debug{image.host()};
  EXPECT_THAT(debug.Info("OMBREL"),
              HasSubstr("  Command log [Last issued first]:\n    No commands issued so far.\n"));
  for (int i = 0; i < 20; ++i) (void)Command(Header(i % 2 == 0 ? CBRYX_CMD_PING : CBRYX_CMD_RESET));
  const std::string info = debug.Info("OMBREL");
  EXPECT_THAT(info, HasSubstr("  Command log [Last issued first]:\n"
                              "    [00000019] -> [CH 0] 0x000002 [CBRYX_CMD_RESET]\n"
                              "    [00000018] -> [CH 0] 0x000011 [CBRYX_CMD_PING]\n"));
  EXPECT_THAT(info, HasSubstr("    [00000004] -> [CH 0] 0x000011 [CBRYX_CMD_PING]\n"));
  EXPECT_THAT(info, Not(HasSubstr("[00000003]")));
}

TEST_F(OmbrelImage, TimeProfileCommandsAnswerAndChangeNothingWithoutAProfiler) {
  const struct {
    uint16_t id;
    const char* name;
  } commands[] = {{CBRYX_CMD_TIMEPROFILE_START, "CBRYX_CMD_TIMEPROFILE_START"},
                  {CBRYX_CMD_TIMEPROFILE_STOP, "CBRYX_CMD_TIMEPROFILE_STOP"},
                  {CBRYX_CMD_TIMEPROFILE_SHOW, "CBRYX_CMD_TIMEPROFILE_SHOW"}};
  (void)Command(sCBryxCmdPrintEnable{.header = Header(CBRYX_CMD_PRINT_ENABLE), .enable = 1});
  for (const auto& [id, name] : commands) {
    const CommandHeader sent{.host_word = 0x5A5A, .id = id};
    const CommandHeader answered = Command(sent);
    EXPECT_EQ(std::memcmp(&answered, &sent, sizeof sent), 0) << name;
    image.host().AwaitLog(rig::Format("[OMBREL] CMD = %#04x [%s]\n", id, name));
  }
  EXPECT_FALSE(image.host().log().Contains("Profiling:"));
  sCBryxCmdConfigGet config{.header = Header(CBRYX_CMD_CONFIG_GET)};
  EXPECT_EQ(Command(config).timestamp_frequency, 6'000'000u);
}

TEST_F(OmbrelImage, LoadsProgramPAndGivesItAProcess) {
  const sCBryxCmdProgramLoad loaded = Load();
  ASSERT_EQ(loaded.header.status, Status::kDone);
  EXPECT_EQ(loaded.mode, 0u);

  sCBryxCmdStatsBufferSizeV0 stats{.header = Header(CBRYX_CMD_STATS_BUFFER_SIZE_GET),
                                   .program_id = 0};
  stats = Command(stats);
  EXPECT_EQ(stats.size, StatsBufferSize(p::kDebugEvents + 4 * 3));  // Edges, and checks on all.

  sCBryxCmdCreateProcess create{.header = Header(CBRYX_CMD_CREATE_PROCESS), .programId = 0};
  create = Command(create);
  ASSERT_EQ(create.header.status, Status::kDone);
  EXPECT_EQ(create.processId, 0u);

  // A program with a live process stays; after the process is gone it is unloaded.
  sCBryxCmdWord unload{.header = Header(CBRYX_CMD_UNLOAD_PROGRAM), .value = 0};
  EXPECT_EQ(Command(unload).header.status, Status::kFailed);
  const sCBryxCmdTerminateProcess terminate{
      .header = Header(CBRYX_CMD_TERMINATE_PROCESS), .programId = 0, .processId = 0};
  EXPECT_EQ(Command(terminate).header.status, Status::kDone);
  EXPECT_EQ(Command(unload).header.status, Status::kDone);
}

TEST_F(OmbrelImage, RefusesTheInvalidProgramIdAndNamesTheCheck) {
  ASSERT_EQ(Load().header.status, Status::kDone);
  sCBryxCmdCreateProcess create{.header = Header(CBRYX_CMD_CREATE_PROCESS),
                                .programId = 0xFFFF'FFFF};
  create = Command(create);
  EXPECT_EQ(create.header.status, Status::kFailed);
  EXPECT_EQ(create.processId, 0xFFFF'FFFFu);
  image.host().AwaitLog("pCmd->programId != (0xFFFFFFFF)\n");

  const sCBryxCmdTerminateProcess terminate{
      .header = Header(CBRYX_CMD_TERMINATE_PROCESS), .programId = 0xFFFF'FFFF, .processId = 0};
  EXPECT_EQ(Command(terminate).header.status, Status::kFailed);
  image.host().AwaitLog("pCmd->programId != ECBryxCmdId_Invalid\n");
}

/// Copies of P, each broken in one way that must be refused before anything of it is written.
struct Hostile {
  const char* name;
  std::function<void(PlacedProgram&)> edit;
};

TEST_F(OmbrelImage, RefusesHostileProgramsAndStillLoadsGoodOnes) {
  const auto td_prop = [](PlacedProgram& p) { return p.Section(p.load.tdPropSection); };
  const auto td_entry = [&](PlacedProgram& p, uint32_t k) {
    return td_prop(p).subspan(kListEntries + k * sizeof(TdPropEntry), sizeof(TdPropEntry));
  };
  const auto set_u32 = [](std::span<std::byte> bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
  };
  const Hostile cases[] = {
      {"section in firmware RAM", [](PlacedProgram& p) { p.load.tdSection.buffer = 0xB000'0000; }},
      {"section past the window",
       [](PlacedProgram& p) { p.load.kernelSection.size = 0xFFFF'FF00; }},
      {"TD offset past the section",
       [&](PlacedProgram& p) { set_u32(td_entry(p, 3), 4, 0x10'0000); }},
      {"TD length past the section",
       [&](PlacedProgram& p) { set_u32(td_entry(p, 3), 8, 0x10'0000); }},
      {"TD count past the table", [&](PlacedProgram& p) { set_u32(td_prop(p), 0, 1000); }},
      {"operation count past the section",
       [&](PlacedProgram& p) { set_u32(p.Section(p.load.operationSection), 0, 128); }},
      {"procedure item past the section",
       [&](PlacedProgram& p) { set_u32(p.Section(p.load.procedureSection), 4, 0x8000); }},
      {"task id against the table", [&](PlacedProgram& p) { set_u32(td_entry(p, 2), 0, 7); }},
      {"TD record past the register image",
       [&](PlacedProgram& p) {
         const uint32_t record = td_record::kWordIndex.with(0u, kRegisterWords - 1) |
                                 td_record::kWordsMinusOne.with(0u, 1);
         set_u32(p.Section(p.load.tdSection), 2 * p::kTdStride + kShortTdHeader, record);
       }},
      {"engine mask",
       [&](PlacedProgram& p) {
         set_u32(p.Section(p.load.tdSection), 2 * p::kTdStride + 24, 0x00FF'0000);
       }},
  };
  for (const Hostile& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    const sCBryxCmdProgramLoad refused = Load(hostile.edit);
    EXPECT_EQ(refused.header.status, Status::kFailed);
    EXPECT_EQ(refused.mode, ECBryxCmdId_Invalid);
  }
  const sCBryxCmdProgramLoad good = Load();
  EXPECT_EQ(good.header.status, Status::kDone);
  // The eight refused after the window check gave their ids back, to the end of the free list.
  EXPECT_EQ(good.mode, 8u);
}

// The generic, TD and TD-property sections are the ones that a program cannot do without.
TEST_F(OmbrelImage, RefusesAProgramWithoutATdPropertySectionAndNamesTheCheck) {
  const sCBryxCmdProgramLoad refused =
      Load([](PlacedProgram& p) { p.load.tdPropSection.size = 0; });
  EXPECT_EQ(refused.header.status, Status::kFailed);
  EXPECT_EQ(refused.mode, ECBryxCmdId_Invalid);
  EXPECT_TRUE(image.host().log().Contains("pbuf->size != 0\n"));
  EXPECT_FALSE(image.host().log().Contains("Map tdPropSection failed"));
  EXPECT_EQ(Load().header.status, Status::kDone);
}

TEST_F(OmbrelImage, RefusesShortAndOverlongProcedureCalls) {
  ASSERT_EQ(Load().header.status, Status::kDone);
  sCBryxCmdCreateProcess create{.header = Header(CBRYX_CMD_CREATE_PROCESS), .programId = 0};
  ASSERT_EQ(Command(create).header.status, Status::kDone);

  sCBryxCmdProcedureCall call = CallOfP(0, 0, 0x400'0000, 0x400'1000, 2, 0x55);
  call.nbfOfbuffers = 65;
  const auto reply = image.host().Call("IO", Bytes(call).first(ProcedureCallSize(2)), 0);
  EXPECT_EQ(As<CommandHeader>(reply).status, Status::kFailed);

  call.nbfOfbuffers = 2;
  const auto short_reply = image.host().Call("IO", Bytes(call).first(ProcedureCallSize(1)), 0);
  EXPECT_EQ(As<CommandHeader>(short_reply).status, Status::kFailed);

  const auto good = image.host().Call("IO", Bytes(call).first(ProcedureCallSize(2)), 0);
  EXPECT_EQ(As<CommandHeader>(good).status, Status::kDone);
}

/// Commands whose fields do not fit the host's record are answered as failed, in the record's own
/// length.
TEST_F(OmbrelImage, AnswersNoFieldPastAShortRecord) {
  const uint16_t ids[] = {CBRYX_CMD_BUILDINFO,       CBRYX_CMD_RESOURCE_INFO_GET,
                          CBRYX_CMD_MCACHE_SIZE_GET, CBRYX_CMD_LOAD_PROGRAM,
                          CBRYX_CMD_CREATE_PROCESS,  CBRYX_CMD_CH_PROPERTY_WRITE};
  for (const uint16_t id : ids) {
    SCOPED_TRACE(id);
    const auto reply = image.host().Call("IO", Bytes(Header(id)), sizeof(CommandHeader));
    EXPECT_EQ(As<CommandHeader>(reply).status, Status::kFailed);
    EXPECT_EQ(reply.record.size(), sizeof(CommandHeader));
  }
}

/// Each slot comes back, in its turn, with the reply length that the host allowed, whether the
/// record holds no header or the host allowed no reply at all: a slot kept would put every later
/// answer into the slot before its own.
TEST_F(OmbrelImage, GivesEverySlotBackAtAnyReplyLength) {
  const uint32_t record = image.memory().Allocate(sizeof(sCBryxCmdWord));
  const sCBryxCmdWord ping{.header = {.host_word = 0x1234, .id = CBRYX_CMD_PING}, .value = 77};
  image.memory().WriteBytes(record, Bytes(ping));
  struct Case {
    uint32_t length, argument;
  };
  const Case cases[] = {{0, 0}, {4, 0}, {4, 4}, {sizeof ping, 0}, {sizeof ping, sizeof ping}};
  std::vector<std::optional<rig::Slot>> answers(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    image.host().channel("IO").Send({record, cases[i].length, cases[i].argument},
                                    [&answers, i](const rig::Slot& slot) { answers[i] = slot; });
  }
  const sCBryxCmdConfigGet config =
      Command(sCBryxCmdConfigGet{.header = Header(CBRYX_CMD_CONFIG_GET)});
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(answers[i].has_value());
    EXPECT_EQ(answers[i]->address, record);
    EXPECT_EQ(answers[i]->length, cases[i].argument);
  }
  EXPECT_EQ(config.header.status, Status::kDone);
  EXPECT_EQ(config.streams, 3u);
  EXPECT_TRUE(image.host().channel("IO").idle());
}

}  // namespace
