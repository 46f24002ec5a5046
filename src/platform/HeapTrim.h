#pragma once

// Returns the free pages of the C heap to the system at once.
//
// A long session allocates and frees in many threads (ours, and the software
// rasteriser's), and the allocator keeps freed pages in its arenas: resident
// memory then creeps up although nothing stays allocated. A trim walks the
// heap's free lists, which takes milliseconds, so it belongs where the
// program pauses anyway (a screen change), not in every frame.
//
// Returns false where the C library offers no such call (then it does
// nothing).
bool trimHeap();
