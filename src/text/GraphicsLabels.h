#pragma once

// Connects vector-font labels to the graphics module and the resources:
// labels render into blank images (CPU-written textures), Graphics::drawText
// draws with labels in the default label style (which also writes the name
// on the missing-picture placeholder), and fonts and "textStyle.xml" are
// read through resource manager 0. The game calls this once at start-up,
// before the first drawText.
void installVectorLabels();
