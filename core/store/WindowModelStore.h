#pragma once

// Registers, process-wide, the switch layer's way to the model information
// store: each question goes to the store of the window set at that moment
// (IMainWindow::GetModelInfo), so it follows the window's store from its
// creation to its deletion. The window calls it once at start; test doubles
// of the window call it too. Calling it again does no harm.
void InstallWindowModelStore();
