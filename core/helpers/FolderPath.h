#pragma once

#include <QString>

enum EFolderKind { FolderProgram = 0, FolderUserData = 1, FolderDocuments = 2 };

// 0 the program's folder, 1 the per-user data folder (from the organisation
// and application names the window sets), 2 the documents folder; any other
// kind gives an empty text. No separator at the end; the folder is not created.
QString GetFolderPath(int kind);
