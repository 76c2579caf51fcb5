ENTRY(start)

SECTIONS {
  . = 0x10000000; /* probe::kImageBase */
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : ALIGN(0x1000) { *(.data .data.*) *(.got) }
  .bss : { *(.bss .bss.*) }
  /DISCARD/ : { *(.eh_frame) }
}
