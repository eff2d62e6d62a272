| The rest of the calls on a host drive: a forced standard handle, attributes,
| Fdatime, Dfree, the clock, and programs started by Pexec in both forms.
        .include "gemdos.i"
        .equ    Tgetdate, 0x2A
        .equ    Tsetdate, 0x2B

        .text
start:
        keep_only 0x1000
        lea     results,%a6

        clr.w   -(%sp)
        pea     log_txt
        gemdos  Fcreate, 6              | 0: handle
        record
        move.w  %d0,%d7
        move.w  %d7,-(%sp)
        move.w  #1,-(%sp)
        gemdos  Fforce, 4               | 1: 0
        record
        pea     forced
        gemdos  Cconws, 4               | 2: 11
        record
        move.w  #1,-(%sp)
        gemdos  Fclose, 2               | 3: 0, closes the file
        record
        pea     forced
        move.l  #1,-(%sp)
        move.w  %d7,-(%sp)
        gemdos  Fwrite, 10              | 4: negative, the handle is gone
        record

        move.w  #0,-(%sp)
        move.w  #0,-(%sp)
        pea     ro_txt
        gemdos  Fattrib, 8              | 5: 1
        record
        move.w  #0,-(%sp)
        move.w  #0,-(%sp)
        pea     sub_dir
        gemdos  Fattrib, 8              | 6: 0x10
        record
        move.w  #1,-(%sp)
        move.w  #1,-(%sp)
        pea     log_txt
        gemdos  Fattrib, 8              | 7: 1, LOG.TXT is made read-only
        record

        move.w  #3,-(%sp)
        pea     buffer
        gemdos  Dfree, 6                | 8: 0
        record
        move.l  buffer+8,%d0            | 9: 512 bytes a sector
        record
        move.l  buffer+12,%d0           | 10: sectors a cluster
        record

        clr.w   -(%sp)
        pea     dated_txt
        gemdos  Fopen, 6
        move.w  %d0,%d7
        clr.w   -(%sp)
        move.w  %d7,-(%sp)
        pea     buffer
        gemdos  Fdatime, 8              | 11: 0
        record
        move.l  buffer,%d0              | 12: host time and date
        record
        move.l  #0x12345678,buffer
        move.w  #1,-(%sp)
        move.w  %d7,-(%sp)
        pea     buffer
        gemdos  Fdatime, 8
        clr.l   buffer
        clr.w   -(%sp)
        move.w  %d7,-(%sp)
        pea     buffer
        gemdos  Fdatime, 8
        move.l  buffer,%d0              | 13: 0x12345678, as set
        record
        move.w  %d7,-(%sp)
        gemdos  Fclose, 2

        pea     dta                     | a search of our own across the child's
        gemdos  Fsetdta, 4
        clr.w   -(%sp)
        pea     all_txt
        gemdos  Fsfirst, 6
        move.l  %d0,%d6
        clr.l   -(%sp)
        pea     empty
        pea     child_prg
        clr.w   -(%sp)
        gemdos  Pexec, 14               | 14: 42, the child's exit code
        record

        clr.l   -(%sp)
        pea     empty
        pea     child_prg
        move.w  #3,-(%sp)
        gemdos  Pexec, 14               | 15: a basepage
        record
        move.l  %d0,%a0
        lea     256(%a0),%a1
        moveq   #0,%d0
        cmp.l   8(%a0),%a1              | 16: 1 when the text follows the basepage
        seq     %d0
        neg.b   %d0
        record
        move.l  %a0,-(%sp)
        gemdos  Mfree, 4                | 17: 0
        record

        gemdos  Tgetdate, 0             | 18: the host's date
        record
        gemdos  Dgetdrv, 0              | 19: 2
        record
        move.l  %d6,%d0                 | 20: 0, Fsfirst before the child ran
        record
        gemdos  Fsnext, 0               | 21: 0, our search goes on after it
        record

        gemdos  Tgetdate, 0             | setting today's date keeps the host's clock
        move.w  %d0,%d6
        move.w  %d0,-(%sp)
        gemdos  Tsetdate, 2
        gemdos  Tgetdate, 0
        sub.w   %d6,%d0                 | 22: 0
        ext.l   %d0
        record
        move.w  #0x1421,-(%sp)          | 1 January 1990 stops it
        gemdos  Tsetdate, 2
        gemdos  Tgetdate, 0             | 23: 0x1421, TOS's own date
        record

        bsr     publish_results
        gemdos  Pterm0, 0

        .include "common.i"

log_txt:    .asciz  "C:\\LOG.TXT"
forced:     .asciz  "forced text"
ro_txt:     .asciz  "C:\\RO.TXT"
sub_dir:    .asciz  "C:\\SUB"
dated_txt:  .asciz  "C:\\DATED.TXT"
child_prg:  .asciz  "C:\\CHILD.PRG"
all_txt:    .asciz  "C:\\*.TXT"
empty:      .byte   0
        .even

        .bss
results:    .space  256
buffer:     .space  64
dta:        .space  44
        .even
            .space  1024
stack_top:
