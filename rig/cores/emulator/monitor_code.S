// The assembled monitor, as data of the rig.

  .section .rodata
  .global rig_monitor_code_begin, rig_monitor_code_end
rig_monitor_code_begin:
  .incbin "monitor.bin"
rig_monitor_code_end:

  .section .note.GNU-stack, "", %progbits
