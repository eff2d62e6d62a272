| A small ROM for the video tests, run in place of TOS. It shows a picture of colour 15 on a
| blue border (colour 0) and plays the usual sync and shift-mode tricks on chosen lines of
| every frame, timed from a sync on the video counter at the first fetched line:
|   top border opened (60 Hz at cycle 476 of line -30, 50 Hz at 32 of line -29), so line -29
|   is the first fetched line;
|   line 21: colour 15 turns red (or the colour kept at 0x402) at cycle 152 and white again
|   at 400;
|   line 42: left border opened (high resolution at cycle -4, low at 24);
|   line 62: right border opened (60 Hz at cycle 376, 50 Hz at 384);
|   line 83: high resolution from cycle 160 to 180 stops the line;
|   line 104: the video counter is read before, during and after the fetch into 0x500;
|   line 199: bottom border opened (60 Hz at cycle 456, 50 Hz at 12 of line 200).
| In odd frames the left-border switch to high resolution comes 12 cycles late (cycle 8).
| The frame count is kept at 0x400. The mid-line colour of line 21 is read from 0x402 at the
| start of every frame's picture, so a change there shows from the next frame on.

        .set    screen, 0x70000
        .set    frames, 0x400
        .set    mid_colour, 0x402
        .set    counters, 0x500
| Delays tuned so that each write lands on its cycle.
        .set    TOP_DELAY, 1428
        .set    TOP_HOLD, 15
        .set    PAL_PAD, 0
        .set    LEFT_PAD, 17
        .set    RIGHT_PAD, 76
        .set    HIRES_PAD, 68
        .set    COUNT_PAD, 73
        .set    BOTTOM_PAD, 130

        .include "rom_header.s"
        .text
        rom_header start

| Waits n lines of 512 cycles less c cycles (the loop and its set-up cost 16 + 512 n - c).
        .macro  lines n, c
        move.w  #((512 * \n - \c - 16) / 12), %d7
1:      dbra    %d7, 1b
        .endm

start:  move.w  #0x2700, %sr
        lea     0x60000, %sp
        move.l  #vbl, 0x70.w
        clr.w   frames.w
        move.w  #0x700, mid_colour.w
        move.w  #0x007, 0xffff8240.w
        move.w  #0x777, 0xffff825e.w
        move.b  #screen >> 16, 0xffff8201.w
        move.b  #(screen >> 8) & 0xff, 0xffff8203.w
        lea     screen, %a0
        move.w  #4095, %d0
        moveq   #-1, %d1
fill:   move.l  %d1, (%a0)+               | colour 15 whatever the alignment
        move.l  %d1, (%a0)+
        move.l  %d1, (%a0)+
        move.l  %d1, (%a0)+
        dbra    %d0, fill
        move.b  #2, 0xffff820a.w
        clr.b   0xffff8260.w
        lea     0xffff8209.w, %a0         | video counter, low byte
        lea     0xffff820a.w, %a2         | sync mode
        lea     0xffff8260.w, %a3         | shift mode
        lea     0xffff825e.w, %a4         | colour 15
        move.w  #0x777, %d4               | white
        moveq   #0, %d5                   | 60 Hz, low resolution
        moveq   #2, %d6                   | 50 Hz, high resolution

frame:  move.w  #0x2300, %sr              | a VBL already due is taken here,
        nop
        move.w  frames.w, %d0             | then wait for the next
1:      cmp.w   frames.w, %d0
        beq.s   1b
        move.w  #0x2700, %sr
        move.b  %d6, (%a2)                | 50 Hz: also marks the frame's start in the log
        move.w  #TOP_DELAY, %d7
1:      dbra    %d7, 1b
        move.b  %d5, (%a2)                | 60 Hz at the end of line -30
        .rept   TOP_HOLD
        nop
        .endr
        move.b  %d6, (%a2)                | 50 Hz early in line -29

        moveq   #0, %d0
wsync:  move.b  (%a0), %d0
        beq.s   wsync
        moveq   #24, %d1
        sub.b   %d0, %d1
        lsl.l   %d1, %d1                  | now at a fixed cycle of line -29

        move.w  mid_colour.w, %d3         | red, unless changed (12 cycles)
        lines   50, 12
        .rept   PAL_PAD
        nop
        .endr
        move.w  %d3, (%a4)                | red
        .rept   60
        nop
        .endr
        move.w  %d4, (%a4)                | white

        lines   20, 0
        .rept   LEFT_PAD
        nop
        .endr
        btst    #0, frames+1.w
        beq.s   1f
        nop
        nop
        nop
1:      move.b  %d6, (%a3)                | high resolution
        nop
        nop
        nop
        move.b  %d5, (%a3)                | low resolution
        btst    #0, frames+1.w
        bne.s   1f
        nop
        nop
        nop
1:
        lines   20, 0
        .rept   RIGHT_PAD
        nop
        .endr
        move.b  %d5, (%a2)                | 60 Hz
        move.b  %d6, (%a2)                | 50 Hz

        lines   20, 0
        .rept   HIRES_PAD
        nop
        .endr
        move.b  %d6, (%a3)                | high resolution
        .rept   3
        nop
        .endr
        move.b  %d5, (%a3)                | low resolution

        lines   20, 0
        lea     counters.w, %a1
        .rept   COUNT_PAD
        nop
        .endr
        movep.w -4(%a0), %d0              | before the fetch
        lsl.l   #8, %d0
        move.b  (%a0), %d0
        move.l  %d0, (%a1)+
        .rept   20
        nop
        .endr
        movep.w -4(%a0), %d0              | during the fetch
        lsl.l   #8, %d0
        move.b  (%a0), %d0
        move.l  %d0, (%a1)+
        .rept   50
        nop
        .endr
        movep.w -4(%a0), %d0              | after the fetch
        lsl.l   #8, %d0
        move.b  (%a0), %d0
        move.l  %d0, (%a1)+

        lines   94, 0
        .rept   BOTTOM_PAD
        nop
        .endr
        move.b  %d5, (%a2)                | 60 Hz at the end of line 199
        .rept   TOP_HOLD
        nop
        .endr
        move.b  %d6, (%a2)
        bra     frame

vbl:    addq.w  #1, frames.w
        rte
