| Dfree of the boot drive, and its bytes worked out in 32 bits as a system-information
| program does: 0 D0, 1 free clusters, 2 total clusters, 3 bytes a sector, 4 sectors a
| cluster, 5 total bytes, 6 free bytes.
        .include "gemdos.i"

        .text
start:
        lea     stack_top,%sp
        lea     results,%a6
        clr.w   -(%sp)                  | the current drive
        pea     info
        gemdos  Dfree, 6
        record
        lea     info,%a0
        moveq   #3,%d3
1:      move.l  (%a0)+,%d0
        record
        dbra    %d3,1b
        move.l  info+4,%d0
        bsr     bytes
        record
        move.l  info,%d0
        bsr     bytes
        record
        bsr     publish_results
        gemdos  Pterm0, 0

| D0 clusters times sectors a cluster times bytes a sector, the low 32 bits.
bytes:  move.l  info+12,%d1
        bsr     mul32
        move.l  info+8,%d1
| D0 times D1, the low 32 bits of the product; D1 and D2 are used.
mul32:  move.l  %d0,%d2
        swap    %d2
        mulu.w  %d1,%d2                 | high word of D0 times low word of D1
        move.l  %d1,-(%sp)
        swap    %d1
        mulu.w  %d0,%d1                 | low word of D0 times high word of D1
        add.l   %d1,%d2
        swap    %d2
        clr.w   %d2
        move.l  (%sp)+,%d1
        mulu.w  %d1,%d0
        add.l   %d2,%d0
        rts

        .include "common.i"

        .bss
info:     .space  16
results:  .space  64
          .space  512
stack_top:
