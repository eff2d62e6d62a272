| Run twice from the AUTO folder or by Pexec: lists the root of C: to its end
| with a search of its own, counts its runs at 0x3F8 ("KID!" and the count),
| checks its own relocation and ends with Pterm(42).
        .include "gemdos.i"
        .equ    MARK, 0x3F8
        .equ    MARK_MAGIC, 0x4B494421      | "KID!"

        .text
start:
        lea     stack_top,%sp
        pea     dta
        gemdos  Fsetdta, 4
        move.w  #0x10,-(%sp)
        pea     root_all
        gemdos  Fsfirst, 6
1:      tst.l   %d0
        bne     2f
        gemdos  Fsnext, 0
        bra     1b
2:      lea     start(%pc),%a0          | relocated address and real address agree
        cmp.l   start_address,%a0
        bne     3f
        pea     count_run
        move.w  #Supexec,-(%sp)
        trap    #14
        addq.l  #6,%sp
3:      move.w  #42,-(%sp)
        move.w  #0x4C,-(%sp)
        trap    #1

count_run:
        cmp.l   #MARK_MAGIC,MARK
        beq     1f
        clr.l   MARK+4
1:      move.l  #MARK_MAGIC,MARK
        addq.l  #1,MARK+4
        rts

start_address: .long  start
root_all:    .asciz  "C:\\*.*"
        .even

        .bss
dta:         .space  44
        .even
             .space  512
stack_top:
