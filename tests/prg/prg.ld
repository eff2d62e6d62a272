/* One block for text and data, the bss right after it. */
SECTIONS
{
  .text 0 : { *(.text) *(.data) }
  .bss : { *(.bss) *(COMMON) }
  _end = .;
  /DISCARD/ : { *(.note*) *(.comment) }
}
