| Reads what two accuracy switches change: whether the emulator answers its detection call
| (Vsync with "Emu?" in D6 and D7 comes back with "VEMr" in D6), and the unused bits of a
| palette register read as a word into an address register, which only the game hacks fill
| on an STF (from the bus). Results at 0x200 as the GEMDOS test programs leave them.
        .include "../../storage/prg/gemdos.i"
        .equ    Vsync, 37

        .text
start:
        enter_super

        move.l  #0x456D753F,%d6         | "Emu?"
        move.l  %d6,%d7
        move.w  #Vsync,-(%sp)
        trap    #14
        addq.l  #2,%sp
        move.l  %d6,%d0                 | 0: "VEMr" when detected, else "Emu?"
        record

        lea     0xFF8240,%a0
        move.w  (%a0),%d4               | the colour, put back afterwards
        clr.w   (%a0)
        moveq   #0,%d5
        moveq   #31,%d1
1:      movea.w (%a0),%a4               | the read the hacks fill
        move.l  %a4,%d0
        or.w    %d0,%d5
        dbra    %d1,1b
        move.w  %d4,(%a0)
        moveq   #0,%d0
        move.w  %d5,%d0
        and.w   #0xF888,%d0             | 1: the unused bits seen, 0 without the hacks
        record

        bsr     publish
        move.l  old_ssp,-(%sp)
        gemdos  Super, 4
        gemdos  Pterm0, 0

        .include "../../storage/prg/common.i"

        .bss
old_ssp:    .space  4
results:    .space  16
        .even
            .space  1024
stack_top:
