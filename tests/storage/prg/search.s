| Lists a host folder with Fsfirst and Fsnext: files alone, then with folders,
| the volume label, two searches at once and a copied DTA. The names listed go
| to ENTRIES, 16 bytes each: the DTA's name field, then its attribute byte.
        .include "gemdos.i"
        .equ    ENTRIES, 0x300

        .text
start:
        lea     stack_top,%sp
        lea     results,%a6
        lea     entries,%a4

        pea     dta1
        gemdos  Fsetdta, 4
        clr.w   -(%sp)
        pea     list_all
        gemdos  Fsfirst, 6              | 0: files only
        record
        moveq   #0,%d5
1:      tst.l   %d0
        bne     2f
        addq.l  #1,%d5
        lea     dta1+30,%a0             | name, then attribute
        moveq   #13,%d1
3:      move.b  (%a0)+,(%a4)+
        dbra    %d1,3b
        move.b  dta1+21,(%a4)+
        clr.b   (%a4)+
        lea     dta1+30,%a0
        lea     dated_name,%a1
        bsr     streq
        bne     4f
        move.l  dta1+22,dated           | time and date
        move.l  dta1+26,dated_size
4:      gemdos  Fsnext, 0
        bra     1b
2:      record                          | 1: -49
        move.l  %d5,%d0                 | 2: entries
        record
        move.l  dated,%d0               | 3: DOS time and date of DATED.BIN
        record
        move.l  dated_size,%d0          | 4: its size
        record

        move.w  #0x10,-(%sp)            | with folders
        pea     list_all
        gemdos  Fsfirst, 6
        moveq   #0,%d5
        moveq   #0,%d6
1:      tst.l   %d0
        bne     2f
        addq.l  #1,%d5
        lea     dta1+30,%a0
        lea     sub_name,%a1
        bsr     streq
        bne     3f
        move.b  dta1+21,%d6
3:      gemdos  Fsnext, 0
        bra     1b
2:      move.l  %d5,%d0                 | 5: entries with the folder
        record
        move.l  %d6,%d0                 | 6: the folder's attribute, 0x10
        record

        move.w  #8,-(%sp)               | volume label
        pea     root_all
        gemdos  Fsfirst, 6              | 7: 0
        record
        move.l  dta1+30,%d0             | 8: "DEVA"
        record
        moveq   #0,%d0
        move.b  dta1+21,%d0             | 9: attribute
        record
        gemdos  Fsnext, 0               | 10: -49
        record

        clr.w   -(%sp)                  | two searches at once
        pea     list_all
        gemdos  Fsfirst, 6
        pea     dta2
        gemdos  Fsetdta, 4
        clr.w   -(%sp)
        pea     list_all
        gemdos  Fsfirst, 6
        gemdos  Fsnext, 0
        lea     dta2+30,%a0
        lea     second,%a1
        bsr     copy_name
        pea     dta1
        gemdos  Fsetdta, 4
        gemdos  Fsnext, 0               | 11: 0
        record
        lea     dta1+30,%a0
        lea     second,%a1
        bsr     streq                   | 12: 0 when both found the same second entry
        sne     %d0
        ext.w   %d0
        ext.l   %d0
        record

        lea     dta1,%a0                | a copy of a running search's DTA
        lea     dta3,%a1
        moveq   #43,%d1
1:      move.b  (%a0)+,(%a1)+
        dbra    %d1,1b
        pea     dta3
        gemdos  Fsetdta, 4
        gemdos  Fsnext, 0               | 13: -49, no search belongs to it
        record

        move.l  %a4,%d0                 | 14: end of the entries
        sub.l   #entries,%d0
        record

        pea     publish_entries
        move.w  #Supexec,-(%sp)
        trap    #14
        addq.l  #6,%sp
        bsr     publish_results
        gemdos  Pterm0, 0

publish_entries:
        lea     entries,%a0
        lea     ENTRIES,%a1
1:      cmp.l   %a4,%a0
        beq     2f
        move.b  (%a0)+,(%a1)+
        bra     1b
2:      rts

copy_name:
        move.b  (%a0)+,(%a1)+
        bne     copy_name
        rts

        .include "common.i"

list_all:    .asciz  "C:\\LIST\\*.*"
root_all:    .asciz  "C:\\*.*"
dated_name:  .asciz  "DATED.BIN"
sub_name:    .asciz  "SUB"
        .even

        .bss
results:     .space  256
entries:     .space  128
dated:       .space  4
dated_size:  .space  4
second:      .space  16
dta1:        .space  44
dta2:        .space  44
dta3:        .space  44
        .even
             .space  1024
stack_top:
