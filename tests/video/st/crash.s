| A small ROM for the on-screen display's crash test, run in place of TOS. On a black screen
| it counts 150 frames, then sets the supervisor stack to an odd address beyond the top of
| RAM and executes an illegal instruction: the exception frame cannot be built, so the
| machine is reset and the on-screen display shows the crash message. After the reset the
| program starts again.

        .set    frames, 0x400

        .include "rom_header.s"
        .text
        rom_header start

start:  move.w  #0x2700, %sr
        lea     0x60000, %sp
        move.l  #vbl, 0x70.w
        clr.w   frames.w
        clr.w   0xffff8240.w              | colour 0 black; RAM is zero, so all of the screen
        move.b  #7, 0xffff8201.w          | screen at 0x70000
        clr.b   0xffff8203.w
        move.b  #2, 0xffff820a.w          | 50 Hz
        clr.b   0xffff8260.w              | low resolution
        move.w  #0x2300, %sr
wait:   cmp.w   #150, frames.w
        blo.s   wait
        move.w  #0x2700, %sr
        move.l  #0x400001, %sp
        illegal

vbl:    addq.w  #1, frames.w
        rte
