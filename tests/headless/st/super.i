| Into supervisor mode for good: Super(0), the user stack becoming the supervisor's.
        .macro  enter_supervisor
        clr.l   -(%sp)
        move.w  #0x20,-(%sp)
        trap    #1
        addq.l  #6,%sp
        .endm
