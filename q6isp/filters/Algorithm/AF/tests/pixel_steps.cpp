// Steps of the pixel engine on the focus test image, on both cores, until the PDAF filter runs it
// per frame: a pass over AFE records of a two-depth scene in both of its forms, and the task
// pool's life cycle with local requests.
//
// The records are encoded here the way the rig's AFE model encodes a scene (labelled synthetic:
// phase value s = dL / (f1 f2 f3) + f0, c = 1024, the smallest class whose |p| fits, count 1), so
// the scenario judges the pass by the scene's depth alone.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "hal/memory.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/engine/PixelEngine.h"
#include "q6isp/filters/PDAF/engine/PixelEngineSetup.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTaskPool.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CObject.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/pools.h"

namespace {

using PDAF::PixelEngine::Context;
using PDAF::PixelEngine::TileResult;

// Steps run on the debug agent's task, whose stack (9 KB on the real-time kernel) holds neither a
// mini map (6 KB) nor a task pool: those stay in data and on the heap.
constinit const PDAF::MiniMap kNoMiniMap{};

// A chunk of 16 x 8 tiles of 96 pixels on descriptor 0's focus layout (kind 1), one AFE window.
constexpr int32_t kTile = 96, kTilesX = 16, kTilesY = 8;
constexpr int32_t kCropX = 818, kCropY = 818;
constexpr uint32_t kColumns = kTile * kTilesX / 8, kCellRows = kTile * kTilesY / 8;
constexpr float kConversion[4] = {0.3f, 2.5f, 3.4f, 1.0f};

const PDAF::SensorDescr& Descriptor() {
  alignas(PDAF::SensorDescr) static unsigned char storage[sizeof(PDAF::SensorDescr)];
  static PDAF::SensorDescr* descr = nullptr;
  if (descr != nullptr) return *descr;
  descr = new (storage) PDAF::SensorDescr;
  std::memset(storage, 0, sizeof(storage));
  descr->focusLayout.count = 4;
  descr->focusLayout.areas[0] = {PDAF::H0, {18, 19, 262, 374, 16, 8}};
  descr->focusLayout.areas[1] = {PDAF::H1, {26, 19, 262, 374, 16, 8}};
  descr->focusLayout.areas[2] = {PDAF::V0, {22, 23, 524, 187, 8, 16}};
  descr->focusLayout.areas[3] = {PDAF::V1, {22, 31, 524, 187, 8, 16}};
  descr->focusGrid = {18, 18, 524, 374, 8, 8};
  descr->patternKind = 1;
  std::memcpy(descr->conversion, kConversion, sizeof(kConversion));
  descr->tuning.engine.poolWindow[0] = 1;
  descr->tuning.engine.focusMapAllowed = 1;
  descr->tuning.engine.focusMapWindow = 3;
  return *descr;
}

/// A texture sample of the site, about 0 with a spread of 1.
double Texture(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<double>(h & 0xFFFF) / 32768.0 - 1;
}

/// The record of a site whose scene is in focus at `sharp`, the lens at `lens`.
void Encode(uint16_t* record, uint32_t x, uint32_t y, double sharp, double lens) {
  constexpr double kScale[8] = {4, 4, 4, 8, 16, 32, 64, 64};
  const double sigma =
      (sharp - lens) / (kConversion[1] * kConversion[2] * kConversion[3]) + kConversion[0];
  uint16_t klass = 7;
  int32_t p = 4095;
  for (uint16_t k = 0; k < 8; ++k) {
    const double q = std::round(std::fabs(sigma) * 1024 / kScale[k]);
    if (q <= 4095) {
      klass = k, p = static_cast<int32_t>(q);
      break;
    }
  }
  if (sigma < 0) p = -p;
  record[0] = static_cast<uint16_t>(p * 8);
  record[1] = static_cast<uint16_t>(1024 * 8 | klass);
  record[2] = static_cast<uint16_t>(1024 << 4 | 1);  // Contrast 64: magnitude 1024, count 1.
  record[3] = static_cast<uint16_t>(std::lround((128 + 64 * Texture(x, y)) * 16));
}

/// The AFE records of the crop: left of tile column 7 sharp at `left`, right of column 8 at
/// `right`, flat between; two phase rows a cell row as the unit writes them (d = 2).
void FillPlane(uint16_t* plane, double left, double right, double lens) {
  std::memset(plane, 0, size_t{kColumns} * kCellRows * 2 * 8);
  const PDAF::FocusLayout& layout = Descriptor().focusLayout;
  for (int32_t a = 0; a < layout.count; ++a) {
    const PDAF::Grid& g = layout.areas[a].grid;
    const bool vertical = layout.areas[a].phase >= PDAF::V0;
    for (int32_t j = 0; j < g.countY; ++j) {
      for (int32_t i = 0; i < g.countX; ++i) {
        const int32_t x = g.originX + i * g.stepX, y = g.originY + j * g.stepY;
        if (x < kCropX || y < kCropY) continue;
        const uint32_t column = (x - kCropX) / 8, row = (y - kCropY) / 8;
        if (column >= kColumns || row >= kCellRows) continue;
        const uint32_t fromBottom = kCellRows - 1 - row;
        const uint32_t planeRow = !vertical        ? (row < 2 ? row : 2 * row - 2)
                                  : fromBottom < 2 ? 2 * kCellRows - 1 - fromBottom
                                                   : 2 * row + 3;
        uint16_t* record = plane + (size_t{planeRow} * kColumns + column) * 4;
        const uint32_t tileColumn = column / 12;
        if (tileColumn < 7) Encode(record, x, y, left, lens);
        if (tileColumn > 8) Encode(record, x, y, right, lens);
      }
    }
  }
}

void SetUpChunk(PDAF::Update& update, uint16_t lens, bool focusMap = false) {
  std::memset(&update, 0, sizeof(update));
  update.tileRect = {kCropX, kCropY, kTile * kTilesX, kTile * kTilesY};
  update.regionTileRect = update.tileRect;
  update.chunkTilesX = kTilesX, update.chunkTilesY = kTilesY;
  update.regionTilesX = kTilesX, update.regionTilesY = kTilesY;
  update.tileWidth = kTile, update.tileHeight = kTile;
  update.frame.focusPos = lens;
  update.frame.noiseA = 1, update.frame.noiseB = 1, update.frame.noiseC = 0.1f;
  update.frame.sensorGain = 1, update.frame.ispGain = 1, update.frame.lux = 400;
  update.frame.afe.windows[0] = update.tileRect;
  const PDAF::Sensor sensor{&Descriptor(), nullptr, 0, 0, 4224, 3024, 1, 1, 1};
  PDAF::UpdateSetup(sensor, 2, PDAF::DEFAULT, focusMap, 0, kNoMiniMap, update);
}

int64_t Sixteenths(float defocus) { return std::lround(defocus * 16) & 0xFFFF; }

/// a, b: the left and right in-focus positions, c: the lens. Bits 0-15 and 16-31: the defocus of
/// tiles (0, 3) and (15, 3) in 1/16 (signed 16-bit); bits 32-39 and 40-47 their flags; bits 48-55
/// the flags of the flat tile (7, 3); bit 63: the 8-lane pass's output differs from the scalar
/// one.
uint64_t DepthStep(uint64_t left, uint64_t right, uint64_t lens) {
  auto* scalar = new PDAF::Update;
  auto* vector = new PDAF::Update;
  auto* plane = new uint16_t[size_t{kColumns} * kCellRows * 2 * 4];
  FillPlane(plane, static_cast<double>(left), static_cast<double>(right),
            static_cast<double>(lens));
  SetUpChunk(*scalar, static_cast<uint16_t>(lens));
  SetUpChunk(*vector, static_cast<uint16_t>(lens));
  vector->context.engineImpl = PDAF::PixelEngine::kEngineVector;
  PDAF::PixelEngine::Process_x1(plane, scalar->context);
  PDAF::PixelEngine::Process_x1(plane, vector->context);
  const TileResult* tiles = scalar->context.output.tiles;
  const TileResult::CellSlot& a = tiles[3 * kTilesX].cell;
  const TileResult::CellSlot& b = tiles[3 * kTilesX + 15].cell;
  const TileResult::CellSlot& flat = tiles[3 * kTilesX + 7].cell;
  uint64_t answer = static_cast<uint64_t>(Sixteenths(a.defocus)) |
                    static_cast<uint64_t>(Sixteenths(b.defocus)) << 16 | uint64_t{a.flags} << 32 |
                    uint64_t{b.flags} << 40 | uint64_t{flat.flags} << 48;
  if (std::memcmp(&scalar->context.output, &vector->context.output, sizeof(Context::output)) != 0) {
    answer |= uint64_t{1} << 63;
  }
  delete[] plane;
  delete vector;
  delete scalar;
  return answer;
}

/// One pass over the two-depth scene (90, 200, lens 120), for the budgets: a = 1 the 8-lane form,
/// b = 1 with the focus map. The lens position the output holds.
uint64_t PassStep(uint64_t vector, uint64_t focusMap, uint64_t) {
  static PDAF::Update* update = new PDAF::Update;
  static uint16_t* plane = new uint16_t[size_t{kColumns} * kCellRows * 2 * 4];
  FillPlane(plane, 90, 200, 120);
  SetUpChunk(*update, 120, focusMap != 0);
  update->context.engineImpl = static_cast<uint32_t>(vector);
  PDAF::PixelEngine::Process_x1(plane, update->context);
  return update->context.output.lensPosition;
}

/// The task pool with local requests: bit 0 three of four getTask answered, bit 1 a request done
/// on return with the lens position in its output, bit 2 finalized and reset make the task free
/// again, bit 3 abort of a free task says aborted, bit 4 (a = 1) deinit leaves every task unused.
uint64_t PoolStep(uint64_t withDeinit, uint64_t, uint64_t) {
  using PDAF::PixelEngine::Task;
  const std::unique_ptr<PDAF::PixelEngine::TaskPool> owned(
      new PDAF::PixelEngine::TaskPool(3, PDAF::PixelEngine::Protocol::REMOTE_NON_BLOCKING));
  PDAF::PixelEngine::TaskPool& pool = *owned;
  long signals[3] = {};
  for (long& s : signals) s = CSemaphorePool::instance->ObjectAcquire();
  pool.init(CRoot::Instance(), 3, signals);
  uint64_t answer = 0;
  Task* tasks[4] = {};
  for (uint32_t i = 0; i < 4; ++i) {
    tasks[i] = pool.getTask(0, 100 + i);
    if (tasks[i] != nullptr) tasks[i]->setState(Task::State::running);
  }
  if (tasks[0] && tasks[1] && tasks[2] && !tasks[3]) answer |= 1;
  for (uint32_t i = 1; i < 3; ++i) {
    tasks[i]->setState(Task::State::done);
    tasks[i]->reset();
  }
  tasks[0]->setState(Task::State::done);
  tasks[0]->reset();

  const vrn::PlaneFormat format{.size = size_t{kColumns} * kCellRows * 2 * 8};
  CBufferPoolStatic inputs("PixelInputs", CRoot::Instance(), 1, vrn::Geometry(&format, 1));
  CBuffer* input = inputs.Get(os::kNoWait);
  Task* task = pool.getTask(0, 7);
  if (task != nullptr && input != nullptr) {
    FillPlane(reinterpret_cast<uint16_t*>(input->DataGet(0).data()), 90, 200, 120);
    SetUpChunk(*task->update(), 120);
    CBuffer* list[1] = {input};
    const bool done = task->process(2, list);
    if (done && task->state() == Task::State::done &&
        task->update()->context.output.lensPosition == 120) {
      answer |= 2;
    }
    task->setState(Task::State::finalized);
    task->reset();
    if (task->state() == Task::State::free && pool.getTask(0, 8) == task) answer |= 4;
    task->setState(Task::State::done);
    task->reset();
    bool aborted = false;
    task->abort(aborted);
    if (aborted && !task->stale()) answer |= 8;
  }
  if (input != nullptr) input->Release();
  if (withDeinit == 0) {
    for (const long s : signals) CSemaphorePool::instance->Return(s);
    return answer;
  }
  pool.deinit();
  bool unused = true;
  for (uint32_t i = 0; i < PDAF::PixelEngine::TaskPool::kMaxTasks; ++i) {
    unused = unused && pool.task(i).state() == Task::State::unused;
  }
  if (unused && !pool.initialised()) answer |= 16;
  for (const long s : signals) CSemaphorePool::instance->Return(s);
  return answer;
}

// Remote runs: the inputs and the local reference in host memory, where the host can read them.
constexpr size_t kPlaneBytes = size_t{kColumns} * kCellRows * 2 * 8;

struct RemoteRig {
  CBufferPoolStatic* inputs = nullptr;
  CBuffer* input = nullptr;
  PDAF::Update* local = nullptr;
  hal::Address localAddress;
};
constinit RemoteRig remote;

/// The local run that the host's answers replay: answers the device address of its Context.
uint64_t LocalStep(uint64_t, uint64_t, uint64_t) {
  if (remote.local == nullptr) {
    static const vrn::PlaneFormat kPlane{.size = kPlaneBytes};
    const size_t size = CBufferPoolStatic::PoolSizeGet(1, vrn::Geometry(&kPlane, 1));
    const hal::Address memory = CSharedMemory::instance->Malloc(size, 0x50584950);
    remote.inputs = new CBufferPoolStatic("PixelRemoteInputs", CRoot::Instance(), memory, size, 1,
                                          vrn::Geometry(&kPlane, 1));
    remote.input = remote.inputs->Get(os::kNoWait);
    FillPlane(reinterpret_cast<uint16_t*>(remote.input->DataGet(0).data()), 90, 200, 120);
    remote.localAddress = CSharedMemory::instance->Malloc(sizeof(PDAF::Update), 0x50584C43);
    remote.local = hal::ResolveAs<PDAF::Update>(remote.localAddress);
  }
  SetUpChunk(*remote.local, 120);
  PDAF::PixelEngine::Process_x1(reinterpret_cast<const uint16_t*>(remote.input->DataGet(0).data()),
                                remote.local->context);
  const auto device = hal::Translate(remote.localAddress + offsetof(PDAF::Update, context));
  return device ? device->value() : 0;
}

/// a: the protocol (1 blocking, 2 not), b: 1 for the 8-lane form. One update of the local run's
/// frame through a pool of three: bit 0 the output equals the local run's, bit 1 a result is there
/// to read, bit 2 the task was aborted, bit 3 no task is handed out afterwards, bit 4 the task
/// came back done.
uint64_t RemoteStep(uint64_t protocol, uint64_t vector, uint64_t) {
  using PDAF::PixelEngine::Task;
  static long signals[3] = {};
  if (signals[0] == 0) {
    for (long& s : signals) s = CSemaphorePool::instance->ObjectAcquire();
  }
  auto* pool =
      new PDAF::PixelEngine::TaskPool(3, static_cast<PDAF::PixelEngine::Protocol>(protocol));
  pool->init(CRoot::Instance(), 3, signals);
  pool->vectorSet(static_cast<uint32_t>(vector));
  Task* task = pool->getTask(0, 5);
  if (task == nullptr || remote.local == nullptr) return 0;
  SetUpChunk(*task->update(), 120);
  remote.input->Retain();  // The task releases what it retained; this reference is the rig's.
  CBuffer* list[1] = {remote.input};
  bool ready = true, aborted = false;
  if (!task->process(2, list)) {
    KS_wait(static_cast<SEMA>(signals[0]));
    if (!task->handleSignal(signals[0], ready, aborted)) return 0;
  }
  uint64_t answer = 0;
  if (ready && std::memcmp(&task->update()->context.output, &remote.local->context.output,
                           sizeof(Context::output)) == 0) {
    answer |= 1;
  }
  if (ready) answer |= 2;
  if (aborted) answer |= 4;
  if (task->state() == Task::State::done) answer |= 16;
  if (pool->getTask(0, 6) == nullptr) answer |= 8;
  return answer;
}

// Frames through the phase-detection filter: channel 0's AFE input (port 1) with the frame's
// metadata and one AFE buffer of the two-depth scene, the AFE window and the region window both
// the chunk's crop.
struct ChannelRig {
  CPipe* input = nullptr;
  CBufferPoolStatic* metadata = nullptr;
  CBufferPoolStatic* planes = nullptr;
};
constinit ChannelRig channelRig;
constexpr int kFrameMs = 33;

bool WireChannel() {
  if (channelRig.input != nullptr) return true;
  auto* pdaf =
      focus_test::Graph() != nullptr ? static_cast<CPDAF*>(focus_test::Graph()->pdaf()) : nullptr;
  if (pdaf == nullptr) return false;
  static const vrn::PlaneFormat kMeta{.size = sizeof(q6isp::sMetaData)};
  static const vrn::PlaneFormat kPlane{.size = kPlaneBytes};
  channelRig.metadata = new CBufferPoolStatic("PixelFrameMeta", pdaf, 2, {&kMeta, 1});
  const size_t size = CBufferPoolStatic::PoolSizeGet(2, vrn::Geometry(&kPlane, 1));
  const hal::Address memory = CSharedMemory::instance->Malloc(size, 0x50584146);
  channelRig.planes =
      new CBufferPoolStatic("PixelFramePlanes", pdaf, memory, size, 2, vrn::Geometry(&kPlane, 1));
  channelRig.input = new CPipe("AFE2PDAF", pdaf, 4);
  if (pdaf->BindInput(0, 0, 1, channelRig.input) != 0) return false;
  if (!pdaf->IsStarted() && pdaf->Start() != 0) return false;
  return pdaf->ChannelStart(0) == 0;
}

q6isp::wire::sBTRect Crop() {
  return {.x = kCropX, .y = kCropY, .width = kTile * kTilesX, .height = kTile * kTilesY};
}

/// a: the lens position, b: the frame number. One frame of the two-depth scene (90, 200) into the
/// filter's channel 0; 0 when it was posted.
uint64_t FrameStep(uint64_t lens, uint64_t frame, uint64_t) {
  if (!WireChannel()) return ~uint64_t{0};
  CBuffer* meta = channelRig.metadata->Get(os::kNoWait);
  CBuffer* plane = channelRig.planes->Get(os::kNoWait);
  uint64_t answer = ~uint64_t{0};
  if (meta != nullptr && plane != nullptr) {
    auto* m = reinterpret_cast<q6isp::sMetaData*>(meta->DataGet(0).data());
    std::memset(m, 0, sizeof(*m));
    m->head.valid = 1;
    m->head.frameNumber = static_cast<uint32_t>(frame);
    m->focusFrame.lensPosition = static_cast<uint16_t>(lens);
    m->focusFrame.lux = 400;
    m->pdafFrame.sensorGain[0] = m->pdafFrame.sensorGain[1] = 256;  // Unity, 8.8.
    m->pdafFrame.readoutWindow = {.x = 0, .y = 0, .width = 4224, .height = 3024};
    m->pdafFrame.master = 1;
    m->pdafFrame.flashSequence = 1;  // No flash.
    m->pdafFrame.afeWindow[0] = Crop();
    m->pdafFrame.regionWindow[0] = Crop();
    meta->PayloadSet(sizeof(*m));
    FillPlane(reinterpret_cast<uint16_t*>(plane->DataGet(0).data()), 90, 200,
              static_cast<double>(lens));
    plane->PayloadSet(kPlaneBytes);
    CBuffer* const buffers[] = {meta, plane};
    answer = channelRig.input->Post(vrnMsg::Buffers(frame, buffers), os::kNoWait) == 0 ? 0 : 1;
  }
  os::Sleep(kFrameMs);  // The filter's task takes the frame meanwhile.
  for (CBuffer* buffer : {meta, plane}) {
    if (buffer != nullptr) buffer->Release();
  }
  return answer;
}

constexpr DrvStep kRows[] = {
    {"pxdepth", &DepthStep}, {"pxpool", &PoolStep},     {"pxpass", &PassStep},
    {"pxlocal", &LocalStep}, {"pxremote", &RemoteStep}, {"pxframe", &FrameStep},
};

}  // namespace

DRV_STEPS(pixel, kRows);
