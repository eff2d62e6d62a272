| Plays a tone on the sound chip's channel A at full volume, then idles. The tone period's
| low and high bytes are read from 0x600 and 0x601, where the test puts them.

        .text
start:  lea     0xff8800, %a0
        move.b  #7, (%a0)               | mixer: tone A only
        move.b  #0x3e, 2(%a0)
        move.b  #8, (%a0)               | channel A volume 15
        move.b  #15, 2(%a0)
        move.b  #0, (%a0)               | tone period of channel A
        move.b  0x600, 2(%a0)
        move.b  #1, (%a0)
        move.b  0x601, 2(%a0)
idle:   bra.s   idle
