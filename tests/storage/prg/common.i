| Subroutines shared by the GEMDOS test programs; A6 is the next result.

| publish: records the results as the test reads them (Supexec runs it).
publish_results:
        pea     publish
        move.w  #Supexec,-(%sp)
        trap    #14
        addq.l  #6,%sp
        rts

| Copies the results to RESULTS, the magic first. Runs in supervisor mode.
publish:
        lea     RESULTS+4,%a0
        lea     results,%a1
1:      cmp.l   %a6,%a1
        beq     2f
        move.l  (%a1)+,(%a0)+
        bra     1b
2:      move.l  #RESULTS_MAGIC,RESULTS
        rts

| Z set when the strings at A0 and A1 are equal.
streq:
        move.b  (%a0)+,%d0
        cmp.b   (%a1)+,%d0
        bne     1f
        tst.b   %d0
        bne     streq
1:      rts

