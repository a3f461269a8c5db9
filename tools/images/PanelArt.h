#pragma once

class ImageSet;

// The front panels of the Kalvex models, their sockets placed from the port
// position table so that the window's port labels cover them.
namespace PanelArt {

void MakeAll(ImageSet &set);

} // namespace PanelArt
