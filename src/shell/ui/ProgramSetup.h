#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modes/CommandLineMode.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/ImageScaler.h"
#include "platform/Installed.h"
#include "platform/SymbolImageSource.h"
#include "platform/SystemAppearance.h"
#include "platform/TextMeasurer.h"
#include "platform/ThreadRuntime.h"
#include "platform/qt/QtImageScaler.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtSystemAppearance.h"
#include "platform/qt/QtTextMeasurer.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "shell/CommandLine.h"
#include "shell/DesktopChoice.h"
#include "shell/ui/ResidentDesktop.h"

// What the program's ways of running (the resident switcher, the
// command-line modes) share: the process's environment, the toolkit's setup
// and the built-in simulated desktop.

class QApplication;

namespace vorsett {

std::optional<std::string> environmentValue(const char* name);
// Whether an X server answers at `display`, within a few seconds: one that
// takes the connection and never answers counts as none. Call before any
// thread starts.
XServerAnswer probeXServer(const std::string& display);
// Without an X server that answers (DISPLAY unset, empty, naming no server,
// or naming one that does not answer)
// the program draws on Qt's offscreen platform, on a screen of a common
// laptop's size rather than the platform's small default. A platform chosen
// explicitly is left alone.
void chooseOffscreenPlatformWithoutDisplay();
// The program promises exactly its own lines on the standard streams, so the
// toolkit's chatter is shown only when logging to standard error was asked for
// (its critical messages always). Its warnings are also told to
// `DisplayLossExit`.
void quietToolkitMessages();
// Makes the toolkit's application object, with its messages quieted as
// `quietToolkitMessages` does. A display platform that cannot start (one
// QT_QPA_PLATFORM names that this machine cannot serve) ends the process
// with status 1 and one line saying so, instead of the toolkit's abort.
std::unique_ptr<QApplication> startToolkit(int& argc, char** argv);
// Keeps the threads the toolkit scales and converts large images on (its
// global thread pool) once started, instead of letting each end after 30 s
// unused. A switch's image work starts them; ending half a minute later, each
// gives its stack pages back, and the flush of every core's address cache that
// asks for was what the switches still cost the idle program. Kept, they wait
// without waking. Called once after the application object exists.
void keepImageWorkerThreads();
// The operating system as the feedback mail names it ("Linux 6.1.0").
std::string operatingSystemLine();

// The ports the Qt host gives the overlay, installed while Qt runs.
struct QtHostPorts {
    ScopedInstall<Screens> screens;
    ScopedInstall<SystemAppearance> appearance{std::make_shared<QtSystemAppearance>()};
    ScopedInstall<TextMeasurer> measurer{std::make_shared<QtTextMeasurer>()};
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<ImageScaler> scaler{std::make_shared<QtImageScaler>()};
    // Nothing on this host speaks to a screen reader yet; announcements are kept.
    ScopedInstall<AccessibilityAnnouncer> announcer{
        std::make_shared<RecordingAccessibilityAnnouncer>()};

    explicit QtHostPorts(std::shared_ptr<QtScreens> qtScreens) : screens(std::move(qtScreens)) {}
};

// The built-in simulated desktop, driven by script lines on standard input.
std::unique_ptr<ResidentDesktop> makeSimulatedResidentDesktop(
    std::shared_ptr<ThreadRuntime> runtime);

using DesktopMaker =
    std::function<std::unique_ptr<ResidentDesktop>(std::shared_ptr<ThreadRuntime>)>;

// A command-line mode other than the benchmark, in this process.
int runMode(int argc, char** argv, const std::vector<std::string>& arguments,
            const CommandLineRequest& request, CommandLineModeKind mode);

// The benchmark, on the desktop `makeDesktop` starts.
int runBenchmark(int argc, char** argv, const std::vector<std::string>& arguments,
                 const DesktopMaker& makeDesktop);

}  // namespace vorsett
