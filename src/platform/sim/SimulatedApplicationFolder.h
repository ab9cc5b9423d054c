#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/RunningApplication.h"

namespace vorsett {

// Installs applications of the simulated desktop the way Linux installs
// them: one desktop entry per application, "<bundle identifier>.desktop" in
// `folder`, with its name (and its icon handle as the icon name). Tests and
// demos point an application catalog at the folder. Applications without a
// bundle identifier or a name are skipped, as is a bundle identifier that
// could not name a file. Answers the entries written; a file that can't be
// written is reported in `error` and stops the writing.
std::vector<std::filesystem::path> writeDesktopEntries(
    const std::vector<RunningApplication>& applications, const std::filesystem::path& folder,
    std::error_code& error);

}  // namespace vorsett
