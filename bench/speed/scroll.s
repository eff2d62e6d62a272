| An STE ROM run in place of TOS for the speed benchmark: it scrolls the whole low-resolution
| screen diagonally, one pixel right and one line down every frame, by the STE's hardware
| scrolling alone (video base with its low byte, fine scroll, line offset), over a picture of
| noise twice the screen's width, so that no line shows what the line at its place showed in
| the frame before. The CPU waits in STOP between VBLs.
|
| Position x (0-319 pixels) and y (0-255 lines) of the frame on show are kept in d5 and d6.
| The video counter is loaded from the base before the VBL interrupt, so the VBL handler
| sets the fine scroll and line offset of the frame that follows it and the base of the one
| after.

        .set    picture, 0x10000
        .set    WIDTH, 320                | bytes a picture line: 640 pixels
        .set    LINES, 456                | 256 positions and the screen's 200 lines
        .set    XSPAN, 320
        .set    YSPAN, 256

        .include "rom_header.s"
        .text
        rom_header start

start:  move.w  #0x2700, %sr
        lea     0x8000, %sp
        | noise from a 32-bit xorshift generator
        lea     picture, %a0
        move.w  #WIDTH * LINES / 4 - 1, %d0
        move.l  #0x2545F491, %d1
        moveq   #13, %d3
        moveq   #17, %d4
fill:   move.l  %d1, %d2
        lsl.l   %d3, %d2
        eor.l   %d2, %d1
        move.l  %d1, %d2
        lsr.l   %d4, %d2
        eor.l   %d2, %d1
        move.l  %d1, %d2
        lsl.l   #5, %d2
        eor.l   %d2, %d1
        move.l  %d1, (%a0)+
        dbra    %d0, fill

        lea     0xffff8240.w, %a0
        lea     palette(%pc), %a1
        moveq   #7, %d0
1:      move.l  (%a1)+, (%a0)+
        dbra    %d0, 1b
        clr.b   0xffff8260.w              | low resolution
        move.b  #2, 0xffff820a.w          | 50 Hz
        moveq   #0, %d5
        moveq   #0, %d6
        bsr.s   set_base                  | position 0 for the next frame
        move.l  #vbl, 0x70.w
        move.w  #0x2300, %sr
idle:   stop    #0x2300
        bra.s   idle

| The frame that follows shows position (d5, d6): its fine scroll and line offset (in words
| past the words fetched); then the next position and its base.
vbl:    move.w  %d5, %d0
        and.w   #15, %d0
        move.b  %d0, 0xffff8265.w
        beq.s   1f
        move.b  #(WIDTH - 168) / 2, 0xffff820f.w
        bra.s   2f
1:      move.b  #(WIDTH - 160) / 2, 0xffff820f.w
2:      addq.w  #1, %d5
        cmp.w   #XSPAN, %d5
        blo.s   3f
        moveq   #0, %d5
3:      addq.w  #1, %d6
        and.w   #YSPAN - 1, %d6
        bsr.s   set_base
        rte

| The video base of position (d5, d6): the high and middle bytes first, as writing them
| clears the low byte.
set_base:
        move.w  %d6, %d0
        mulu    #WIDTH, %d0
        add.l   #picture, %d0
        move.w  %d5, %d1
        lsr.w   #4, %d1
        lsl.w   #3, %d1
        ext.l   %d1
        add.l   %d1, %d0
        swap    %d0
        move.b  %d0, 0xffff8201.w
        swap    %d0
        move.w  %d0, %d1
        lsr.w   #8, %d1
        move.b  %d1, 0xffff8203.w
        move.b  %d0, 0xffff820d.w
        rts

palette:
        .word   0x000, 0x00f, 0x0f0, 0x0ff, 0xf00, 0xf0f, 0xff0, 0xfff
        .word   0x888, 0x08f, 0x8f8, 0x8ff, 0xf88, 0xf8f, 0xff8, 0x444
