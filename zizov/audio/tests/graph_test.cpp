// The property table, the node's state machine and the chains, driven as the controller and the
// drivers drive them, with a provider and nodes of the test's own.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "zizov/audio/core/Chain.h"
#include "zizov/audio/tests/test_provider.h"

namespace audio {
namespace {

// A shorter write lowers the size the property has from then on. The bound 16 bytes become 12
// after a 12-byte write, so reads return 12, and the bound is then 12 for later writes too.
TEST(PropertyTable, DataPropertiesShrinkToTheirLastWrite) {
  StaticPropertyTable<4> table;
  uint8_t storage[16]{};
  table.bindData(300, storage, 16, PropertyAccess::kReadWrite);
  PropertyDescriptor& d = *table.find(300);
  const uint8_t twelve[12] = {1, 2, 3};
  EXPECT_EQ(VelmoAOPAudioPropertyTable::SetPropertyData(d, twelve, 12), TableResult::kSuccess);
  uint8_t out[16];
  size_t size = 16;
  EXPECT_EQ(VelmoAOPAudioPropertyTable::GetPropertyData(d, out, &size), TableResult::kSuccess);
  EXPECT_EQ(size, 12u);
  // The property now holds 12 bytes, so even a write of the full 16 it was bound with is refused.
  EXPECT_EQ(VelmoAOPAudioPropertyTable::SetPropertyData(d, storage, 16),
            TableResult::kSizeMismatch);
  size = 8;  // Too small for the data: nothing is copied.
  EXPECT_EQ(VelmoAOPAudioPropertyTable::GetPropertyData(d, out, &size), TableResult::kSizeMismatch);
  EXPECT_EQ(size, 0u);
}

// A read-only property refuses a write of the right size, and a value property takes exactly one
// 32-bit word. A refused 8-byte write must leave the old value, 9, in place.
TEST(PropertyTable, AccessAndSizeAreChecked) {
  StaticPropertyTable<4> table;
  uint32_t word = 5;
  table.bindData(301, &word, 4, PropertyAccess::kReadOnly);
  uint32_t out = 0;
  size_t size = 4;
  EXPECT_EQ(VelmoAOPAudioPropertyTable::GetPropertyData(*table.find(301), &out, &size),
            TableResult::kSuccess);
  EXPECT_EQ(out, 5u);
  EXPECT_EQ(VelmoAOPAudioPropertyTable::SetPropertyData(*table.find(301), &out, 4),
            TableResult::kAccessRefused);
  table.setValue(302, 9);
  const uint64_t eight = 1;
  EXPECT_EQ(VelmoAOPAudioPropertyTable::SetPropertyData(*table.find(302), &eight, 8),
            TableResult::kSizeMismatch);
  EXPECT_EQ(table.value(302), 9u);
  // A read buffer too small for a value property gives kAccessRefused, whereas a data property
  // answers the same case with kSizeMismatch. Callers cannot test for one code only.
  size = 3;
  EXPECT_EQ(VelmoAOPAudioPropertyTable::GetPropertyData(*table.find(302), &out, &size),
            TableResult::kAccessRefused);
}

TEST(PropertyTable, GrowsByHeapBlocksUpToItsCap) {
  StaticPropertyTable<2> table;
  table.setValue(1, 1);
  table.setValue(18, 2);  // The same bucket as 1, behind it.
  EXPECT_EQ(table.value(1), 1u);
  EXPECT_EQ(table.value(18), 2u);
  EXPECT_EQ(table.longestChain(), 2u);
  // Ids 1 and 18 have used both built-in descriptors, so the next new id has to take its
  // descriptor from a heap block.
  EXPECT_EQ(table.freeDescriptors(), 0u);
  EXPECT_NE(table.findOrCreate(100), nullptr);  // A block of ten.
  EXPECT_EQ(table.freeDescriptors(), 9u);
  // Id 100 already has a descriptor, so the search starts at 101 and stops at the first id
  // refused. Ids 100 to id - 1 are then the ones that live in heap blocks, which makes id - 100
  // their count.
  uint32_t id = 101;
  while (table.findOrCreate(id) != nullptr) ++id;
  EXPECT_EQ(id - 100, VelmoAOPAudioPropertyTable::kBlockDescriptors *
                          VelmoAOPAudioPropertyTable::kMaxHeapBlocks);
  EXPECT_EQ(table.descriptorCount(), 2u + id - 100);
  EXPECT_EQ(table.value(id), 0u);  // Still answered, not kept.
}

/// Comes first, so that the table is there when the node is built on it.
struct TableHolder {
  NotificationEntryPool<4> pool;
  // Members are built in this order and destroyed in reverse, so the pool exists for the whole
  // life of the table that was given its address.
  StaticPropertyTable<30> nodeTable{&pool};
};

/// Records its hooks and state changes; a hook may be told to finish later.
class TestNode final : private TableHolder, public VelmoAOPAudioNode {
 public:
  // TableHolder is the first base listed, so nodeTable is already built when it is passed to the
  // node's constructor. The log is kept by reference, must outlive the node, and may be shared by
  // several nodes to show their relative order.
  TestNode(FourCC id, std::vector<std::string>& log)
      : VelmoAOPAudioNode(id, Code("test"), nodeTable, true), log_(log) {}

  bool powerUpPending = false;
  bool changePending = false;
  std::vector<uint32_t> changes;

  Status Transition(FourCC target) { return _stateTransistion(target); }

 protected:
  // Logs the node's name before the base class runs, then overwrites whatever the base put in
  // outPending. Setting the flag before the base call would let the base replace it, and
  // changePending would no longer decide the outcome.
  Status _performStateChange(uint32_t type, bool* outPending) override {
    changes.push_back(type);
    log_.push_back(Name());
    SPU_TRY(VelmoAOPAudioNode::_performStateChange(type, outPending));
    *outPending = changePending;
    return kOk;
  }
  // Only the power-up can be told to stay pending; the other three hooks report that they finished
  // at once. None of them calls the base class.
  Status _powerUp(bool* outPending) override { return Hook("up", powerUpPending, outPending); }
  Status _powerDown(bool* outPending) override { return Hook("down", false, outPending); }
  Status _startAudio(bool* outPending) override { return Hook("start", false, outPending); }
  Status _stopAudio(bool* outPending) override { return Hook("stop", false, outPending); }

 private:
  // Unpacks the identifier from its highest byte down, so Code("nodA") gives "nodA" in the log.
  std::string Name() {
    const FourCC id = getIdentifier();
    return {char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
  }
  Status Hook(const char* name, bool pending, bool* outPending) {
    log_.push_back(name);
    *outPending = pending;
    return kOk;
  }

  std::vector<std::string>& log_;
};

class GraphTest : public testing::Test {
 protected:
  void Add(VelmoAOPAudioNodeBase& node) { ASSERT_EQ(provider.nodes_.add(&node), kOk); }
  // Handles the nodes in the order they were added, and starts each one before the next is
  // initialised. Nodes added after this call are not booted.
  void Boot() {
    for (VelmoAOPAudioNodeBase* node : provider.nodes_.nodes()) {
      ASSERT_EQ(node->init(&provider, FakeLoop()), kOk);
      ASSERT_EQ(node->start(), kOk);
    }
  }

  std::vector<std::string> log;
  TestProvider provider;
};

// Each call made out of turn returns kNotPermitted: start before init, a second init, stop before
// start. The state reads "err " both before init and after free.
TEST_F(GraphTest, TheNodeLifeCycleRunsInOrder) {
  TestNode node(Code("nod1"), log);
  EXPECT_EQ(node.getState(), Code("err "));
  EXPECT_EQ(node.start(), kNotPermitted);
  Add(node);
  ASSERT_EQ(node.init(&provider, FakeLoop()), kOk);
  EXPECT_EQ(node.init(&provider, FakeLoop()), kNotPermitted);
  EXPECT_EQ(node.stop(), kNotPermitted);
  ASSERT_EQ(node.start(), kOk);
  EXPECT_EQ(node.getState(), Code("idle"));
  EXPECT_EQ(node.stop(), kOk);
  EXPECT_EQ(node.free(), kOk);
  EXPECT_EQ(node.getState(), Code("err "));
}

TEST_F(GraphTest, ThePowerFlagDrivesTheHooksAndAPendingHookLeavesTheState) {
  TestNode node(Code("nod1"), log);
  Add(node);
  Boot();
  // With the hook pending, the property write still succeeds and the pre-warmed flag is set, but
  // the state stays idle. The flag tells what was asked for, the state what was reached.
  node.powerUpPending = true;
  ASSERT_EQ(node.setProperty32(audio_property::kPreWarmed, 1), kOk);
  EXPECT_EQ(node.getState(), Code("idle"));
  EXPECT_TRUE(node.isPreWarmed());
  EXPECT_FALSE(node.powerEnableRequest());  // A power-up is in flight.
  // Clearing the flag runs the power-down hook at once, without waiting for the pending power-up
  // to finish.
  ASSERT_EQ(node.setProperty32(audio_property::kPreWarmed, 0), kOk);
  EXPECT_EQ(log, (std::vector<std::string>{"up", "down"}));
  EXPECT_EQ(node.getState(), Code("idle"));
  // Up, running, and a forced reset back down through stop and power-down.
  node.powerUpPending = false;
  ASSERT_EQ(node.setProperty32(audio_property::kPreWarmed, 1), kOk);
  ASSERT_EQ(node.setProperty32(audio_property::kIORunning, 1), kOk);
  EXPECT_EQ(node.getState(), Code("runn"));
  // Power cannot be taken away while IO runs. forceReset below gets there by stopping first and
  // then powering down, and it clears both flags.
  EXPECT_EQ(node.setProperty32(audio_property::kPreWarmed, 0), kNotPermitted);
  log.clear();
  ASSERT_EQ(node.forceReset(), kOk);
  EXPECT_EQ(log, (std::vector<std::string>{"stop", "down"}));
  EXPECT_EQ(node.getState(), Code("idle"));
  EXPECT_FALSE(node.isPreWarmed());
  EXPECT_FALSE(node.isIORunning());
}

TEST_F(GraphTest, ClientStatesNeedRoomForEveryManager) {
  TestNode node(Code("nod1"), log);
  StaticPropertyTable<8> table;
  FixedNodeVector<VelmoAOPAudioNode, 2> none;
  VelmoAOPAudioChain chain(Code("ch01"), table, none);
  Add(node);
  // The chain is listed as a manager but not as a node, so Boot does not initialise it. It still
  // counts as one manager in the client states.
  ASSERT_EQ(provider.managers_.add(&chain), kOk);
  Boot();
  uint32_t out[3];
  size_t size = 8;  // Count and one manager: exactly count + 1 words.
  EXPECT_EQ(node.getProperty(audio_property::kClientStates, out, &size), kNoSpace);
  // The buffer has to be larger than the words written: one count and one state make 8 bytes,
  // which is refused, and 9 passes. The array has 12 bytes, so the larger size is still within it.
  size = 9;
  ASSERT_EQ(node.getProperty(audio_property::kClientStates, out, &size), kOk);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[1], Code("na  "));  // The chain has not registered with this node.
}

/// A chain over two test nodes, with the completions it reports.
class ChainTest : public GraphTest {
 protected:
  // EXPECT is used because googletest's fatal ASSERT macros cannot be used in a constructor. The
  // down list holds the same nodes as the set in reverse order, so a test can tell which list a
  // chain followed.
  ChainTest() {
    EXPECT_EQ(set.add(&a), kOk);
    EXPECT_EQ(set.add(&b), kOk);
    EXPECT_EQ(down.add(&b), kOk);
    EXPECT_EQ(down.add(&a), kOk);
  }
  // The nodes go in before the chain, so both are started by the time the chain is initialised.
  // The chain is entered twice, as a node to be booted and as a manager.
  void BootChain(VelmoAOPAudioChain& chain) {
    Add(a);
    Add(b);
    Add(chain);
    ASSERT_EQ(provider.managers_.add(&chain), kOk);
    Boot();
  }
  static void Completed(Status result, const ClientPowerRequest* request) {
    completions.push_back({result, request->state});
  }
  // Returns the status of the property write; the completion reports its result separately through
  // completions. Without a completion, both the first word and the callback are zero.
  Status Request(VelmoAOPAudioChain& chain, FourCC state, bool withCompletion = true) {
    ClientPowerRequest request =
        VelmoAOPAudioChain::MakeRequest(withCompletion ? chain.getIdentifier() : 0, state, 1,
                                        withCompletion ? &ChainTest::Completed : nullptr);
    return chain.setProperty(ClientManagerProperties::kCurrentPowerRequest, &request,
                             sizeof request);
  }

  // Both nodes refer to the log in GraphTest, which as a base class member is built before them
  // and destroyed after them.
  TestNode a{Code("nodA"), log};
  TestNode b{Code("nodB"), log};
  FixedNodeVector<VelmoAOPAudioNode, 2> set;
  FixedNodeVector<VelmoAOPAudioNode, 2> down;
  StaticPropertyTable<8> chainTable;
  // Completed is static and has no fixture to write to, so its list is static as well. It outlives
  // each test, and SetUp must empty it or counts would carry over.
  inline static std::vector<std::pair<Status, FourCC>> completions;
  void SetUp() override { completions.clear(); }
};

TEST_F(ChainTest, ARequestStepsEveryNodeOneOrdinalAtATime) {
  VelmoAOPAudioChain chain(Code("ch01"), chainTable, set);
  BootChain(chain);
  ASSERT_EQ(Request(chain, Code("runn")), kOk);
  EXPECT_EQ(chain.getState(), Code("runn"));
  // One request for "runn" from idle reaches each node as four separate changes, not as one jump.
  EXPECT_EQ(a.changes, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(b.changes, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(a.getState(), Code("runn"));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0], (std::pair<Status, FourCC>{kOk, Code("runn")}));
  // The current state completes at once; a request whose first word is 0 queues no completion.
  ASSERT_EQ(Request(chain, Code("runn")), kOk);
  EXPECT_EQ(completions.size(), 2u);
  ASSERT_EQ(Request(chain, Code("idle"), false), kOk);
  EXPECT_EQ(completions.size(), 2u);
  // The last step into idle has its own type number, 107, and does not reuse one from the way up.
  EXPECT_EQ(a.changes.back(), 107u);
  // The node refuses a client step of two ordinals.
  EXPECT_EQ(a.checkIfReadyForStateChange(Code("ch01"), Code("pw1 "), nullptr), kNotPermitted);
}

TEST_F(ChainTest, AStepStillPendingMakesTheNextRequestBusy) {
  VelmoAOPAudioChain chain(Code("ch01"), chainTable, set);
  BootChain(chain);
  // Only b stays pending, yet that holds back the whole chain: its state remains idle while the
  // requested state already reads "pw0 ".
  b.changePending = true;
  ASSERT_EQ(Request(chain, Code("pw0 ")), kOk);
  EXPECT_EQ(chain.getState(), Code("idle"));
  uint32_t requested = 0;
  ASSERT_EQ(chain.getProperty32(ClientManagerProperties::kRequestedState, &requested), kOk);
  EXPECT_EQ(requested, Code("pw0 "));
  EXPECT_EQ(Request(chain, Code("pw1 ")), kBusy);
  // The refused request also gets its completion, so kBusy arrives both as the return value and
  // through the callback.
  ASSERT_EQ(completions.size(), 2u);
  EXPECT_EQ(completions[1].first, kBusy);
}

TEST_F(ChainTest, OnlyWholeRequestsAreRead) {
  VelmoAOPAudioChain chain(Code("ch01"), chainTable, set);
  BootChain(chain);
  uint8_t bytes[49]{};
  EXPECT_EQ(chain.setProperty(ClientManagerProperties::kCurrentPowerRequest, bytes, 49),
            kBadArgument);
  EXPECT_EQ(chain.setProperty(ClientManagerProperties::kCurrentPowerRequest, bytes, 40),
            kBadArgument);
  // The size is checked before any node is stepped, so a refused request leaves no trace in them.
  EXPECT_TRUE(a.changes.empty());
}

TEST_F(ChainTest, ASequenceChainStepsDownInItsOwnOrder) {
  VelmoAOPAudioSequenceChain chain(Code("sq01"), chainTable, set, &down);
  BootChain(chain);
  ASSERT_EQ(Request(chain, Code("pw0 ")), kOk);
  // Drops the names logged on the way up, which leaves only the order of the way down to compare.
  log.clear();
  ASSERT_EQ(Request(chain, Code("idle")), kOk);
  EXPECT_EQ(log, (std::vector<std::string>{"nodB", "nodA"}));
  // A list with a node outside the set is refused at init.
  TestNode stranger(Code("nodC"), log);
  FixedNodeVector<VelmoAOPAudioNode, 1> outside;
  ASSERT_EQ(outside.add(&stranger), kOk);
  StaticPropertyTable<8> table;
  VelmoAOPAudioSequenceChain bad(Code("sq02"), table, set, &outside);
  ASSERT_EQ(provider.managers_.add(&bad), kOk);
  // Boot has already run and this chain is not in the provider's node list, so the test calls init
  // itself.
  EXPECT_EQ(bad.init(&provider, FakeLoop()), kNoDevice);
}

TEST_F(ChainTest, WithoutADownSequenceTheNodeSetOrderServes) {
  VelmoAOPAudioSequenceChain chain(Code("sq01"), chainTable, set, nullptr);
  BootChain(chain);
  ASSERT_EQ(Request(chain, Code("pw0 ")), kOk);
  log.clear();
  ASSERT_EQ(Request(chain, Code("idle")), kOk);
  EXPECT_EQ(log, (std::vector<std::string>{"nodA", "nodB"}));
}

/// Three nodes for a list of two, as the input path would add them.
void AddThreeInputNodes(NodeList& list, VelmoAOPAudioNodeBase* (&nodes)[3]) {
  AUDIO_ADD_NODES(list, "inNodes", {{"io0", nodes[0]}, {"mbx0", nodes[1]}, {"kesl", nodes[2]}});
}

TEST(NodeListDeathTest, AFullListStopsTheSystemNamingTheListAndTheNodeThatDidNotFit) {
  // The pointers stay null because only the number of entries matters here.
  VelmoAOPAudioNodeBase* nodes[3] = {};
  // The same call succeeds with room for three, which shows that the stop below comes from the
  // list's capacity and not from the null entries.
  FixedNodeVector<VelmoAOPAudioNodeBase, 3> roomy;
  AddThreeInputNodes(roomy, nodes);
  EXPECT_EQ(roomy.count(), 3u);
  FixedNodeVector<VelmoAOPAudioNodeBase, 2> full;
  // EXPECT_DEATH runs the statement in a child process and matches the pattern against its error
  // output, so the panic does not end the test run. The third entry, "kesl", is the first that a
  // list of two cannot take.
  EXPECT_DEATH(AddThreeInputNodes(full, nodes),
               R"(audio panic\.\. cond fail: !\(inNodes\.AddNode\(&kesl\)\))");
}

}  // namespace
}  // namespace audio
