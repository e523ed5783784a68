/* The screensaver program that saverinstall carries, as built with it. */
  .section .rodata
  .balign 16
  .global vx_carried_program
vx_carried_program:
  .incbin CARRIED_PROGRAM_PATH
vx_carried_program_end:
  .balign 8
  .global vx_carried_program_size
vx_carried_program_size:
  .quad vx_carried_program_end - vx_carried_program
  .section .note.GNU-stack,"",@progbits
