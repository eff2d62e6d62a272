| A small ROM for the line cache's tests, run in place of TOS on an STE: a low-resolution
| picture twice as wide as the screen (320 bytes a line, 200 lines of varied plane words)
| scrolled one pixel to the left every frame by the STE's hardware scroll (the screen base
| moved a 16-pixel group at a time, the fine scroll for the pixels between, the line offset
| skipping the rest of the wide line). No line shows the same pixels two frames running.
| Between frames the CPU waits in STOP.

        .set    screen, 0x40000
        .set    width, 320                | bytes of one line of the wide picture

        .include "rom_header.s"
        .text
        rom_header start

start:  move.w  #0x2700, %sr
        lea     0x30000, %sp
        move.l  #vbl, 0x70.w
        lea     0xffff8240.w, %a0         | sixteen colours
        lea     colours(%pc), %a1
        moveq   #15, %d0
1:      move.w  (%a1)+, (%a0)+
        dbra    %d0, 1b
        lea     screen, %a0               | the wide picture
        move.w  #(width * 200 / 4) - 1, %d0
        move.l  #0x9E3779B9, %d1
        move.l  #0x7F4A7C15, %d2
1:      move.l  %d1, (%a0)+
        add.l   %d2, %d1
        rol.l   #5, %d1
        eor.l   %d0, %d1
        dbra    %d0, 1b
        move.b  #2, 0xffff820a.w          | 50 Hz
        clr.b   0xffff8260.w              | low resolution
        moveq   #0, %d6                   | scroll position in pixels
wait:   stop    #0x2300
        bra.s   wait

| Once a frame: the next position, 0 to 319.
vbl:    addq.w  #1, %d6
        cmp.w   #320, %d6
        blo.s   1f
        moveq   #0, %d6
1:      move.l  #screen, %d0
        move.w  %d6, %d1
        lsr.w   #4, %d1
        lsl.w   #3, %d1
        add.w   %d1, %d0                  | the base: 8 bytes a 16-pixel group
        move.l  %d0, %d1                  | high and middle bytes first: on the STE
        swap    %d1                       | their writes clear the low byte
        move.b  %d1, 0xffff8201.w
        move.w  %d0, %d1
        lsr.w   #8, %d1
        move.b  %d1, 0xffff8203.w
        move.b  %d0, 0xffff820d.w
        move.w  %d6, %d1
        and.b   #15, %d1
        move.b  %d1, 0xffff8265.w         | fine scroll
        moveq   #(width - 160) / 2, %d0   | line offset in words: the rest of the wide line,
        tst.b   %d1                       | less the extra group a fine scroll fetches
        beq.s   2f
        subq.w  #4, %d0
2:      move.b  %d0, 0xffff820f.w
        rte

colours:
        .word   0x000, 0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x777
        .word   0x333, 0x730, 0x370, 0x037, 0x703, 0x073, 0x307, 0x555
