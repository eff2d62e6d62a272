/*
 * Holds the option, configuration and GLUE records with their starting values, and switches the ST
 * model by deriving the line timing and CPU to MFP clock ratio before draw_routines_init and
 * Glue.Update run.
 */
#include "machine/option.h"

#include <cstring>

#include "machine/run.h"
#include "video/draw.h"

TOption KVLOption;
TConfig KVLConfig;
TGlue Glue;

unsigned CpuNormalHz = CPU_STF_HZ;
int HblTiming = 444;
double CpuMfpRatio = double(CPU_STF_HZ) / MFP_CLOCK;
unsigned CpuCustomHz = CPU_STF_HZ;

void TOption::Init() {
  static const uint8_t defaults[8] = {0x00, 0x00, 0x00, 0x19, 0x46, 0x02, 0x91, 0x01};
  memcpy(this, defaults, sizeof defaults);
}

TConfig::TConfig() { memset(this, 0, sizeof *this); }

TGlue::TGlue() {
  DE_cycles[0] = 320;
  DE_cycles[1] = 320;
  DE_cycles[2] = 160;
}

void TGlue::Update() {}

int SwitchSTType(int model) {
  KVLOption.STType = uint8_t(model);
  HblTiming = model ? 448 : 444;
  if (KVLOption.FinetuneCPUclock) {
    CpuMfpRatio = double(CpuCustomHz) / MFP_CLOCK;
  } else {
    CpuNormalHz = model ? CPU_STF_HZ : CPU_STE_HZ;
    CpuMfpRatio = double(CpuNormalHz) / MFP_CLOCK;
  }
  // A CPU speed above 9999999 Hz survives a model switch; a lower one follows CpuNormalHz, which
  // must be chosen first.
  if (n_cpu_cycles_per_second <= 9999999) n_cpu_cycles_per_second = CpuNormalHz;
  draw_routines_init();
  Glue.Update();
  return KVLOption.STType;
}
