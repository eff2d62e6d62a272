| AUTORUN.PRG: a GEMDOS program for a floppy's AUTO folder. It reads the digit in
| A:\VEMRA.DAT (none: '0'), writes the digit plus one back, and stays resident with the
| mark "VEMRA AUTO RAN " followed by that digit and 'W' when the file was written, '-' when
| not. The mark is stored one byte up in the program and decoded as it runs, so it lies in
| ST memory only once the program has run. A critical error handler of its own makes a
| write-protected disk a failed call instead of an alert.

        .text
        .include "auto_prg.s"
        prg_header

        .set    bss_size, 64
        .set    mark, 0                   | offsets into the bss
        .set    old_critic, 32
        .set    buffer, 36

text_start:
        lea     text_end(%pc), %a4        | the bss follows the text
        pea     critic(%pc)
        move.w  #0x101, -(%sp)            | etv_critic
        move.w  #5, -(%sp)                | Setexc
        trap    #13
        addq.l  #8, %sp
        move.l  %d0, old_critic(%a4)

        moveq   #'0', %d7                 | the digit read
        clr.w   -(%sp)                    | read only
        pea     fname(%pc)
        move.w  #0x3d, -(%sp)             | Fopen
        trap    #1
        addq.l  #8, %sp
        tst.l   %d0
        bmi.s   no_file
        move.w  %d0, %d6
        pea     buffer(%a4)
        move.l  #1, -(%sp)
        move.w  %d6, -(%sp)
        move.w  #0x3f, -(%sp)             | Fread
        trap    #1
        lea     12(%sp), %sp
        cmp.l   #1, %d0
        bne.s   close_read
        move.b  buffer(%a4), %d7
close_read:
        move.w  %d6, -(%sp)
        move.w  #0x3e, -(%sp)             | Fclose
        trap    #1
        addq.l  #4, %sp
no_file:
        addq.b  #1, %d7
        moveq   #'-', %d5                 | not written
        clr.w   -(%sp)
        pea     fname(%pc)
        move.w  #0x3c, -(%sp)             | Fcreate
        trap    #1
        addq.l  #8, %sp
        tst.l   %d0
        bmi.s   marked
        move.w  %d0, %d6
        move.b  %d7, buffer(%a4)
        pea     buffer(%a4)
        move.l  #1, -(%sp)
        move.w  %d6, -(%sp)
        move.w  #0x40, -(%sp)             | Fwrite
        trap    #1
        lea     12(%sp), %sp
        move.l  %d0, %d4
        move.w  %d6, -(%sp)
        move.w  #0x3e, -(%sp)             | Fclose
        trap    #1
        addq.l  #4, %sp
        cmp.l   #1, %d4
        bne.s   marked
        tst.l   %d0
        bne.s   marked
        moveq   #'W', %d5
marked:
        decode_mark 15
        move.b  %d7, (%a1)+
        move.b  %d5, (%a1)+
        clr.b   (%a1)

        move.l  old_critic(%a4), -(%sp)
        move.w  #0x101, -(%sp)
        move.w  #5, -(%sp)                | Setexc
        trap    #13
        addq.l  #8, %sp

        clr.w   -(%sp)
        move.l  #0x100 + text_end - text_start + bss_size, -(%sp)
        move.w  #0x31, -(%sp)             | Ptermres
        trap    #1

critic: move.w  4(%sp), %d0               | give the error back to the caller
        ext.l   %d0
        rts

fname:  .asciz  "A:\\VEMRA.DAT"
coded:  .byte   'V'+1, 'E'+1, 'M'+1, 'R'+1, 'A'+1, ' '+1, 'A'+1, 'U'+1, 'T'+1, 'O'+1
        .byte   ' '+1, 'R'+1, 'A'+1, 'N'+1, ' '+1
        .even
text_end:
        .long   0                         | no relocations
