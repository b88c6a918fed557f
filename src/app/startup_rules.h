#pragma once

// Decisions of the program's start, without widgets.

#include <string>

#include "log/data_folder.h"

namespace fiscora {

// The message shown at start when this run's log cannot be kept: no place for
// the data folder could be made, or today's log folder in it cannot be written
// (`log_folder_failure` says why; empty when it can). Empty when the log can be
// written.
std::string LogFolderProblemMessage(const TDataFolderChoice& choice, const std::string& log_folder,
                                    const std::string& log_folder_failure);

}  // namespace fiscora
