| AUTOFMT.PRG: formats track 79, side 1 of drive A through XBIOS Flopfmt (nine sectors,
| filled with 0xE5E5), reads the nine sectors back through XBIOS Floprd, and stays resident
| with the mark "VEMRA FORMAT " followed by 'Y' when Flopfmt gave 0, else 'N', and 'R' when
| Floprd gave 0 and every byte read was 0xE5, else '-'. Like AUTORUN.PRG it stores the mark
| one byte up.

        .text
        .include "auto_prg.s"
        prg_header

        .set    bss_size, 16 + 10240
        .set    mark, 0
        .set    track, 16

text_start:
        lea     text_end(%pc), %a4
        move.w  #0xe5e5, -(%sp)           | virgin
        move.l  #0x87654321, -(%sp)       | magic
        move.w  #1, -(%sp)                | interleave
        move.w  #1, -(%sp)                | side
        move.w  #79, -(%sp)               | track
        move.w  #9, -(%sp)                | sectors per track
        clr.w   -(%sp)                    | drive A
        clr.l   -(%sp)                    | filler
        pea     track(%a4)                | track buffer
        move.w  #10, -(%sp)               | Flopfmt
        trap    #14
        lea     26(%sp), %sp
        moveq   #'N', %d5
        tst.l   %d0
        bne.s   read_back
        moveq   #'Y', %d5

read_back:
        lea     track(%a4), %a0           | the buffer no longer holds 0xE5 by chance
        move.w  #9 * 512 / 4 - 1, %d0
clear:  clr.l   (%a0)+
        dbra    %d0, clear
        move.w  #9, -(%sp)                | count
        move.w  #1, -(%sp)                | side
        move.w  #79, -(%sp)               | track
        move.w  #1, -(%sp)                | first sector
        clr.w   -(%sp)                    | drive A
        clr.l   -(%sp)                    | filler
        pea     track(%a4)                | buffer
        move.w  #8, -(%sp)                | Floprd
        trap    #14
        lea     20(%sp), %sp
        moveq   #'-', %d6
        tst.l   %d0
        bne.s   marked
        lea     track(%a4), %a0
        move.w  #9 * 512 - 1, %d0
check:  cmp.b   #0xe5, (%a0)+
        bne.s   marked
        dbra    %d0, check
        moveq   #'R', %d6

marked:
        decode_mark 13
        move.b  %d5, (%a1)+
        move.b  %d6, (%a1)+
        clr.b   (%a1)
        clr.w   -(%sp)
        move.l  #0x100 + text_end - text_start + 16, -(%sp)
        move.w  #0x31, -(%sp)             | Ptermres: the mark stays, the track buffer goes
        trap    #1

coded:  .byte   'V'+1, 'E'+1, 'M'+1, 'R'+1, 'A'+1, ' '+1, 'F'+1, 'O'+1, 'R'+1, 'M'+1
        .byte   'A'+1, 'T'+1, ' '+1
        .even
text_end:
        .long   0
