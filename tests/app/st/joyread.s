| JOYREAD.PRG: a GEMDOS program for a floppy's AUTO folder that watches the ST's joysticks and
| never ends. It asks the keyboard processor for joystick event reports (command 0x14) and
| takes the packets through the joystick vector of Kbdvbase; in a loop it also reads the STE
| enhanced-port registers and the parallel-port adapter's lines. Its state lies after the
| mark "VEMRA JOYS  " (stored one byte up and decoded as it runs):
|   +12 last packet header, +14 stick 0's byte, +15 stick 1's byte,
|   +16 packets taken (word), +18 0xFF9201, +19 0xFF9202, +20 0xFF9203,
|   +21 sound-chip port B, +22 sound-chip port A, +23 MFP GPIP, +24 loops run (long).

        .text
        .include "auto_prg.s"
        prg_header

        .set    bss_size, 32
        .set    mark, 0                   | offsets into the bss
        .set    pk_head, 12
        .set    stick0, 14
        .set    stick1, 15
        .set    packets, 16
        .set    ste_fire, 18
        .set    ste_dir_hi, 19
        .set    ste_dir_lo, 20
        .set    port_b, 21
        .set    port_a, 22
        .set    gpip, 23
        .set    loops, 24

text_start:
        clr.l   -(%sp)
        move.w  #0x20, -(%sp)             | Super(0)
        trap    #1
        addq.l  #6, %sp
        lea     text_end(%pc), %a4        | the bss follows the text

        move.w  #34, -(%sp)               | Kbdvbase
        trap    #14
        addq.l  #2, %sp
        move.l  %d0, %a0
        lea     handler(%pc), %a1
        move.l  %a1, 24(%a0)              | joyvec

        pea     command(%pc)
        clr.w   -(%sp)                    | one byte
        move.w  #25, -(%sp)               | Ikbdws
        trap    #14
        addq.l  #8, %sp

        decode_mark 12

watch:  move.b  0xFF9201, ste_fire(%a4)
        move.b  0xFF9202, ste_dir_hi(%a4)
        move.b  0xFF9203, ste_dir_lo(%a4)
        move.b  #15, 0xFF8800
        move.b  0xFF8800, port_b(%a4)
        move.b  #14, 0xFF8800
        move.b  0xFF8800, port_a(%a4)
        move.b  0xFFFA01, gpip(%a4)
        addq.l  #1, loops(%a4)
        bra.s   watch

| Called by TOS with a0 at its joystick buffer: the header of the last packet, 0xFE or 0xFF,
| then the bytes of stick 0 and stick 1.
handler:
        movem.l %a1, -(%sp)
        lea     text_end(%pc), %a1
        move.b  (%a0), pk_head(%a1)
        move.b  1(%a0), stick0(%a1)
        move.b  2(%a0), stick1(%a1)
        addq.w  #1, packets(%a1)
        movem.l (%sp)+, %a1
        rts

command: .byte  0x14                      | joystick event reporting
coded:  .byte   'V'+1, 'E'+1, 'M'+1, 'R'+1, 'A'+1, ' '+1, 'J'+1, 'O'+1, 'Y'+1, 'S'+1
        .byte   ' '+1, ' '+1
        .even
text_end:
        .long   0                         | no relocations
