| IOREC.PRG: a GEMDOS program for a floppy's AUTO folder. It asks the XBIOS for the
| keyboard's IOREC (Iorec(1)) and line-A for its variables, and stays resident with the
| mark "VEMRA IOREC " followed by the two addresses (big-endian longs). The mark is stored
| one byte up in the program and decoded as it runs, so it lies in ST memory only once
| the program has run.

        .text
        .include "auto_prg.s"
        prg_header

        .set    bss_size, 32
        .set    mark, 0                   | offsets into the bss
        .set    iorec, 12
        .set    linea, 16

text_start:
        lea     text_end(%pc), %a4        | the bss follows the text
        move.w  #1, -(%sp)                | the keyboard
        move.w  #14, -(%sp)               | Iorec
        trap    #14
        addq.l  #4, %sp
        move.l  %d0, iorec(%a4)
        .word   0xa000                    | line-A init: a0 = its variables
        move.l  %a0, linea(%a4)

        decode_mark 12

        clr.w   -(%sp)
        move.l  #0x100 + text_end - text_start + bss_size, -(%sp)
        move.w  #0x31, -(%sp)             | Ptermres
        trap    #1

coded:  .byte   'V'+1, 'E'+1, 'M'+1, 'R'+1, 'A'+1, ' '+1, 'I'+1, 'O'+1, 'R'+1, 'E'+1
        .byte   'C'+1, ' '+1
        .even
text_end:
        .long   0                         | no relocations
