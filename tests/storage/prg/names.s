| Runs the calls that take a name, one after another, as the test lists them in
| \NAMES.DAT on the boot drive: each entry is a function number (a byte), the name
| and, for Frename, the new name, both ending in a zero byte; a zero byte ends the
| list. Each call's D0 is recorded, but a handle is closed and a basepage given
| back and both are recorded as 1.
        .include "gemdos.i"

        .text
start:
        keep_only 0x10000
        lea     results,%a6

        clr.w   -(%sp)
        pea     names_dat
        gemdos  Fopen, 6
        move.w  %d0,%d7
        bmi     done
        pea     script
        move.l  #script_end-script-1,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fread, 10
        move.w  %d7,-(%sp)
        gemdos  Fclose, 2

        lea     script,%a5
next:
        moveq   #0,%d7
        move.b  (%a5)+,%d7              | the function
        beq     done
        move.l  %a5,%a4                 | the name
1:      tst.b   (%a5)+
        bne     1b
        move.l  %a5,%a3                 | the new name of Frename
        cmp.b   #Frename,%d7
        bne     2f
1:      tst.b   (%a5)+
        bne     1b
2:      cmp.b   #Fcreate,%d7
        beq     open
        cmp.b   #Fopen,%d7
        beq     open
        cmp.b   #Fattrib,%d7
        beq     attrib
        cmp.b   #Fsfirst,%d7
        beq     sfirst
        cmp.b   #Pexec,%d7
        beq     exec
        cmp.b   #Frename,%d7
        beq     rename
        move.l  %a4,-(%sp)              | Dcreate, Ddelete, Dsetpath, Fdelete
        move.w  %d7,-(%sp)
        trap    #1
        addq.l  #6,%sp
        bra     put

open:   clr.w   -(%sp)                  | Fcreate with no attribute, Fopen for reading
        move.l  %a4,-(%sp)
        move.w  %d7,-(%sp)
        trap    #1
        addq.l  #8,%sp
        tst.l   %d0
        bmi     put
        move.w  %d0,-(%sp)
        gemdos  Fclose, 2
        moveq   #1,%d0
        bra     put

attrib: clr.w   -(%sp)                  | Fattrib: read
        clr.w   -(%sp)
        move.l  %a4,-(%sp)
        gemdos  Fattrib, 8
        bra     put

sfirst: move.w  #0x17,-(%sp)
        move.l  %a4,-(%sp)
        gemdos  Fsfirst, 6
        bra     put

exec:   clr.l   -(%sp)                  | Pexec: load only
        pea     empty
        move.l  %a4,-(%sp)
        move.w  #3,-(%sp)
        gemdos  Pexec, 14
        tst.l   %d0
        ble     put
        move.l  %d0,-(%sp)
        gemdos  Mfree, 4
        moveq   #1,%d0
        bra     put

rename: move.l  %a3,-(%sp)
        move.l  %a4,-(%sp)
        clr.w   -(%sp)
        gemdos  Frename, 10

put:    record
        bra     next

done:   pea     publish_list
        move.w  #Supexec,-(%sp)
        trap    #14
        addq.l  #6,%sp
        gemdos  Pterm0, 0

| The results stay where they are: RESULTS+4 gets their count, RESULTS+8 their address.
publish_list:
        move.l  %a6,%d0
        sub.l   #results,%d0
        lsr.l   #2,%d0
        move.l  %d0,RESULTS+4
        move.l  #results,RESULTS+8
        move.l  #RESULTS_MAGIC,RESULTS
        rts

names_dat: .asciz "\\NAMES.DAT"
empty:     .byte   0
        .even

        .bss
results:  .space  2048
script:   .space  32768
script_end:
        .even
          .space  1024
stack_top:
