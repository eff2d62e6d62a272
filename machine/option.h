// The emulation option records, the ST model and the GLUE's timing constants.
#ifndef VEMRA_MACHINE_OPTION_H
#define VEMRA_MACHINE_OPTION_H

#include <cstdint>

enum { STE = 0, STF = 1, MEGA_ST4 = 2 };

// The user's choices: eight bytes of fields, laid out as the settings and snapshots expect.
struct TOption {
  uint8_t STType;       // byte 0: ST model
  uint8_t Unused1;      // byte 1
  uint8_t WakeUpState;  // byte 2: GLUE/MMU wake-up state 0..4
  // byte 3
  uint8_t SpecificHacks : 1, HD6301Emu : 1, Microwire : 1, PsgFilter : 1, CaptureMouse : 1,
      StealthMode : 1, Unused3_6 : 1, Unused3_7 : 1;
  // byte 4
  uint8_t Unused4_0 : 1, OsdDriveInfo : 1, Unused4_2 : 1, OsdImageName : 1, PastiJustStx : 1,
      Unused4_5 : 1, Unused4_6 : 1, Unused4_7 : 1;
  // byte 5
  uint8_t Unused5_0 : 1, SuppressImageNameScroll : 1, Unused5_2 : 1, SingleSidedDrives : 2,
      PsgMod : 1, PsgSamples : 1, Unused5_7 : 1;
  // byte 6
  uint8_t Unused6_0 : 1, Unused6_1 : 1, Unused6_2 : 1, Unused6_3 : 1, Unused6_4 : 1,
      Unused6_5 : 1, FinetuneCPUclock : 1, MC68901 : 1;
  // byte 7
  uint8_t Unused7_0 : 1, Unused7_rest : 7;

  TOption() { Init(); }
  void Init();
};
static_assert(sizeof(TOption) == 8, "TOption is eight bytes");

// What the running system found it can do.
struct TConfig {
  uint8_t Byte[4];
  uint8_t Unused4_0 : 1, Unused4_1 : 1, Hd6301RomLoaded : 1, Unused4_rest : 5;
  uint8_t Byte5[3];
  TConfig();
};
static_assert(sizeof(TConfig) == 8, "TConfig is eight bytes");

// The GLUE's display-enable length by frequency index (50, 60, 72 Hz).
class TGlue {
public:
  uint16_t DE_cycles[3];
  TGlue();
  void Update();
};

extern TOption KVLOption;
extern TConfig KVLConfig;
extern TGlue Glue;

const unsigned MFP_CLOCK = 2457600;
const unsigned CPU_STF_HZ = 8021247;
const unsigned CPU_STE_HZ = 8021030;

extern unsigned CpuNormalHz;
extern int HblTiming;
extern double CpuMfpRatio;
extern unsigned CpuCustomHz;

int SwitchSTType(int model);

#endif
