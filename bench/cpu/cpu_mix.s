| A mix of ordinary 68000 code for the CPU benchmark: memory copies, arithmetic,
| branches, MOVEM and DBRA loops, running forever. It runs wherever it is placed (from
| RAM at 0x1000, or in cpu_mix_rom.s as a ROM), with the stack below 0x20000.
	.text
start:
	lea	0x20000,%a6		| source block
	lea	0x30000,%a5		| destination block
	move.l	#0x12345678,%d7
loop:
	| fill the source with a pattern
	move.l	%a6,%a0
	move.w	#255,%d0
fill:	move.l	%d7,(%a0)+
	addq.l	#3,%d7
	dbra	%d0,fill

	| copy it word by word and long by long
	move.l	%a6,%a0
	move.l	%a5,%a1
	move.w	#511,%d0
copyw:	move.w	(%a0)+,(%a1)+
	dbra	%d0,copyw
	move.l	%a6,%a0
	move.l	%a5,%a1
	move.w	#63,%d0
copyl:	move.l	(%a0)+,(%a1)+
	move.l	(%a0)+,(%a1)+
	move.l	(%a0)+,(%a1)+
	move.l	(%a0)+,(%a1)+
	dbra	%d0,copyl

	| block moves with MOVEM
	move.l	%a6,%a0
	move.l	%a5,%a1
	moveq	#15,%d6
blocks:	movem.l	(%a0)+,%d0-%d5/%a2-%a3
	movem.l	%d0-%d5/%a2-%a3,(%a1)
	lea	32(%a1),%a1
	dbra	%d6,blocks

	| arithmetic and logic on registers and memory
	move.l	%a5,%a0
	move.w	#199,%d0
	moveq	#0,%d1
	moveq	#0,%d2
arith:	add.l	(%a0),%d1
	sub.w	2(%a0),%d2
	eor.l	%d1,%d2
	and.w	#0x7fff,%d2
	or.l	%d2,(%a0)+
	lsl.l	#3,%d1
	asr.w	#1,%d2
	mulu	#13,%d2
	addx.l	%d2,%d1
	neg.l	%d1
	not.w	%d2
	swap	%d1
	ext.l	%d2
	cmp.l	%d1,%d2
	bgt.s	1f
	addq.w	#1,%d3
1:	tst.w	%d2
	beq.s	2f
	subq.w	#1,%d4
2:	dbra	%d0,arith

	| a subroutine call and a search
	bsr.s	count
	move.l	%a5,%a0
	move.w	#127,%d0
	moveq	#0,%d5
find:	cmp.w	(%a0)+,%d5
	dbeq	%d0,find

	| a divide now and then
	move.l	%d7,%d0
	and.l	#0x00ffffff,%d0
	divu	#1234,%d0
	bra	loop

count:	moveq	#0,%d2
	move.w	#31,%d1
3:	btst	%d1,%d7
	beq.s	4f
	addq.w	#1,%d2
4:	dbra	%d1,3b
	rts
