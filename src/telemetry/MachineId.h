#pragma once

#include <cstdint>
#include <string>

// Identifier of this machine for telemetry: a 48-byte adapter record whose
// first 8 bytes hold the hardware address of the first network interface
// that is not a loopback (zero-padded) and whose other 40 bytes are zero,
// written as 96 lowercase hexadecimal digits. All zero when no such
// interface is found.
std::string machineIdentifier();

// The same text for a given hardware address (at most 8 bytes are used).
std::string formatMachineIdentifier(const uint8_t* address, int length);
