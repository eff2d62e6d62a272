| What the hand-made programs for a floppy's AUTO folder share: the GEMDOS program header of
| a program that needs no relocation, and the decoding of the mark they leave in their bss.
| The mark is stored one byte up in the program, so it lies in ST memory only once the
| program has run.

| The header: text from text_start to text_end, no data, bss_size bytes of bss.
        .macro  prg_header
header: .word   0x601a
        .long   text_end - text_start     | text
        .long   0                         | data
        .long   bss_size                  | bss
        .long   0, 0, 0                   | symbols, reserved, flags
        .word   0                         | no relocation table
        .endm

| Decodes the count characters at coded into mark(a4); a1 ends just past them.
        .macro  decode_mark count
        lea     coded(%pc), %a0
        lea     mark(%a4), %a1
        moveq   #\count-1, %d0
1:      move.b  (%a0)+, %d1
        subq.b  #1, %d1
        move.b  %d1, (%a1)+
        dbra    %d0, 1b
        .endm
