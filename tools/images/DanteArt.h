#pragma once

class ImageSet;

// The Dante panel: its background artwork, the Clear button, the clock lock
// and mute indicators, the interface states and the node-mode diagrams.
namespace DanteArt {

void MakeAll(ImageSet &set);

} // namespace DanteArt
