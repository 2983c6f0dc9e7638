// Starting other programs and opening documents and addresses, fire-and-forget. Files and
// programs are named by paths, which reach the system in its own form (bytes on Linux, UTF-16 on
// Windows); only a web address is text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

/// Opens a document or folder with the program the desktop associates with it (the shell's
/// "open"; on Linux always the desktop's opener). A document is never run, whatever its
/// permissions: a file with the execute bit is opened like any other. Programs are started by
/// StartProgram. The path is passed as one argument, never through a shell, so no character in it
/// can change what runs. Returns whether a launch was attempted; the result of the launched
/// program is not examined.
bool ShellOpen(const std::filesystem::path& document);

/// Opens a web address (UTF-8 text, as the user typed it) with the desktop's handler for it. An
/// address is not a path: it is never looked up as a file here, so a link cannot run a program
/// that happens to bear its name. Returns whether a launch was attempted.
bool OpenAddress(std::string_view address);

/// Starts a program with an argument vector (no shell), detached from this process. The
/// arguments are UTF-8 text. Only a program is started, never a document through its
/// association: false when `program` is missing or not a program (not executable on Linux, no
/// executable image on Windows) or cannot be started.
bool StartProgram(const std::filesystem::path& program,
                  const std::vector<std::string>& arguments = {});

/// Shows a folder in the desktop's file manager with one file selected (or the folder alone
/// where the file manager cannot select).
void OpenFolderAndSelect(const std::filesystem::path& file);

/// Starts the desktop's picture editor with a bitmap file (the paint program): Paint on Windows;
/// on Linux the user's default picture editor, else the first installed common editor, else the
/// default application for bitmaps. The file is passed as an argument, never run.
void OpenInPaintProgram(const std::filesystem::path& bitmapFile);

/// Whether "Edit or Print" hands its bitmap to the paint program (Linux, where the association
/// for bitmaps is usually a viewer) rather than to the shell's "open" (Windows, where the user's
/// own association for bitmaps decides).
bool EditOrPrintOpensPaintProgram();

} // namespace qv::platform
