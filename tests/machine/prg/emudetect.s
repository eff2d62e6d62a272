| Detects the emulator through the XBIOS call, reads its version, clock and cycle
| registers, sets the clock to 16 MHz and measures the frames, writes and reads the
| extended palette, then switches the registers off and finds them gone (bus errors).
        .include "../../storage/prg/gemdos.i"
        .equ    Vsync, 37
        .equ    REGS, 0xFFC100
        .equ    PALETTE, 0xFF9800

| probe: the next instruction may raise a bus error; it then carries on after it.
        .macro  probe
        move.l  #9f,recover
        .endm

        .text
start:
        enter_super
        move.l  8,old_berr
        move.l  #berr,8

        move.l  #0x456D753F,%d6         | "Emu?"
        move.l  %d6,%d7
        move.w  #Vsync,-(%sp)
        trap    #14
        addq.l  #2,%sp
        move.l  %d6,%d0                 | 0: "VEMr"
        record
        move.l  %d7,%d0                 | 1: "aEng"
        record
        move.l  %a0,%d0                 | 2: 0xFFC100
        record
        moveq   #0,%d0
        move.b  REGS,%d0                | 3: major version
        record
        move.b  REGS+1,%d0              | 4: minor version, BCD
        record
        move.b  REGS+5,%d0              | 5: 8 MHz
        record
        move.l  REGS+0x0C,%d1           | 6: the cycle counter runs
        nop
        move.l  REGS+0x0C,%d0
        sub.l   %d1,%d0
        record
        bsr     frame_cycles            | 7: cycles of a frame at 8 MHz
        record
        move.b  #16,REGS+5
        bsr     vsync                   | the clock changes at the next VBL
        bsr     frame_cycles            | 8: cycles of a frame at 16 MHz
        record
        moveq   #0,%d0
        move.b  REGS+5,%d0              | 9: 16
        record
        move.b  #200,REGS+5
        bsr     vsync
        moveq   #0,%d0
        move.b  REGS+5,%d0              | 10: 128
        record
        move.b  #1,REGS+5               | back to the standard clock
        bsr     vsync

        move.l  #0x12345679,PALETTE+4*7
        move.l  PALETTE+4*7,%d0         | 11: 0x12345678, bit 0 of each byte clear
        record
        move.b  #0xFF,PALETTE+0x3FF
        moveq   #0,%d0
        move.b  PALETTE+0x3FF,%d0       | 12: 0xFE
        record

        move.b  #1,REGS+4               | the registers disappear
        clr.l   bus_errors
        probe
        move.b  REGS+5,%d0
9:      probe
        move.b  PALETTE,%d0
9:      probe
        move.b  #16,REGS+5
9:      move.l  bus_errors,%d0          | 13: 3
        record

        move.l  old_berr,8
        bsr     publish
        move.l  old_ssp,-(%sp)
        gemdos  Super, 4
        gemdos  Pterm0, 0

| D0 = the cycles between two VBLs, from the time of the last VBL.
frame_cycles:
        bsr     vsync
        move.l  REGS+0x10,%d2
        bsr     vsync
        move.l  REGS+0x10,%d0
        sub.l   %d2,%d0
        rts

vsync:
        moveq   #0,%d6
        moveq   #0,%d7
        move.w  #Vsync,-(%sp)
        trap    #14
        addq.l  #2,%sp
        rts

| Bus error: counted, and the program goes on at the probe's label.
berr:
        addq.l  #8,%sp                  | status, address, instruction
        move.l  recover,2(%sp)
        addq.l  #1,bus_errors
        rte

| Copies the results to RESULTS, the magic first (in supervisor mode).
publish:
        lea     RESULTS+4,%a0
        lea     results,%a1
1:      cmp.l   %a6,%a1
        beq     2f
        move.l  (%a1)+,(%a0)+
        bra     1b
2:      move.l  #RESULTS_MAGIC,RESULTS
        rts

        .bss
old_ssp:    .space  4
old_berr:   .space  4
recover:    .space  4
bus_errors: .space  4
results:    .space  128
        .even
            .space  1024
stack_top:
