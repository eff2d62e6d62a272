// The host side's device table for the emulated ports.
#ifndef VEMRA_INPUT_HOST_PORT_DEVICES_H
#define VEMRA_INPUT_HOST_PORT_DEVICES_H

// Lets the emulated ports open host devices (TPortIO).
void port_devices_use_host();

#endif
