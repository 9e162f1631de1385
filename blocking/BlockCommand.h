// The block command's edit of the hosts file: what the dialog's action button and the command line
// both run, with the texts that report its outcome.
#pragma once

#include "blocking/HostsFileEditor.h"

inline constexpr char BLOCK_SUCCEEDED[] = "Successfully Blocked Corvane on your system.";
inline constexpr char UNBLOCK_SUCCEEDED[] = "Successfully Unblocked Corvane on your system.";
inline constexpr char BLOCK_FAILED[] =
    "Failed to Block Corvane on your system. Make sure you have admin permissions and try again.";
inline constexpr char UNBLOCK_FAILED[] =
    "Failed to Unblock Corvane on your system. Make sure you have admin permissions and try again.";
inline constexpr char RESTART_HINT[] =
    "You may have to restart the applications (like Firefox, Chrome, IE etc) for changes to take effect.";

// Blocks (bBlock TRUE: entries already in the file go first, so that it holds one copy of the
// list) or unblocks. A read-only attribute is cleared for the edit and set again as soon as the
// edit is over, whatever its outcome, so that nothing that happens afterwards (a message box left
// open at logout) can leave the file writable. After a successful edit the name-service cache is
// told to forget the old answers; after a failed one, its cause (the file, the step and the
// system's error text) goes to standard error. TRUE when the edit succeeded.
BOOL RunBlockCommand(CHostsFileEditor& editor, BOOL bBlock);
