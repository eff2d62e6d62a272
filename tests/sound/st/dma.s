| Plays a DMA sound frame on the STE and counts the frame ends on MFP timer A. The test puts
| the parameters in memory first:
|   0x600.l frame start, 0x604.l frame end, 0x608.b mode, 0x609.b control,
|   0x60a.w number of Microwire commands, 0x60c.w... the commands (mask 0x7ff),
|   0x616.w a delay before the sound starts, in steps of 65536 loops.
| The timer A interrupt counts frame ends in the long at 0x700.

        .text
start:  lea     timer_a(%pc), %a3
        move.l  %a3, 0x134              | vector 0x4d: MFP channel 13, vectors from 0x40
        lea     0xfffa00, %a1
        move.b  #0x40, 0x17(%a1)        | vector base 0x40, automatic end of interrupt
        move.b  #1, 0x1f(%a1)           | timer A counts one event
        move.b  #8, 0x19(%a1)           | timer A in event-count mode
        bset    #5, 0x07(%a1)           | timer A interrupt enabled
        bset    #5, 0x13(%a1)           | and unmasked

        lea     0xff8900, %a0
        lea     0x60c, %a2
        move.w  0x60a, %d1
        bra.s   mw_next
mw_loop:
        move.w  #0x7ff, 0x24(%a0)       | Microwire mask
        move.w  (%a2)+, 0x22(%a0)       | data: writing its low byte starts the transfer
        move.w  #200, %d2
mw_wait:
        dbra    %d2, mw_wait            | the transfer takes 16 bits of 8 cycles
mw_next:
        dbra    %d1, mw_loop

        move.w  0x616, %d3
        bra.s   delay_next
delay:  moveq   #-1, %d2
delay_in:
        dbra    %d2, delay_in
delay_next:
        dbra    %d3, delay

        move.l  0x600, %d0
        lea     0x03(%a0), %a3          | frame start: 0xff8903, 05 and 07
        bsr.s   set_address
        move.l  0x604, %d0
        lea     0x0f(%a0), %a3          | frame end: 0xff890f, 11 and 13
        bsr.s   set_address
        move.b  0x608, 0x21(%a0)        | mode
        move.b  0x609, 0x01(%a0)        | control: play, and repeat when bit 1 is set

        move.w  #0x2500, %sr            | let the MFP (level 6) interrupt, but not the VBL
idle:   bra.s   idle

timer_a:
        addq.l  #1, 0x700
        rte

| The low three bytes of d0 into the registers at a3 (high), a3 + 2 and a3 + 4 (low).
set_address:
        move.b  %d0, 4(%a3)
        lsr.l   #8, %d0
        move.b  %d0, 2(%a3)
        lsr.l   #8, %d0
        move.b  %d0, (%a3)
        rts
