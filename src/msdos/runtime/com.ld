/* A .COM file whose data has a segment of its own. DOS loads the file at
   offset 0x100 of the program segment; the code runs there (CS). The data
   image follows the code in the file, on a paragraph boundary, and the
   start-up code makes the segment that begins just below it DS, ES and SS:
   constant and initialised data, the cleared data, the heap and the stack
   then share a whole 64 KB segment of their own. Data offsets start at 0x10,
   so that no object sits at the null pointer. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.startup))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __data_image = .;
  /* The data segment starts one paragraph below the data image. */
  __data_paragraphs = (__data_image >> 4) - 1;

  /* Each data section is loaded at the same distance from its address as
     the first: an alignment of its own would otherwise move the one and
     not the other, and the section would be loaded beside its place. */
  .rodata 0x10 : AT(__data_image) { *(.rodata .rodata.*) }
  .init_array : AT(__data_image + ADDR(.init_array) - ADDR(.rodata)) {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : AT(__data_image + ADDR(.data) - ADDR(.rodata)) { *(.data .data.*) }
  /* Not in the file: cleared by the start-up code. */
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /DISCARD/ : {
    *(.eh_frame*) *(.comment) *(.note*) *(.got*) *(.igot*) *(.iplt) *(.rel.*) *(.dynamic)
  }
}
