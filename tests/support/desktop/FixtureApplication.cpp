#include "support/desktop/FixtureApplication.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "support/desktop/ChildProcess.h"

#if !defined(VORSETT_QT_FIXTURE) || !defined(VORSETT_GTK_FIXTURE)
#error "the desktop session needs the paths of the fixture applications"
#endif

namespace vorsett::test {

std::string FixtureApplication::name(Toolkit toolkit) {
    return toolkit == Toolkit::qt ? "Fixture" : "GTK";
}

std::unique_ptr<FixtureApplication> FixtureApplication::start(const Options& options,
                                                              std::string& whyNot) {
    const std::string program =
        options.toolkit == Toolkit::qt ? VORSETT_QT_FIXTURE : VORSETT_GTK_FIXTURE;
    if (program.empty()) {
        whyNot = "this build has no " + name(options.toolkit) + " fixture";
        return nullptr;
    }
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        whyNot = "no pipe";
        return nullptr;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        whyNot = "no pipe";
        return nullptr;
    }
    ChildProcess::Options spawning;
    spawning.environment = {"DISPLAY=" + options.display,
                            "DBUS_SESSION_BUS_ADDRESS=" + options.busAddress};
    if (options.toolkit == Toolkit::qt) {
        spawning.environment.push_back("QT_QPA_PLATFORM=xcb");
        if (options.alwaysOn) {
            spawning.environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        }
    } else {
        // GTK asks for the desktop's settings service; none is needed.
        spawning.environment.push_back("GSETTINGS_BACKEND=memory");
    }
    spawning.environment.insert(spawning.environment.end(), options.environment.begin(),
                                options.environment.end());
    spawning.group = options.group;
    spawning.input = input[0];
    spawning.output = output[1];
    std::unique_ptr<FixtureApplication> fixture(new FixtureApplication);
    fixture->toolkit_ = options.toolkit;
    fixture->pid_ = ChildProcess::spawn(
        {program, std::to_string(options.windows), std::to_string(options.tabs)}, spawning);
    close(input[0]);
    close(output[1]);
    fixture->input_ = input[1];
    fixture->output_ = output[0];
    // Hundreds of windows with tabs take a while to appear on a busy machine,
    // and a toolkit's first start beside seven other desktops on two cores
    // can take over a minute: a ceiling against a hang, never a measure.
    const auto limit = std::chrono::seconds(180 + options.windows * options.tabs / 20);
    if (fixture->pid_ <= 0 || ChildProcess::readLine(fixture->output_, limit) != "ready") {
        whyNot = "the " + name(options.toolkit) + " fixture did not start";
        return nullptr;
    }
    return fixture;
}

FixtureApplication::~FixtureApplication() {
    if (input_ >= 0) {
        close(input_);  // the application quits when its input ends
    }
    if (output_ >= 0) {
        close(output_);
    }
    ChildProcess::end(pid_);
}

bool FixtureApplication::command(const std::string& line, bool wait) {
    const std::string text = line + "\n";
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return false;
    }
    return !wait || ChildProcess::readLine(output_, std::chrono::seconds(120)) == "done";
}

bool FixtureApplication::finishedCommand(bool wait) {
    pollfd ready{output_, POLLIN, 0};
    if (!wait && poll(&ready, 1, 0) <= 0) {
        return false;
    }
    return ChildProcess::readLine(output_, std::chrono::seconds(120)) == "done";
}

void FixtureApplication::stop() {
    ::kill(pid_, SIGSTOP);
}

void FixtureApplication::resume() {
    ::kill(pid_, SIGCONT);
}

}  // namespace vorsett::test
