; A keyboard-processor ROM of our own: it scans rows 4 to 14 of the key matrix
; and sends each key's make and break codes over the serial interface to the
; keyboard ACIA; it answers the reset command (0x80 0x01) with 0xF0. The matrix
; position of a key is its scan code's place in the table at $F319 (codes 1-88).
  processor hd6303

DDR1  = $00
DDR2  = $01
PORT1 = $02
PORT2 = $03
DDR3  = $04
DDR4  = $05
PORT3 = $06
PORT4 = $07
TRCSR = $11
RDR   = $12
TDR   = $13

state   = $80    ; 11 bytes: the pressed columns of each row
row     = $90
changed = $91
newst   = $92
col     = $93
pressed = $94
last    = $95    ; the byte received before the latest

  org $F000
reset:
  lds #$FF
  clra
  staa DDR1         ; the columns are inputs
  ldaa #$01
  staa DDR2
  staa PORT2        ; port 2 bit 0 an output, high: the matrix can be read
  ldaa #$FF
  staa DDR3         ; the rows are outputs, none selected
  staa DDR4
  staa PORT3
  staa PORT4
  ldaa #$0A         ; transmitter and receiver on
  staa TRCSR
  ldx #state
  ldab #11
clear:
  clr 0,x
  inx
  decb
  bne clear
  clr last
main:
  clr row
scan:
  jsr serial
  ldab row          ; select the row: its line driven low
  aslb
  ldx #rowtab
  abx
  ldaa 0,x
  staa PORT3
  ldaa 1,x
  staa PORT4
  ldaa PORT1
  coma              ; set bits: the pressed columns
  ldab row
  ldx #state
  abx
  tab
  eora 0,x          ; the columns that changed
  beq nextrow
  stab 0,x
  staa changed
  stab newst
  clr col
colloop:
  clra
  lsr newst
  rola
  staa pressed
  lsr changed
  bcc nextcol
  ldab row          ; the scan code from the table
  aslb
  aslb
  aslb
  addb col
  ldx #keys
  abx
  ldaa 0,x
  tst pressed
  bne send
  oraa #$80         ; released: the break code
send:
  jsr putc
nextcol:
  inc col
  ldaa col
  cmpa #8
  bne colloop
nextrow:
  inc row
  ldaa row
  cmpa #11
  bne scan
  bra main

; Waits for room in the transmit register, then sends A.
putc:
  ldab TRCSR
  andb #$20
  beq putc
  staa TDR
  rts

; A byte from the ST: the reset command is answered.
serial:
  ldab TRCSR
  bpl nobyte
  ldab RDR
  ldaa last
  stab last
  cmpa #$80
  bne nobyte
  cmpb #$01
  bne nobyte
  ldaa #$F0
  jsr putc
nobyte:
  rts

; Port 3 and port 4 values that select rows 4 to 14.
rowtab:
  dc.b $DF,$FF, $BF,$FF, $7F,$FF
  dc.b $FF,$FE, $FF,$FD, $FF,$FB, $FF,$F7, $FF,$EF, $FF,$DF, $FF,$BF, $FF,$7F

  org $F206         ; rows 0-3 have no keys here
  dc.b 0,0,0,0
  org $F312
  dc.b 0,0,0,0
  org $F319
keys:
code SET 1
  REPEAT 88
  dc.b code
code SET code + 1
  REPEND

  org $FFEE
  dc.w reset        ; illegal-opcode trap
  org $FFF0
  dc.w reset, reset, reset, reset, reset, reset, reset, reset
