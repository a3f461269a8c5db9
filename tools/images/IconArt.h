#pragma once

#include <QString>

class ImageSet;

// The window icon, the maker's logo, the tool-bar and refresh icons, the
// device icons of the tree and the table, the tree's marks, and the default
// user icon of the program's icon folder.
namespace IconArt {

void MakeAll(ImageSet &set);
// Writes the default user icon into the given folder; false on failure.
bool MakeDefaultUserIcon(const QString &folder);

} // namespace IconArt
