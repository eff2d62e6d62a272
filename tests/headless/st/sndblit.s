| Started from C:\AUTO: plays a looped stereo sample through the STE's DMA sound and, on a
| machine with a Blitter, keeps it copying a block of 32 x 100 words in shared bus mode
| while the CPU counts, so that a snapshot finds both at work. It never returns.
| Low RAM from 0x200: "SNDB", loops counted, blits started, 1 when the Blitter answered.
        .equ    RESULTS, 0x200
        .equ    BLIT, 0xFF8A00

        .include "super.i"

        .text
start:
        enter_supervisor
        lea     RESULTS,%a5
        clr.l   4(%a5)
        clr.l   8(%a5)
        clr.l   12(%a5)

        | A saw wave, 2000 stereo pairs.
        lea     sound,%a0
        move.w  #1999,%d0
        moveq   #0,%d1
1:      move.b  %d1,(%a0)+
        move.b  %d1,(%a0)+
        addq.b  #3,%d1
        dbra    %d0,1b

        | Frame start and end, 25 kHz stereo, played in a loop.
        move.l  #sound,%d0
        move.l  #sound_end,%d1
        lea     0xFF8900,%a0
        movep.l %d0,1(%a0)              | 0xFF8901 (unused), 03, 05, 07
        movep.l %d1,13(%a0)             | 0xFF890D (unused), 0F, 11, 13
        move.w  #0x0002,0x20(%a0)       | mode: stereo, 25 kHz
        move.w  #0x0003,(%a0)           | play, repeat

        | Is there a Blitter? A bus error says no.
        move.l  0x8,%a4
        move.l  #no_blitter,0x8
        move.l  %sp,%a3
        tst.w   BLIT
        move.l  %a4,0x8
        move.l  #1,12(%a5)
        bra     loop
no_blitter:
        move.l  %a3,%sp
        move.l  %a4,0x8

loop:
        move.l  #0x534E4442,(%a5)       | "SNDB"
        addq.l  #1,4(%a5)
        tst.l   12(%a5)
        beq     loop
        lea     BLIT,%a0
        btst    #7,0x3C(%a0)
        bne     loop                    | still busy: the CPU goes on counting
        move.w  #2,0x20(%a0)            | source x increment
        move.w  #2,0x22(%a0)            | source y increment
        move.l  #sound,0x24(%a0)
        move.w  #0xFFFF,0x28(%a0)
        move.w  #0xFFFF,0x2A(%a0)
        move.w  #0xFFFF,0x2C(%a0)
        move.w  #2,0x2E(%a0)            | destination x increment
        move.w  #2,0x30(%a0)            | destination y increment
        move.l  #copy,0x32(%a0)
        move.w  #32,0x36(%a0)           | words per line
        move.w  #100,0x38(%a0)          | lines
        move.w  #0x0203,0x3A(%a0)       | source only, copy
        move.b  #0,0x3D(%a0)            | no skew
        move.b  #0x80,0x3C(%a0)         | start, shared bus
        addq.l  #1,8(%a5)
        bra     loop

        .data
        .even
sound:  .space  4000
sound_end:
copy:   .space  6400
