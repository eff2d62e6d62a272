| The header of a test ROM run in place of TOS: a branch to its start, the TOS version, the
| reset address and the operating system's base.
        .macro  rom_header start
rom:    bra.s   \start
        .word   0x0206                    | version
        .long   \start                    | reset address
        .long   0x00E00000                | base of the operating system
        .long   0
        .endm
