#include "cendro2/pipe/CCendroPipeMcpu.h"

#include <cstring>

#include "base/arithmetic.h"
#include "cendro2/pipe/encoder_window.h"
#include "cendro2/pipe/microcode.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"

namespace cendro {
namespace {

using wire::McpuImageKind;
using wire::McpuUnit;
namespace control = wire::mcpu_control;

constexpr uint32_t kWord = sizeof(uint32_t);
constexpr uint32_t kUnacknowledged = 0xFFFF'FFFF;

bool HasAlternateImage(McpuUnit unit) {
  return unit == McpuUnit::kMbInput || unit == McpuUnit::kMotionEst;
}

}  // namespace

int CMcpu::Info() const {
  int result = CObject::Info();
  if (base_address_ != 0) result += CLogger::Print("  Base addr: %p\n", nullptr);
  if (identifier_ != kNoIdentifier)
    result += CLogger::Print("  ID: %#08x\n", static_cast<unsigned>(identifier_));
  return result;
}

// The unit's interrupt manager.

CCendroPipeMcpuISRManager::CCendroPipeMcpuISRManager(uint32_t status_register, int line,
                                                     const char* name, CObject* parent)
    : CObject(name, parent),
      registers_(EncoderRegisters()),
      status_register_(status_register),
      line_(line) {
  registers_.write32(status_register_, kUnacknowledged);
  handle_ = CISRManager::instance->Register(line_, RegisteredServiceRoutine, this);
  CISRManager::instance->Unmask(line_);
}

CCendroPipeMcpuISRManager::~CCendroPipeMcpuISRManager() {
  // A deleted manager must not be called again.
  CISRManager::instance->Mask(line_);
  CISRManager::instance->Unregister(handle_);
  registers_.write32(status_register_, kUnacknowledged);
}

bool CCendroPipeMcpuISRManager::Attach(unsigned source, Callback callback, void* argument) {
  for (size_t i = 0; i < wire::kMcpuServedSources.size(); ++i) {
    if (wire::kMcpuServedSources[i] != source) continue;
    for (Entry& entry : sources_[i].entries) {
      if (entry.callback != nullptr) continue;
      entry = {callback, argument, 0};
      return true;
    }
  }
  return false;
}

int CCendroPipeMcpuISRManager::RegisteredServiceRoutine(void* self) {
  static_cast<CCendroPipeMcpuISRManager*>(self)->ServiceRoutine();
  return 1;
}

void CCendroPipeMcpuISRManager::ServiceRoutine() {
  const uint32_t status = registers_.read32(status_register_);
  for (size_t i = 0; i < wire::kMcpuServedSources.size(); ++i) {
    const unsigned bit = wire::kMcpuServedSources[i];
    if ((status >> bit & 1) == 0) continue;
    registers_.write32(status_register_, status | 1u << bit);
    ++interrupts_;
    for (Entry& entry : sources_[i].entries) {
      if (entry.callback != nullptr && entry.callback(entry.argument, bit) != 0) ++entry.handled;
    }
    ++sources_[i].count;
    if (bit == 8) (void)registers_.read32(status_register_ + wire::kMcpuSource8Follow);
  }
}

int CCendroPipeMcpuISRManager::Info() const {
  return CObject::Info() + CLogger::Print("  IRQs address = %#08x\n", status_register_);
}

// The unit.

CCendroPipeMcpu::CCendroPipeMcpu(const char* name, CObject* parent, McpuUnit unit)
    : CMcpu(name, parent, static_cast<uint64_t>(unit)),
      unit_(unit),
      layout_(wire::LayoutOf(unit)),
      registers_(EncoderRegisters()),
      interrupts_(new CCendroPipeMcpuISRManager(layout_.interrupt_status(), layout_.line,
                                                layout_.interrupt_name, this)),
      loaded_codec_(layout_.serves_avc() && !layout_.serves_hevc() ? 1 : 0) {}

CCendroPipeMcpu::~CCendroPipeMcpu() { delete interrupts_; }

int CCendroPipeMcpu::Init() {
  reload_needed_ = true;
  registers_.write32(layout_.control(), control::kHold);
  for (uint32_t offset = 0; offset + kWord <= layout_.data_size; offset += kWord)
    registers_.write32(layout_.data_window + offset, 0);
  registers_.write32(layout_.control_c(), 0);
  registers_.write32(layout_.control_10(), 0);
  return 1;
}

std::span<const std::byte> CCendroPipeMcpu::ChosenImage(bool is_h264, bool alternate_mode) const {
  if (is_h264) return MicrocodeImage(unit_, McpuImageKind::kAvc);
  if (alternate_mode && HasAlternateImage(unit_))
    return MicrocodeImage(unit_, McpuImageKind::kHevcAlternate);
  return MicrocodeImage(unit_, McpuImageKind::kHevc);
}

void CCendroPipeMcpu::Load(bool is_h264, bool alternate_mode) {
  reload_needed_ = false;
  loaded_codec_ = is_h264;
  loaded_alternate_ = alternate_mode;
  const std::span<const std::byte> image = ChosenImage(is_h264, alternate_mode);
  // The last word is completed with zeros.
  const uint32_t whole = static_cast<uint32_t>(image.size() / kWord * kWord);
  WriteIMem(layout_.instruction_window, image.data(), whole);
  if (whole != image.size()) {
    uint32_t tail = 0;
    std::memcpy(&tail, image.data() + whole, image.size() - whole);
    registers_.write32(layout_.instruction_window + whole, tail);
  }
}

void CCendroPipeMcpu::LoadFirmwareImageDynamic(bool is_h264, bool alternate_mode, bool force) {
  if (!force && loaded_codec_ == is_h264 && loaded_alternate_ == alternate_mode && !reload_needed_)
    return;
  Load(is_h264, alternate_mode);
}

int CCendroPipeMcpu::StartUnit(bool is_h264, bool alternate_mode, bool force_reload) {
  registers_.write32(layout_.control_c(), 0);
  registers_.write32(layout_.control_10(), 0);
  if (force_reload) {
    Load(is_h264, alternate_mode);
  } else if (HasAlternateImage(unit_) || reload_needed_) {
    LoadFirmwareImageDynamic(is_h264, alternate_mode, false);
  }
  registers_.write32(layout_.control(), control::kRun);
  return 1;
}

void CCendroPipeMcpu::WriteMCPUCtrl(uint32_t value) {
  registers_.write32(layout_.control(), value);
}

int CCendroPipeMcpu::Start() {
  registers_.write32(layout_.control(), control::kStart);
  return 1;
}

int CCendroPipeMcpu::Stop() {
  registers_.write32(layout_.control(), registers_.read32(layout_.control()) | control::kStart);
  return 1;
}

bool CCendroPipeMcpu::Aligned(uint32_t offset, uint32_t length) const {
  if (length % kWord != 0)
    CLogger::Print("len (= %d) is not 4 bytes aligned, we may miss some information ! \n", length);
  if (offset % kWord != 0)
    CLogger::Print("Offset (= %d) is not 4 bytes aligned, we may miss some information ! \n",
                   offset);
  return length >= kWord;
}

void CCendroPipeMcpu::Copy(uint32_t offset, uint32_t length, void* destination) {
  if (!Aligned(offset, length)) return;
  auto* words = static_cast<std::byte*>(destination);
  for (uint32_t i = 0; i < length / kWord; ++i) {
    const uint32_t word = registers_.read32(offset + i * kWord);
    std::memcpy(words + i * kWord, &word, kWord);
  }
}

void CCendroPipeMcpu::Copy(uint32_t offset, const void* source, uint32_t length) {
  if (!Aligned(offset, length)) return;
  const auto* words = static_cast<const std::byte*>(source);
  for (uint32_t i = 0; i < length / kWord; ++i) {
    uint32_t word = 0;
    std::memcpy(&word, words + i * kWord, kWord);
    registers_.write32(offset + i * kWord, word);
  }
}

int CCendroPipeMcpu::ReadDMem(uint32_t offset, uint32_t length, void* destination) {
  Copy(offset, length, destination);
  return 1;
}

int CCendroPipeMcpu::ReadIMem(uint32_t offset, uint32_t length, void* destination) {
  Copy(offset, length, destination);
  return 1;
}

int CCendroPipeMcpu::WriteDMem(uint32_t offset, const void* source, uint32_t length) {
  Copy(offset, source, length);
  return 1;
}

int CCendroPipeMcpu::WriteIMem(uint32_t offset, const void* source, uint32_t length) {
  Copy(offset, source, length);
  return 1;
}

}  // namespace cendro
