| What an ST program must not be able to do on a host drive: reach files outside
| the drive's folder, write a read-only file, delete by pattern, move bytes
| across the top of RAM or through addresses that are no RAM. Runs in
| supervisor mode to set up RAM near its top.
        .include "gemdos.i"
        .equ    phystop, 0x42E

        .text
start:
        keep_only 0x1000
        clr.l   -(%sp)
        gemdos  Super, 4
        lea     results,%a6

        lea     escapes,%a5             | 0-9: ten ways out, each refused
1:      move.l  (%a5)+,%d0
        beq     2f
        clr.w   -(%sp)
        move.l  %d0,-(%sp)
        gemdos  Fopen, 6
        record
        bra     1b
2:
        clr.w   -(%sp)
        pea     out_new
        gemdos  Fcreate, 6              | 10: -34
        record
        pea     out_dir
        gemdos  Dcreate, 4              | 11: -34
        record
        clr.w   -(%sp)
        pea     out_all
        gemdos  Fsfirst, 6              | 12: -34
        record

        clr.w   -(%sp)
        pea     ro_txt
        gemdos  Fopen, 6                | 13: a handle for reading
        record
        move.w  %d0,%d7
        pea     xxxx
        move.l  #4,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fwrite, 10              | 14: -36
        record
        pea     buffer
        move.l  #9,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fread, 10               | 15: 9
        record
        move.w  %d7,-(%sp)
        gemdos  Fclose, 2               | 16: 0
        record
        move.w  #2,-(%sp)
        pea     ro_txt
        gemdos  Fopen, 6                | 17: -36
        record
        move.w  #1,-(%sp)
        pea     ro_txt
        gemdos  Fopen, 6                | 18: -36
        record
        clr.w   -(%sp)
        pea     ro_txt
        gemdos  Fcreate, 6              | 19: -36
        record
        pea     ro_txt
        gemdos  Fdelete, 4              | 20: -36
        record
        pea     keep_all
        gemdos  Fdelete, 4              | 21: -33
        record

        clr.w   -(%sp)
        pea     big_bin
        gemdos  Fopen, 6
        move.w  %d0,%d7
        move.l  phystop,%a3             | the last 100 bytes of RAM hold 0x55
        lea     -100(%a3),%a3
        move.l  %a3,%a0
        moveq   #99,%d1
1:      move.b  #0x55,(%a0)+
        dbra    %d1,1b
        move.l  %a3,-(%sp)
        move.l  #200,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fread, 10               | 22: -40 across the top of RAM
        record
        move.l  %a3,%a0
        moveq   #99,%d1
        moveq   #1,%d0
1:      cmp.b   #0x55,(%a0)+
        beq     2f
        moveq   #0,%d0
2:      dbra    %d1,1b
        record                          | 23: 1, nothing written
        pea     0xFA0000
        move.l  #16,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fread, 10               | 24: -40 into the cartridge space
        record
        pea     92(%a3)
        move.l  #16,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fwrite, 10              | 25: -40 from across the top
        record
        move.w  #0,-(%sp)
        move.w  %d7,-(%sp)
        move.l  #256,-(%sp)
        gemdos  Fseek, 8                | 26: 256, the end
        record
        move.w  #0,-(%sp)
        move.w  %d7,-(%sp)
        move.l  #257,-(%sp)
        gemdos  Fseek, 8                | 27: -64
        record
        move.w  #2,-(%sp)
        move.w  %d7,-(%sp)
        move.l  #-1,-(%sp)
        gemdos  Fseek, 8                | 28: 255
        record
        move.w  %d7,-(%sp)
        gemdos  Fclose, 2

        move.l  #-1,-(%sp)
        gemdos  Malloc, 4
        move.l  %d0,%d6
        clr.l   -(%sp)
        pea     empty
        pea     notprg
        clr.w   -(%sp)
        gemdos  Pexec, 14               | 29: -66
        record
        move.l  #-1,-(%sp)
        gemdos  Malloc, 4
        sub.l   %d6,%d0                 | 30: 0, the basepage was given back
        record

        clr.w   -(%sp)
        pea     0xFA0000                | 31: -33, a name that is no RAM never ends
        gemdos  Fopen, 6
        record
        pea     0xFA0000
        gemdos  Fsetdta, 4
        clr.w   -(%sp)
        pea     root_all
        gemdos  Fsfirst, 6              | 32: -40, the DTA is no RAM
        record
        pea     buffer
        gemdos  Fsetdta, 4

        lea     bad_programs,%a5        | 33-35: broken program files, -66 each
1:      move.l  (%a5)+,%d0
        beq     2f
        clr.l   -(%sp)
        pea     empty
        move.l  %d0,-(%sp)
        clr.w   -(%sp)
        gemdos  Pexec, 14
        record
        bra     1b
2:      move.l  #-1,-(%sp)
        gemdos  Malloc, 4
        sub.l   %d6,%d0                 | 36: 0, all given back
        record

        bsr     publish
        gemdos  Pterm0, 0

        .include "common.i"

escapes:
        .long   esc1, esc2, esc3, esc4, esc5, esc6, esc7, esc8, esc9, esc10, 0
esc1:   .asciz  "C:\\..\\OUTSIDE.TXT"
esc2:   .asciz  "C:..\\OUTSIDE.TXT"
esc3:   .asciz  "\\..\\..\\OUTSIDE.TXT"
esc4:   .asciz  "C:\\/..\\/..\\OUTSIDE.TXT"
esc5:   .asciz  "C:\\VERYLONGNAME\\..\\..\\OUTSIDE.TXT"
esc6:   .asciz  "C:\\OUT\\OUTSIDE.TXT"
esc7:   .asciz  "C:\\SECRET.LNK"
esc8:   .asciz  "C:\\OUT\\DRIVE\\..\\OUTSIDE.TXT"
esc9:   .asciz  "..\\OUTSIDE.TXT"
esc10:  .asciz  "C:\\OUT\\..\\OUTSIDE.TXT"
out_new:  .asciz  "C:\\OUT\\NEW.TXT"
out_dir:  .asciz  "C:\\OUT\\NEWDIR"
out_all:  .asciz  "C:\\OUT\\*.*"
ro_txt:   .asciz  "C:\\RO.TXT"
keep_all: .asciz  "C:\\KEEP*.TXT"
big_bin:  .asciz  "C:\\BIG.BIN"
notprg:   .asciz  "C:\\NOTPRG.PRG"
        .even
bad_programs:
        .long   far_reloc, odd_reloc, short_prg, 0
far_reloc: .asciz "C:\\FARREL.PRG"
odd_reloc: .asciz "C:\\ODDREL.PRG"
short_prg: .asciz "C:\\SHORT.PRG"
root_all: .asciz  "C:\\*.*"
xxxx:     .ascii  "XXXX"
empty:    .byte   0
        .even

        .bss
results:  .space  256
buffer:   .space  128
        .even
          .space  1024
stack_top:
