/*
 * Loads an image as a shared library and puts the very memory that the dynamic loader mapped on
 * the bus. The constructor finds the entry point, takes the base address from it and calls
 * PlaceOnBus; Unload undoes this, from the destructor or after a failure.
 */
#include "rig/cores/native/module.h"

#include <utility>

#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include "base/arithmetic.h"
#include "base/scope_exit.h"
#include "rig/board/failure.h"

namespace rig {

Module::Module(const ElfFile& file, Bus& bus, std::string name, uint64_t load_address)
    : bus_(bus), name_(std::move(name)) {
  const char* const path = file.path().c_str();
  // RTLD_NOLOAD only finds a library that is present already, and the reference it takes must be
  // given back.
  if (void* const twin = dlopen(path, RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(twin);
    Fail("%s is running already: a native image can be loaded only once at a time", path);
  }
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) Fail("cannot load the image: %s", dlerror());
  // A constructor that throws gets no destructor call, so this guard unloads instead.
  base::ScopeExit unload([this] { Unload(); });

  void* const entry = dlsym(handle_, hal::native::kEntryPointName);
  Dl_info loaded;
  if (!entry || !dladdr(entry, &loaded)) Fail("%s is no firmware image", path);
  entry_ = reinterpret_cast<hal::native::EntryPoint>(entry);
  start_ = static_cast<std::byte*>(loaded.dli_fbase);
  PlaceOnBus(file, load_address);
  unload.Dismiss();
}

Module::~Module() { Unload(); }

void Module::PlaceOnBus(const ElfFile& file, uint64_t load_address) {
  const uint64_t page = getpagesize();
  for (const Elf64_Phdr& segment : file.segments()) {
    const uint64_t begin = base::AlignDown(segment.p_vaddr, page);
    // With 4 KiB pages, 0x700 bytes at 0x1a10 occupy 0x1000 to 0x3000.
    size_ = base::AlignUp(segment.p_vaddr + segment.p_memsz, page);
    bus_.AddMemory(name_, load_address + begin, {start_ + begin, size_ - begin},
                   (segment.p_flags & PF_W) != 0);
  }
}

void Module::Unload() {
  // The bus must let go before dlclose unmaps the memory.
  bus_.Remove(name_);
  ASAN_UNPOISON_MEMORY_REGION(start_, size_);  // What its heaps poisoned would outlive it.
  dlclose(handle_);
}

}  // namespace rig
