#pragma once

// Connects the resource managers to the image cache and the sound registry:
// ".png"/".dds" bytes and atlas pages and pictures go to the image cache,
// ".ogg" bytes and sound atlases to the sound module, and the image cache's
// on-demand loads go through resource manager instance 0. Call once during
// start-up, before any manager thread starts. Lives in its own library
// (tw_content_wiring) so tw_resources links neither graphics nor sound.
void installContentHandlers();
// Removes the handlers again (shutdown, tests).
void removeContentHandlers();
