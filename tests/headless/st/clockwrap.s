| CLOCKWRAP.PRG: a program for a floppy's AUTO folder that keeps the MFP timers and the
| floppy controller busy for ever. Timers A, B and D run in delay mode with interrupt
| handlers that count their interrupts: A at 2457600 / (64 x 96) = 400 Hz, B at
| 2457600 / (100 x 96) = 256 Hz, D at 2457600 / (10 x 240) = 1024 Hz. The main loop reads
| sector 1 of every track of drive A in turn through Floprd and counts the reads that
| succeed and those that fail. It runs in supervisor mode and keeps the counts in low RAM:
| "CLKW" at 0x200 once the timers run, then timer A, timer B, timer D, reads and failed
| reads, each a long.

        .equ    MAGIC, 0x200
        .equ    COUNT_A, 0x204
        .equ    COUNT_B, 0x208
        .equ    COUNT_D, 0x20C
        .equ    READS, 0x210
        .equ    FAILED, 0x214

| xbtimer TIMER, CONTROL, DATA, HANDLER: Xbtimer, the timer's interrupt going to the handler.
        .macro  xbtimer timer, control, data, handler
        pea     \handler
        move.w  #\data, -(%sp)
        move.w  #\control, -(%sp)
        move.w  #\timer, -(%sp)
        move.w  #31, -(%sp)
        trap    #14
        lea     12(%sp), %sp
        .endm

| counter COUNT, ISR, BIT: an interrupt handler that counts and ends its interrupt in the
| in-service register (software end of interrupt).
        .macro  counter count, isr, bit
        addq.l  #1, \count
        move.b  #~(1 << \bit) & 0xff, \isr
        rte
        .endm

        .text
start:
        clr.l   -(%sp)
        move.w  #0x20, -(%sp)             | Super
        trap    #1
        addq.l  #6, %sp
        lea     COUNT_A, %a0
        moveq   #4, %d0
clear:  clr.l   (%a0)+
        dbra    %d0, clear
        xbtimer 0, 5, 96, timer_a         | divide by 64
        xbtimer 1, 6, 96, timer_b         | divide by 100
        xbtimer 3, 2, 240, timer_d        | divide by 10
        move.l  #0x434c4b57, MAGIC        | "CLKW"

        moveq   #0, %d7                   | the track
read:   move.w  #1, -(%sp)                | one sector
        clr.w   -(%sp)                    | side 0
        move.w  %d7, -(%sp)               | track
        move.w  #1, -(%sp)                | sector 1
        clr.w   -(%sp)                    | drive A
        clr.l   -(%sp)                    | filler
        pea     buffer
        move.w  #8, -(%sp)                | Floprd
        trap    #14
        lea     20(%sp), %sp
        tst.l   %d0
        bne.s   not_read
        addq.l  #1, READS
        bra.s   next
not_read:
        addq.l  #1, FAILED
next:   addq.w  #1, %d7
        cmp.w   #80, %d7
        blo.s   read
        moveq   #0, %d7
        bra.s   read

timer_a: counter COUNT_A, 0xfffffa0f, 5   | ISRA bit 5
timer_b: counter COUNT_B, 0xfffffa0f, 0   | ISRA bit 0
timer_d: counter COUNT_D, 0xfffffa11, 4   | ISRB bit 4

        .bss
buffer: .space  512
