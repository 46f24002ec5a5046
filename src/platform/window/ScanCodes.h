#pragma once

// Keyboard codes the engine uses are PC scan codes of set 1: one byte per
// key, with the high bit set for the extended (E0-prefixed) keys, so
// 1 = Escape, 2..11 = digits 1..0, 28 = Return, 57 = Space, 59..68 = F1..F10,
// 200/208/203/205 = arrow up/down/left/right.

// Code for an SDL scancode, or 0 when the key has no code.
int pcScanCodeFromSdl(int sdlScancode);

// The whole translation table, for tests and tools: pairs of SDL scancode
// and PC code, in table order.
struct ScanCodePair {
    int sdl;
    int pc;
};
const ScanCodePair* scanCodeTable(int& count);
