| A ROM run in place of TOS by the pacing benchmark: interrupts stay masked and the CPU waits
| in one branch, so the frames are the video chip's alone at the frequency the benchmark sets.

        .include "rom_header.s"
        .text
        rom_header start

start:  bra.s   start
