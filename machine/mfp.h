// The MFP and the arbitration of the ST's interrupts.
#pragma once

void check_for_interrupts_pending();
