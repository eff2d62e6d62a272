#include "storage/drive.h"

TSF314 SF314[2];
TDisk Disk[2];
