/*
 * Runs the offline sources: a go latched by the configuration block starts a timer, and when it
 * expires the work is done in one step and the source reported done. Go records the run and Finish
 * picks the work by source: synthetic statistics, picture conversion, key points or
 * cross-correlation. Registers and pictures are thus read when a run finishes, not when it starts.
 * Correlation lists are the exception, gathered per bank from port writes as they happen. Settings
 * that are not modelled fail the run.
 */
#include "rig/devices/camera/offline_blocks.h"

#include <algorithm>
#include <cstring>

#include "q6isp/wire/cv_pipe_conversion.h"
#include "rig/board/failure.h"
#include "rig/devices/camera/cv_pipe_model.h"
#include "rig/devices/camera/key_point_model.h"
#include "rig/devices/camera/offline_dma.h"

namespace rig::camera {
namespace {

using namespace std::chrono_literals;

constexpr Duration kDefaultCost = 200us;

constexpr unsigned kResKeySource = 18, kNccSource = 21;
/// The key-point block's DMAs: input (slot 0) and key-point words (slot 2).
constexpr uint32_t kKeyInputDma = 238, kKeyWordsDma = 239;
/// The cross-correlation's DMAs: templates (slot 0), windows (slot 1), results (slot 2).
constexpr uint32_t kTemplateDma = 250, kWindowDma = 251, kMatchDma = 252;
/// Format code of 16-bit samples.
constexpr uint32_t kSixteenBit = 4;
constexpr uint32_t kMatchRecordBytes = 8;

/// An enabled DMA of 16-bit samples, the only kind the key-point and correlation blocks read.
OfflineDma SixteenBitInput(const Storage& bank, uint32_t id, const char* block) {
  // The checks go from enable to format to size, so the failure names the first thing that rules
  // the DMA out.
  const OfflineDma dma = ReadOfflineDma(bank, id);
  if (!dma.enabled) Fail("the %s runs without its input DMA %u", block, id);
  if (dma.format != kSixteenBit)
    Fail("the %s's DMA %u has format %u; only 16-bit samples (4) are modelled", block, id,
         dma.format);
  if (dma.width == 0 || dma.height == 0) Fail("the %s's DMA %u names no picture", block, id);
  return dma;
}

/// Writes `words` through linear DMA `dma` as far as its length reaches.
void WriteWords(Bus& bus, const OfflineDma& dma, std::span<const uint32_t> words) {
  const size_t count = std::min<size_t>(words.size(), dma.length / sizeof(uint32_t));
  // With nothing to write, or a length below one word, the bus is not asked for memory at all.
  if (count == 0) return;
  const std::span<std::byte> bytes = bus.Bytes(dma.address, count * sizeof(uint32_t));
  std::memcpy(bytes.data(), words.data(), count * sizeof(uint32_t));
}

}  // namespace

OfflineBlocks::OfflineBlocks(Board& board, IspBanks& banks)
    : board_(board), banks_(banks), cost_(kDefaultCost) {
  // The handlers capture this, so the object must stay in place for as long as the banks may call
  // them.
  for (unsigned source : kSources) {
    banks.configuration().OnGo(
        source, [this, source](const ConfigurationBlock::LatchedGo& go) { Go(source, go.bank); });
  }
  // Ports need a handler because their register keeps just the last word; the list cannot be read
  // back when the run finishes.
  for (uint32_t offset : NccLists::kOffsets) {
    banks.OnPortWrite(offset, [this, offset](unsigned bank, uint32_t value) {
      ncc_lists_.at(bank).Written(offset, value);
    });
  }
}

void OfflineBlocks::Go(unsigned source, unsigned bank) {
  const size_t run = runs_.size();
  // The timer refers to the run by index, which still holds if runs_ moves its elements while
  // growing. Each run has its own timer, so a second go does not disturb one still pending.
  runs_.push_back({.source = source, .bank = bank, .start = board_.now(), .done = {}});
  ++counts_.at(source);
  timers_.push_back(std::make_unique<Timer>(board_, [this, run] { Finish(run); }));
  timers_.back()->Start(cost_ + delays_.at(source));
  // An extra delay serves one run: with the default cost, 50 us makes the next run take 250 us and
  // the one after it 200 us again.
  delays_.at(source) = Duration::zero();
}

void OfflineBlocks::Finish(size_t index) {
  Run& run = runs_.at(index);
  // Must be set before the dispatch, because CrossCorrelate chooses its lists by bank_.
  bank_ = run.bank;
  switch (run.source) {
    case 14:
      FillSynthetic(14, 0x2'C0F4, 0x2'C138);
      ConvertPicture(0);
      break;
    case 15:
      FillSynthetic(15, 0x3'8584, 0x3'85C8);
      ConvertPicture(1);
      break;
    case 16:
      FillSynthetic(16, 0x7'8420, 0x7'8434);
      break;
    case 17:
      FillSynthetic(17, 0x7'C420, 0x7'C434);
      break;
    case kResKeySource:
      FindKeyPoints();
      break;
    case kNccSource:
      CrossCorrelate();
      break;
    default:
      break;
  }
  run.done = board_.now();
  // Reported last, so whoever reacts to it finds the output and the run's done time already
  // written. Sources without a case above are reported too.
  banks_.configuration().SourceDone(run.source);
}

void OfflineBlocks::ConvertPicture(unsigned pipe) {
  namespace conversion = q6isp::wire::cv_pipe_conversion;
  const CvPipeSettings settings = CvPipeSettings::FromBank(Bank(), pipe);
  // A pipe that does not convert is no error; the run ends with its synthetic registers alone, and
  // the DMAs are not looked at.
  if (!settings.converts) return;
  const CvPipeDmas& ids = kCvPipeDmas[pipe];
  const OfflineDma luma = ReadOfflineDma(Bank(), ids.luma);
  const OfflineDma chroma = ReadOfflineDma(Bank(), ids.chroma);
  const OfflineDma output = ReadOfflineDma(Bank(), ids.output);
  if (!luma.enabled || !chroma.enabled || !output.enabled)
    Fail("CV pipe %u converts without its DMAs (%d %d %d)", pipe, luma.enabled, chroma.enabled,
         output.enabled);
  for (const OfflineDma* plane : {&luma, &chroma}) {
    if (plane->format != conversion::kFormat8Bit && plane->format != conversion::kFormat16Bit)
      Fail("CV pipe %u: plane DMA %u has format %u; 20 and 21 are modelled", pipe, plane->id,
           plane->format);
  }
  if (luma.format != chroma.format) Fail("CV pipe %u: the planes' formats differ", pipe);
  if (output.format != conversion::kFormatOutputBytes)
    Fail("CV pipe %u: output DMA %u has format %u; bytes (8) are modelled", pipe, output.id,
         output.format);
  // One size serves both planes, which the check for equal formats above makes valid.
  const unsigned sampleBytes = luma.format == conversion::kFormat16Bit ? 2 : 1;
  // Chroma is stored as pairs at half resolution: an odd width drops its last column, an odd
  // height rounds up. A source of 641 x 481 has chroma rows of 640 samples and 241 rows.
  const uint32_t pairs = settings.sourceWidth / 2;
  CvPipeConvert(
      settings,
      Picture::OnBus(board_.bus(), luma, sampleBytes, settings.sourceWidth, settings.sourceHeight),
      Picture::OnBus(board_.bus(), chroma, sampleBytes, 2 * pairs, (settings.sourceHeight + 1) / 2),
      sampleBytes,
      Picture::OnBus(board_.bus(), output, 1, 4 * settings.outputWidth, settings.outputHeight));
}

void OfflineBlocks::FindKeyPoints() {
  const KeyPointSettings settings = KeyPointSettings::FromBank(Bank());
  if (settings.bypassed)
    Fail("the resize and key-point block runs with its detector bypassed: not modelled");
  const OfflineDma input = SixteenBitInput(Bank(), kKeyInputDma, "key-point block");
  const KeyPoints points = DetectKeyPoints(
      settings, Picture::OnBus(board_.bus(), input, 2, settings.width, settings.height));
  const OfflineDma words = ReadOfflineDma(Bank(), kKeyWordsDma);
  // The word list is optional and may be cut short by the DMA's length; the result registers below
  // still give the full count.
  if (words.enabled) WriteWords(board_.bus(), words, points.words);
  StoreKeyPointResults(Bank(), points);
}

void OfflineBlocks::CrossCorrelate() {
  const OfflineDma templates = SixteenBitInput(Bank(), kTemplateDma, "cross-correlation");
  const OfflineDma windows = SixteenBitInput(Bank(), kWindowDma, "cross-correlation");
  const std::vector<uint32_t> matches =
      MatchTemplates(ncc_lists_.at(bank_), Picture::OnBus(board_.bus(), templates, 2),
                     Picture::OnBus(board_.bus(), windows, 2));
  const OfflineDma results = ReadOfflineDma(Bank(), kMatchDma);
  // Tested after matching, so bad lists or boxes fail the run even when no results are wanted.
  if (!results.enabled) return;
  // Filled with 0 so that the second word of each record needs no store of its own.
  std::vector<uint32_t> records(2 * matches.size(), 0);
  for (size_t k = 0; k < matches.size(); ++k) records[2 * k] = matches[k];
  // Rounds down to whole records. A length of 20 bytes gives 2 records, where WriteWords alone
  // would let a fifth word through.
  const size_t fit = std::min<size_t>(matches.size(), results.length / kMatchRecordBytes);
  WriteWords(board_.bus(), results, std::span(records).first(2 * fit));
}

// Fills the registers from first to last, both included, with recognisable words: source, run
// count modulo 256, position. Source 14 with a count of 3 writes 0x0E030000 to 0x0E030011 into its
// 18 registers. The count is the one at the time of finishing, so it includes any go that came in
// meanwhile.
void OfflineBlocks::FillSynthetic(unsigned source, uint32_t first, uint32_t last) {
  for (uint32_t offset = first, word = 0; offset <= last; offset += 4, ++word)
    Bank().Poke32(offset, source << 24 | (counts_.at(source) & 0xFF) << 16 | word);
}

}  // namespace rig::camera
