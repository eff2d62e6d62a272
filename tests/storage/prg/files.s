| Creates a folder and a file on drive C:, writes, seeks, reads back, renames,
| deletes and lists, from user mode, then leaves its results at RESULTS.
        .include "gemdos.i"

        .text
start:
        move.l  4(%sp),%a5              | own basepage
        lea     stack_top,%sp
        lea     results,%a6

        gemdos  Dgetdrv, 0              | 0: current drive, 2 when booted from C:
        record

        pea     newdir
        gemdos  Dcreate, 4              | 1: relative to the root of C:
        record

        clr.w   -(%sp)
        pea     data_txt
        gemdos  Fcreate, 6              | 2: handle
        record
        move.w  %d0,%d7

        pea     alphabet
        move.l  #26,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fwrite, 10              | 3: 26
        record

        move.w  #0,-(%sp)
        move.w  %d7,-(%sp)
        move.l  #10,-(%sp)
        gemdos  Fseek, 8                | 4: 10
        record

        pea     buffer
        move.l  #5,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fread, 10               | 5: 5
        record
        move.l  buffer,%d0              | 6: "KLMN"
        record

        move.w  %d7,-(%sp)
        gemdos  Fclose, 2               | 7: 0
        record

        pea     result_txt
        pea     data_txt
        clr.w   -(%sp)
        gemdos  Frename, 10             | 8: 0
        record

        clr.w   -(%sp)
        pea     temp_txt
        gemdos  Fcreate, 6
        move.w  %d0,-(%sp)
        gemdos  Fclose, 2               | 9: 0
        record

        pea     temp_txt
        gemdos  Fdelete, 4              | 10: 0
        record

        clr.w   -(%sp)
        pea     temp_txt
        gemdos  Fopen, 6                | 11: -33, it is gone
        record

        pea     sub_path
        gemdos  Dcreate, 4              | 12: 0
        record

        pea     newdir_abs
        gemdos  Dsetpath, 4             | 13: 0
        record

        clr.w   -(%sp)
        pea     buffer
        gemdos  Dgetpath, 6             | 14: 0
        record
        move.l  buffer,%d0              | 15: "\NEW"
        record

        pea     dta
        gemdos  Fsetdta, 4
        move.w  #0x10,-(%sp)
        pea     all
        gemdos  Fsfirst, 6              | 16: 0
        record
        moveq   #0,%d5                  | entries
        moveq   #0,%d6                  | what was seen: 1 RESULT.TXT, 2 SUB, 4 "."
list:
        tst.l   %d0
        bne     listed
        addq.l  #1,%d5
        lea     dta+30,%a0
        lea     result_name,%a1
        bsr     streq
        bne     1f
        cmp.l   #26,dta+26
        bne     1f
        tst.b   dta+21
        bne     1f
        or.w    #1,%d6
1:      lea     dta+30,%a0
        lea     sub_name,%a1
        bsr     streq
        bne     2f
        cmp.b   #0x10,dta+21
        bne     2f
        or.w    #2,%d6
2:      lea     dta+30,%a0
        lea     dot_name,%a1
        bsr     streq
        bne     3f
        or.w    #4,%d6
3:      gemdos  Fsnext, 0
        bra     list
listed:
        record                          | 17: the code that ended the list, -49
        move.l  %d5,%d0                 | 18: entries: ".", "..", RESULT.TXT, SUB
        record
        move.l  %d6,%d0                 | 19: 7
        record

        pea     sub_name
        gemdos  Ddelete, 4              | 20: 0, relative to \NEWDIR
        record

        clr.w   -(%sp)
        pea     input_txt
        gemdos  Fopen, 6                | 21: handle
        record
        move.w  %d0,%d7
        pea     buffer
        move.l  #64,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fread, 10               | 22: bytes read
        record
        move.l  buffer,%d0              | 23: "hell"
        record
        move.w  %d7,-(%sp)
        gemdos  Fclose, 2               | 24: 0
        record

        clr.w   -(%sp)
        pea     rom_bin
        gemdos  Fcreate, 6
        move.w  %d0,%d7
        pea     0xE00000                | bytes that lie in the TOS ROM
        move.l  #8,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fwrite, 10              | 25: 8
        record
        move.w  %d7,-(%sp)
        gemdos  Fclose, 2

        bsr     publish_results
        gemdos  Pterm0, 0

        .include "common.i"

newdir:      .asciz  "newdir"
newdir_abs:  .asciz  "\\NEWDIR"
data_txt:    .asciz  "C:\\NEWDIR\\DATA.TXT"
result_txt:  .asciz  "C:\\NEWDIR\\RESULT.TXT"
rom_bin:     .asciz  "C:\\NEWDIR\\ROM.BIN"
temp_txt:    .asciz  "C:\\NEWDIR\\TEMP.TXT"
sub_path:    .asciz  "C:\\NEWDIR\\SUB"
input_txt:   .asciz  "\\INPUT.TXT"
all:         .asciz  "*.*"
result_name: .asciz  "RESULT.TXT"
sub_name:    .asciz  "SUB"
dot_name:    .asciz  "."
alphabet:    .ascii  "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        .even

        .bss
results:     .space  256
buffer:      .space  128
dta:         .space  44
        .even
             .space  1024
stack_top:
