#pragma once

#include <memory>
#include <string>

#include "platform/ThreadRuntime.h"
#include "shell/ui/ResidentDesktop.h"

namespace vorsett {

// The X server that DISPLAY names, behind every desktop port: its window
// list, applications, accessibility, window activation, keyboard, event tap,
// hot keys and captures. Nothing when a part of it cannot be had (`whyNot`
// says which). A shortcut that another program holds is said on standard
// error unless `quiet`, for tools whose output is theirs alone.
std::unique_ptr<ResidentDesktop> startX11ResidentDesktop(std::shared_ptr<ThreadRuntime> runtime,
                                                         const std::string& display,
                                                         std::string& whyNot, bool quiet = false);

}  // namespace vorsett
