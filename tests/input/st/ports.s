| Sends three bytes through each of the ST's ports and reads the loopbacks back:
| MIDI through the MIDI ACIA, the printer through the sound chip's port B (with the
| strobe on port A bit 5, read back with port B as an input) and the serial port
| through the MFP's USART at 9600 baud. Results from 0x700: per MIDI byte the
| pending MFP channel-6 bit and the byte, the three printer bytes, per serial byte
| the pending receive-full and transmit-empty bits and the byte; 0xFF at 0x7FF when done.

| Sends the three bytes at data through a transmitter, waiting for room, and waits for
| each to come back: per byte the pending bits mask of the MFP register ipr, then the byte.
        .macro  echo3 data, txstat, txbit, txdata, rxstat, rxbit, rxdata, ipr, mask
        lea     \data(%pc), %a0
        moveq   #2, %d1
1:      btst    #\txbit, \txstat
        beq.s   1b
        move.b  (%a0)+, \txdata
2:      btst    #\rxbit, \rxstat
        beq.s   2b
        move.b  \ipr, %d0
        and.b   #\mask, %d0
        move.b  %d0, (%a5)+
        move.b  #0, \ipr
        move.b  \rxdata, (%a5)+
        dbra    %d1, 1b
        .endm

        .text
start:  move.w  #0x2700, %sr
        lea     0x700, %a5
| MIDI: divide by 16, receive interrupt on; MFP channel 6 (the ACIAs) enabled, masked.
        move.b  #0x40, 0xfffa09
        move.b  #0x03, 0xfffc04
        move.b  #0x95, 0xfffc04
        echo3   midi, 0xfffc04, 1, 0xfffc06, 0xfffc04, 0, 0xfffc06, 0xfffa0d, 0x40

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
        echo3   serial, 0xfffa2d, 7, 0xfffa2f, 0xfffa2b, 7, 0xfffa2f, 0xfffa0b, 0x14

        move.b  #0xff, 0x7ff
idle:   bra.s   idle

midi:   .byte   0x90, 0x3c, 0x40
printer: .byte  0x50, 0x52, 0x4e
serial: .byte   0x55, 0xaa, 0x0d
        .even
