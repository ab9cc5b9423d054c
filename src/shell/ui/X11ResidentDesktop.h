#pragma once

#include <memory>
#include <string>

#include "platform/ThreadRuntime.h"
#include "shell/ui/ResidentDesktop.h"

namespace vorsett {

// Who runs on the desktop.
enum class X11DesktopUser {
    // The resident switcher, the keeper of the user's settings.
    resident,
    // A tool that looks at the desktop (the self-test, the benchmark): its
    // output is its own alone, and it reads the user's settings without
    // ever writing, moving or reporting on the file.
    tool,
};

// The X server that DISPLAY names, behind every desktop port: its window
// list, applications, accessibility, window activation, keyboard, event tap,
// hot keys and captures. Nothing when a part of it cannot be had (`whyNot`
// says which). A shortcut that another program holds is said on standard
// error for the resident switcher only.
std::unique_ptr<ResidentDesktop> startX11ResidentDesktop(
    std::shared_ptr<ThreadRuntime> runtime, const std::string& display, std::string& whyNot,
    X11DesktopUser user = X11DesktopUser::resident);

}  // namespace vorsett
