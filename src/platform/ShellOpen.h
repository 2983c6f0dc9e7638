// Starting other programs and opening documents and addresses, fire-and-forget.
#pragma once

#include <string>
#include <vector>

namespace qv::platform {

/// Opens a document, folder or web address with the program the desktop associates with it
/// (the shell's "open"). The target is passed as one argument, never through a shell, so no text
/// in it can change what runs. Returns whether a launch was attempted; the result of the launched
/// program is not examined.
bool ShellOpen(const std::string& target);

/// Starts a program with an argument vector (no shell), detached from this process. An
/// executable target is run; anything else is opened as a document. False when the program
/// cannot be started (missing file, not executable).
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments = {});

/// Shows a folder in the desktop's file manager with one file selected (or the folder alone
/// where the file manager cannot select).
void OpenFolderAndSelect(const std::string& file);

/// Starts the desktop's picture editor with a bitmap file (the paint program): Paint on Windows;
/// on Linux the user's default picture editor, else the first installed common editor, else the
/// default application for bitmaps. The file is passed as an argument, never run.
void OpenInPaintProgram(const std::string& bitmapFile);

/// Whether "Edit or Print" hands its bitmap to the paint program (Linux, where the association
/// for bitmaps is usually a viewer) rather than to the shell's "open" (Windows, where the user's
/// own association for bitmaps decides).
bool EditOrPrintOpensPaintProgram();

} // namespace qv::platform
