/* The layout of every kernel image: one text and one data segment, each starting on a page. The
   base and the page size come from image_header.cpp.

   An image whose platform initialises its own data (it has a `_mrl_data_copied` section) is loaded
   as from a read-only memory: its initialised data has its load address at the end of the text
   (`__data_copy`), and only the platform's copy puts it where it runs. In the others the loader
   puts it there itself. */

ENTRY(mrl_start_anywhere)

PHDRS {
  text PT_LOAD FLAGS(5);
  init PT_LOAD FLAGS(6);
  data PT_LOAD FLAGS(6);
}

SECTIONS {
  . = _mrl_virtual_base;

  __text : {
    _mrl_text_start = .;
    KEEP(*(.start.boot_vectors))
    . = _mrl_text_start + 0x204;
    KEEP(*(.start.header))
    . = _mrl_text_start + 0x280;
    KEEP(*(.start.entry))
    . = _mrl_text_start + 0x540;
    KEEP(*(.start.cold_boot))
    . = _mrl_text_start + 0x1000;
    KEEP(*(.start.early_vectors))
    . = _mrl_text_start + 0x1800;
    KEEP(*(.start.vectors))
    *(.text .text.*)
  } :text

  /* The guarded section's code, on pages of its own (empty in images without one). */
  __jkg_code : {
    __jkg_code_start = .;
    *(__jkg_code)
  } :text
  __jkg_code_pad : {
    . += SIZEOF(__jkg_code) == 0 ? 0 :
         ALIGN(ADDR(__jkg_code) + SIZEOF(__jkg_code), _mrl_page_size) -
         (ADDR(__jkg_code) + SIZEOF(__jkg_code));
    __jkg_code_end = .;
  } :text

  _mrl_mtab : { *(_mrl_mtab .rodata._ZTV*) } :text
  __const : { *(.rodata .rodata.* .data.rel.ro .data.rel.ro.*) } :text
  .got : { *(.got .got.plt) } :text
  __constructor : ALIGN(8) {
    _mrl_constructors_start = .;
    KEEP(*(.preinit_array))
  } :text
  __mod_init_func : {
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    _mrl_constructors_end = .;
  } :text

  /* Not empty in an image that copies its own data. */
  _mrl_data_copied : { KEEP(*(_mrl_data_copied)) } :text
  . = ALIGN(16);
  __data_copy = .;
  . += SIZEOF(_mrl_data_copied) != 0 ? SIZEOF(__data) : 0;

  . = ALIGN(_mrl_page_size);
  __data : AT(SIZEOF(_mrl_data_copied) != 0 ? __data_copy : ADDR(__data)) {
    _mrl_data_start = .;
    *(.data .data.*)
  } :init
  /* From here on the loader writes each section where it runs. */
  _mrl_patchbay : AT(ADDR(_mrl_patchbay)) {
    _mrl_patchbay_start = .;
    KEEP(*(_mrl_patchbay))
    _mrl_patchbay_end = .;
  } :data
  _mrl_power : {
    *(_mrl_power)
    _mrl_loaded_end = .;
  } :data

  _mrl_page_tables (NOLOAD) : {
    _mrl_page_tables_start = .;
    *(_mrl_page_tables)
    _mrl_page_tables_end = .;
  } :data
  _mrl_heap (NOLOAD) : { *(_mrl_heap) } :data

  /* These two are in use while the zero-fill range is cleared. */
  _mrl_boot (NOLOAD) : { *(_mrl_boot) } :data
  _mrl_init_stack (NOLOAD) : {
    *(_mrl_init_stack)
    _mrl_init_stack_top = .;
  } :data

  /* Together the handler stack: a fatal path runs on from the interrupt stack into the other. */
  _mrl_exc_stack (NOLOAD) : ALIGN(16) {
    _mrl_handler_stack_base = .;
    *(_mrl_exc_stack)
  } :data
  _mrl_irq_stack (NOLOAD) : {
    *(_mrl_irq_stack)
    _mrl_handler_stack_top = .;
  } :data
  _mrl_ext_stack (NOLOAD) : { *(_mrl_ext_stack) } :data
  __jkg_data (NOLOAD) : { *(__jkg_data) } :data

  __zerofill (NOLOAD) : {
    _mrl_zerofill_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    _mrl_data_end = .;
  } :data

  /DISCARD/ : { *(.eh_frame .eh_frame_hdr .note.*) }
}

/* For the identification header. */
_mrl_kernel_version_offset = ABSOLUTE(_mrl_version_string) - ABSOLUTE(_mrl_text_start);
_mrl_client_version_offset = ABSOLUTE(_mrl_client_version_text) - ABSOLUTE(_mrl_text_start);
_mrl_patchbay_offset = ABSOLUTE(_mrl_patchbay_start) - ABSOLUTE(_mrl_text_start);
_mrl_patchbay_size = ABSOLUTE(_mrl_patchbay_end) - ABSOLUTE(_mrl_patchbay_start);
_mrl_data_offset = ABSOLUTE(_mrl_data_start) - ABSOLUTE(_mrl_text_start);

ASSERT(_mrl_data_end - _mrl_text_start + _mrl_page_size <= _mrl_boot_map_size,
       "the image is larger than its boot tables can map")
ASSERT(_mrl_runtime_size_limit == 0 || _mrl_data_end - _mrl_text_start <= _mrl_runtime_size_limit,
       "the image is larger than the run-time size that its patch area gives the loader")
