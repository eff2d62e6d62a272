| BLANKUSE.PRG, run from the AUTO folder of a hard drive: writes the file FROMST.TXT to the
| disks in drives A and B through GEMDOS. When the file FORMATB is on the boot drive, it
| first formats the disk in B (80 tracks, 2 sides, 9 sectors, filled with zeros) and writes
| a boot sector for it made by Protobt, as a format program on the ST does. It leaves the
| GEMDOS results at 0x200 behind the mark "BLNK": Fcreate and Fwrite of A, then of B, and
| the formatting's result (0, or the first error, or 1 when it did not format). When the file
| WAIT is on the boot drive it first waits 12 seconds (600 VBLs), time for a user to insert
| the disks after booting from the hard drive.
        .include "gemdos.i"
        .equ    MARK_MAGIC, 0x424C4E4B      | "BLNK"
        .equ    Flopfmt, 10
        .equ    Flopwr, 9
        .equ    Protobt, 18

        .text
start:
        lea     stack_top,%sp
        lea     results,%a6
        moveq   #1,%d7                      | formatting: not done
        move.w  #0,-(%sp)
        pea     wait_file
        gemdos  Fsfirst, 6
        tst.l   %d0
        bne     1f
        pea     wait_vbls
        move.w  #Supexec,-(%sp)
        trap    #14
        addq.l  #6,%sp
1:
        move.w  #0,-(%sp)
        pea     formatb
        gemdos  Fsfirst, 6
        tst.l   %d0
        bne     write_files
        bsr     format_b
write_files:
        lea     file_a,%a5
        bsr     write_one
        lea     file_b,%a5
        bsr     write_one
        move.l  %d7,(%a6)+
        pea     publish
        move.w  #Supexec,-(%sp)
        trap    #14
        addq.l  #6,%sp
        gemdos  Pterm0, 0

| The file named at A5: created, the text written, closed; two results recorded.
write_one:
        clr.w   -(%sp)
        move.l  %a5,-(%sp)
        gemdos  Fcreate, 6
        record
        tst.l   %d0
        bmi     1f
        move.w  %d0,%d6
        pea     text
        move.l  #text_end-text,-(%sp)
        move.w  %d6,-(%sp)
        gemdos  Fwrite, 10
        record
        move.w  %d6,-(%sp)
        gemdos  Fclose, 2
        rts
1:      move.l  %d0,(%a6)+
        rts

format_b:
        moveq   #0,%d7
        moveq   #0,%d5                      | track
1:      moveq   #0,%d4                      | side
2:      clr.w   -(%sp)                      | virgin: zeros
        move.l  #0x87654321,-(%sp)
        move.w  #1,-(%sp)                   | interleave
        move.w  %d4,-(%sp)
        move.w  %d5,-(%sp)
        move.w  #9,-(%sp)
        move.w  #1,-(%sp)                   | drive B
        clr.l   -(%sp)
        pea     track_buf
        move.w  #Flopfmt,-(%sp)
        trap    #14
        lea     26(%sp),%sp
        bsr     keep_error
        addq.w  #1,%d4
        cmp.w   #2,%d4
        blt     2b
        addq.w  #1,%d5
        cmp.w   #80,%d5
        blt     1b
        clr.w   -(%sp)                      | not executable
        move.w  #3,-(%sp)                   | 80 tracks, 2 sides
        move.l  #0x01234567,-(%sp)          | serial number
        pea     boot_buf
        move.w  #Protobt,-(%sp)
        trap    #14
        lea     14(%sp),%sp
        move.w  #1,-(%sp)                   | one sector
        clr.w   -(%sp)                      | side 0
        clr.w   -(%sp)                      | track 0
        move.w  #1,-(%sp)                   | sector 1
        move.w  #1,-(%sp)                   | drive B
        clr.l   -(%sp)
        pea     boot_buf
        move.w  #Flopwr,-(%sp)
        trap    #14
        lea     20(%sp),%sp
| The first XBIOS error (D0 word) is kept in D7.
keep_error:
        tst.w   %d0
        beq     1f
        tst.l   %d7
        bne     1f
        ext.l   %d0
        move.l  %d0,%d7
1:      rts

wait_vbls:
        move.l  0x466,%d0                   | _frclock
        add.l   #600,%d0
1:      cmp.l   0x466,%d0
        bhi     1b
        rts

publish:
        lea     results,%a0
        lea     RESULTS+4,%a1
        moveq   #4,%d0
1:      move.l  (%a0)+,(%a1)+
        dbra    %d0,1b
        move.l  #MARK_MAGIC,RESULTS
        rts

formatb:     .asciz  "\\FORMATB"
wait_file:   .asciz  "\\WAIT"
file_a:      .asciz  "A:\\FROMST.TXT"
file_b:      .asciz  "B:\\FROMST.TXT"
text:        .ascii  "WRITTEN BY THE ST\r\n"
text_end:
        .even

        .bss
results:     .space  32
boot_buf:    .space  512
track_buf:   .space  10240
             .space  2048
stack_top:
