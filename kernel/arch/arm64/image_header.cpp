// Compiled for each image: its identification header, and the constants that the linker script
// takes from its configuration. An image without a header keeps only the UUID in that place.
#include "kernel/wire/image_header.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include KERNEL_CONFIG_HEADER
#include "kernel/patchbay.h"

namespace {

constexpr std::string_view kClientVersion = kKernelConfig.client_version;
constexpr auto kUuidWords = std::bit_cast<std::array<int64_t, 2>>(kKernelConfig.uuid);

consteval auto ClientVersionText() {
  std::array<char, kClientVersion.size() + 1> text{};
  std::ranges::copy(kClientVersion, text.begin());
  return text;
}

/// 0 leaves the run-time size unchecked.
constexpr uint64_t kRuntimeSizeLimit =
    kKernelConfig.within_runtime_size ? _mrl_patch__mrl_runtime_size.default_value : 0;

// Never called: only a function can hand constants to the assembler.
[[gnu::used]] void Emit() {
  asm(R"(
    .globl _mrl_virtual_base, _mrl_page_size, _mrl_boot_map_size, _mrl_runtime_size_limit
    .globl _mrl_image_header
    .set _mrl_virtual_base, %c[base]
    .set _mrl_page_size, %c[page_size]
    .set _mrl_boot_map_size, %c[map_size]
    .set _mrl_runtime_size_limit, %c[runtime_size]

    .pushsection .start.header, "a"
  _mrl_image_header:
    .if %c[present]
      .ascii "uuid"
      .word %c[version], _mrl_kernel_version_offset, _mrl_client_version_offset
      .quad %c[uuid0], %c[uuid1]
      .word _mrl_patchbay_offset, _mrl_patchbay_size
      .quad 0
      .word _mrl_data_offset, 0
      .quad 0
    .else
      .zero 16
      .quad %c[uuid0], %c[uuid1]
      .zero 32
    .endif
    .popsection
  )"
      :
      : [base] "i"(static_cast<int64_t>(kKernelConfig.mmu.virtual_base())),
        [page_size] "i"(kKernelConfig.mmu.page_size()),
        [map_size] "i"(kKernelConfig.mmu.boot_map_size), [runtime_size] "i"(kRuntimeSizeLimit),
        [present] "i"(int{kKernelConfig.identification_header}),
        [version] "i"(mrl_image_header::kVersion), [uuid0] "i"(kUuidWords[0]),
        [uuid1] "i"(kUuidWords[1]));
}

}  // namespace

extern "C" [[gnu::used, gnu::retain]] constinit const auto _mrl_client_version_text =
    ClientVersionText();
