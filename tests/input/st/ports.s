| Sends three bytes through each of the ST's ports and reads the loopbacks back:
| MIDI through the MIDI ACIA, the printer through the sound chip's port B (with the
| strobe on port A bit 5, read back with port B as an input) and the serial port
| through the MFP's USART at 9600 baud. Results from 0x700: per MIDI byte the
| pending MFP channel-6 bit and the byte, the three printer bytes, per serial byte
| the pending receive-full and transmit-empty bits and the byte; 0xFF at 0x7FF when done.

        .text
start:  move.w  #0x2700, %sr
        lea     0x700, %a5
| MIDI: divide by 16, receive interrupt on; MFP channel 6 (the ACIAs) enabled, masked.
        move.b  #0x40, 0xfffa09
        move.b  #0x03, 0xfffc04
        move.b  #0x95, 0xfffc04
        lea     midi(%pc), %a0
        moveq   #2, %d1
mloop:  btst    #1, 0xfffc04            | transmit register empty
        beq.s   mloop
        move.b  (%a0)+, 0xfffc06
mwait:  btst    #0, 0xfffc04            | the byte came back
        beq.s   mwait
        move.b  0xfffa0d, %d0
        and.b   #0x40, %d0
        move.b  %d0, (%a5)+
        move.b  #0, 0xfffa0d            | pending bits cleared
        move.b  0xfffc06, (%a5)+
        dbra    %d1, mloop

| Printer: ports A and B outputs, each byte on port B with a strobe pulse.
        lea     0xff8800, %a1
        move.b  #7, (%a1)
        move.b  #0xff, 2(%a1)
        lea     printer(%pc), %a0
        moveq   #2, %d1
ploop:  btst    #0, 0xfffa01            | printer busy
        bne.s   ploop
        move.b  #15, (%a1)
        move.b  (%a0)+, 2(%a1)
        move.b  #14, (%a1)
        move.b  (%a1), %d0
        bclr    #5, %d0
        move.b  %d0, 2(%a1)
        bset    #5, %d0
        move.b  %d0, 2(%a1)
        dbra    %d1, ploop
        move.b  #7, (%a1)               | port B an input: what the port gives back
        move.b  #0x7f, 2(%a1)
        moveq   #2, %d1
pread:  move.b  #15, (%a1)
        move.b  (%a1), (%a5)+
        dbra    %d1, pread

| Serial: timer D prescaler 4, data 2; divide by 16, 8 data bits, one stop bit; channels
| 12 (receive buffer full) and 10 (transmit buffer empty) enabled, masked.
        move.b  #0x14, 0xfffa07
        move.b  #0x88, 0xfffa29
        move.b  #2, 0xfffa25
        move.b  #0x01, 0xfffa1d
        move.b  #0x01, 0xfffa2b
        move.b  #0x01, 0xfffa2d
        lea     serial(%pc), %a0
        moveq   #2, %d1
sloop:  btst    #7, 0xfffa2d            | transmit buffer empty
        beq.s   sloop
        move.b  (%a0)+, 0xfffa2f
swait:  btst    #7, 0xfffa2b            | receive buffer full
        beq.s   swait
        move.b  0xfffa0b, %d0
        and.b   #0x14, %d0
        move.b  %d0, (%a5)+
        move.b  #0, 0xfffa0b
        move.b  0xfffa2f, (%a5)+
        dbra    %d1, sloop

        move.b  #0xff, 0x7ff
idle:   bra.s   idle

midi:   .byte   0x90, 0x3c, 0x40
printer: .byte  0x50, 0x52, 0x4e
serial: .byte   0x55, 0xaa, 0x0d
        .even
