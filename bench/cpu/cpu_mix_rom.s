| The CPU benchmark's mix as a ROM run in place of TOS: it masks the interrupts, puts the
| stack below the mix's blocks, chooses 50 Hz as TOS does on a PAL machine and runs the mix,
| so nothing but the machine's own chips (video, MFP, sound) runs beside it. The screen
| stays where power-on puts it, away from the mix's blocks: the picture never changes.
        .include "rom_header.s"
        .text
        rom_header boot
boot:   move.w  #0x2700, %sr
        lea     0x10000, %sp
        move.b  #2, 0xffff820a.w
        .include "cpu_mix.s"
