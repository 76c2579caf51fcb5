/* An image on the camera board. The first page holds only the entry: it is unmapped once the MMU
   is on, so that a null pointer faults. The heap starts at __image_end. */

ENTRY(start)

MEMORY {
  /* The last 16 KiB are the core dump's. */
  ram (rwx) : ORIGIN = 0, LENGTH = 16M - 16K
}

SECTIONS {
  .start : { KEEP(*(.start)) } > ram
  .early_exception 16K : { __text_start = .; KEEP(*(.early_exception)) } > ram
  .build_information : { KEEP(*(.build_information)) } > ram
  ASSERT(ADDR(.build_information) == 0x4010, "tools look for the build information at 0x4010")

  .text : { KEEP(*(.vectors)) *(.text .text.*) } > ram
  .strings : { __strings_start = .; *(.rodata.str*) } > ram
  .rodata : { __constants_start = .; *(.rodata .rodata.* .data.rel.ro .data.rel.ro.*) } > ram
  .got : { *(.got) } > ram

  .data : ALIGN(64) { __data_start = .; *(.data .data.*) } > ram
  .bss (NOLOAD) : ALIGN(64) { __bss_start = .; *(.bss .bss.*) } > ram
  .no_init (NOLOAD) : { __no_init_start = .; *(.no_init) } > ram
  .common (NOLOAD) : { __common_start = .; *(COMMON) . = ALIGN(64); __image_end = .; } > ram

  /DISCARD/ : { *(.eh_frame .eh_frame_hdr .note.*) }
}
