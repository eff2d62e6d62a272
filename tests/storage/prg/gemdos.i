| Shared by the GEMDOS test programs: calls and the result block.
| gemdos FUNCTION, BYTES: TRAP #1 with the arguments already pushed, then the
| stack (arguments and function number) given back.
        .macro gemdos fn, bytes
        move.w  #\fn,-(%sp)
        trap    #1
        lea     \bytes+2(%sp),%sp
        .endm

| keep_only BYTES: at the start of a program, its own stack and only BYTES of its memory
| kept, the rest given back for the programs it starts; A5 is its basepage.
        .macro keep_only bytes
        move.l  4(%sp),%a5
        lea     stack_top,%sp
        move.l  #\bytes,-(%sp)
        move.l  %a5,-(%sp)
        clr.w   -(%sp)
        gemdos  Mshrink, 10
        .endm

| enter_super: the program's own stack, A6 at its results, supervisor mode with the old
| stack pointer kept in old_ssp.
        .macro enter_super
        lea     stack_top,%sp
        lea     results,%a6
        clr.l   -(%sp)
        gemdos  Super, 4
        move.l  %d0,old_ssp
        .endm

| record: stores D0 as the next result long.
        .macro record
        move.l  %d0,(%a6)+
        .endm

        .equ    Pterm0, 0x00
        .equ    Cconws, 0x09
        .equ    Dsetdrv, 0x0E
        .equ    Dgetdrv, 0x19
        .equ    Fsetdta, 0x1A
        .equ    Super, 0x20
        .equ    Dfree, 0x36
        .equ    Dcreate, 0x39
        .equ    Ddelete, 0x3A
        .equ    Dsetpath, 0x3B
        .equ    Fcreate, 0x3C
        .equ    Fopen, 0x3D
        .equ    Fclose, 0x3E
        .equ    Fread, 0x3F
        .equ    Fwrite, 0x40
        .equ    Fdelete, 0x41
        .equ    Fseek, 0x42
        .equ    Fattrib, 0x43
        .equ    Fforce, 0x46
        .equ    Dgetpath, 0x47
        .equ    Malloc, 0x48
        .equ    Mfree, 0x49
        .equ    Mshrink, 0x4A
        .equ    Pexec, 0x4B
        .equ    Fsfirst, 0x4E
        .equ    Fsnext, 0x4F
        .equ    Frename, 0x56
        .equ    Fdatime, 0x57
        .equ    Supexec, 0x26       | XBIOS

| Where the programs leave their results for the test: a magic long, then the
| results in the order recorded.
        .equ    RESULTS, 0x200
        .equ    RESULTS_MAGIC, 0x47444F53   | "GDOS"
