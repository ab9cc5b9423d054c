#include "support/desktop/AtspiSession.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/x11/AtspiWire.h"
#include "support/desktop/ChildProcess.h"

namespace vorsett::test {

std::unique_ptr<AtspiSession> AtspiSession::start(std::string& whyNot,
                                                  const std::string& runtimeFolder,
                                                  const std::string& configFolder) {
    std::unique_ptr<AtspiSession> session(new AtspiSession);
    // The accessibility bus's launcher puts its socket in the runtime folder,
    // and the settings service its database in the settings folder; folders
    // of the session's own keep sessions that run at the same time apart and
    // leave the user's own settings alone.
    session->runtimeFolder_ = runtimeFolder;
    session->configFolder_ = configFolder;
    if (runtimeFolder.empty() || configFolder.empty()) {
        char folderTemplate[] = "/tmp/vorsett-atspi-XXXXXX";
        if (mkdtemp(folderTemplate) == nullptr) {
            whyNot = "no temporary folder";
            return nullptr;
        }
        session->ownFolder_ = folderTemplate;
        session->runtimeFolder_ = session->ownFolder_;
        session->configFolder_ = session->ownFolder_ + "/config";
        std::error_code ignored;
        std::filesystem::create_directories(session->configFolder_, ignored);
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        whyNot = "no pipe";
        return nullptr;
    }
    ChildProcess::Options options;
    options.environment = {"XDG_RUNTIME_DIR=" + session->runtimeFolder_,
                           "XDG_CONFIG_HOME=" + session->configFolder_};
    options.group = 0;
    options.output = out[1];
    session->bus_ =
        ChildProcess::spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, options);
    close(out[1]);
    session->address_ = ChildProcess::readLine(out[0]);
    close(out[0]);
    if (session->bus_ <= 0 || session->address_.empty()) {
        whyNot = "dbus-daemon did not start (is the dbus-daemon package installed?)";
        return nullptr;
    }
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"DBUS_SESSION_BUS_ADDRESS", session->address_},
          {"XDG_RUNTIME_DIR", session->runtimeFolder_},
          {"XDG_CONFIG_HOME", session->configFolder_}}) {
        const char* saved = std::getenv(name.c_str());
        session->savedEnvironment_.emplace_back(
            name, saved != nullptr ? std::optional<std::string>(saved) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    return session;
}

AtspiSession::~AtspiSession() {
    tree_.reset();
    fixture_.reset();
    // Everything the session started (the applications, the buses and the
    // services the bus started on demand) is in the bus's process group.
    if (bus_ > 0) {
        ::kill(-bus_, SIGCONT);
        ::kill(-bus_, SIGTERM);
        for (int attempt = 0; attempt < 100 && waitpid(bus_, nullptr, WNOHANG) == 0; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-bus_, SIGKILL);
        waitpid(bus_, nullptr, WNOHANG);
    }
    if (!ownFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ownFolder_, ignored);
    }
    for (const auto& [name, saved] : savedEnvironment_) {
        if (saved) {
            setenv(name.c_str(), saved->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

std::unique_ptr<FixtureApplication> AtspiSession::startApplication(
    FixtureApplication::Options options, std::string& whyNot) {
    // A user's session starts the accessibility bus as they log in; here the first toolkit to
    // ask for it would start it. A toolkit asks for the bus's address once, as it starts, and
    // never publishes its tree when the answer does not come within that call's limit, which
    // the bus's launcher starting on a loaded machine can take; so applications start once the
    // bus has answered.
    if (!busAnswered_) {
        if (!startAccessibilityBus(whyNot)) {
            return nullptr;
        }
        busAnswered_ = true;
    }
    options.busAddress = address_;
    options.group = bus_;
    // The toolkits' bridges put their sockets in the runtime folder.
    options.environment.push_back("XDG_RUNTIME_DIR=" + runtimeFolder_);
    options.environment.push_back("XDG_CONFIG_HOME=" + configFolder_);
    return FixtureApplication::start(options, whyNot);
}

bool AtspiSession::startFixture(const std::string& display,
                                const std::vector<std::string>& arguments, bool alwaysOn) {
    FixtureApplication::Options options;
    options.display = display;
    options.alwaysOn = alwaysOn;
    if (arguments.size() >= 2) {
        options.windows = std::stoi(arguments[0]);
        options.tabs = std::stoi(arguments[1]);
    }
    std::string whyNot;
    fixture_ = startApplication(options, whyNot);
    return fixture_ != nullptr;
}

AccessibleTree* AtspiSession::tree() {
    if (tree_ && tree_->closed()) {
        tree_.reset();
    }
    if (!tree_) {
        std::string whyNot;
        tree_ = AccessibleTree::open(address_, whyNot);
    }
    return tree_.get();
}

std::vector<std::string> AtspiSession::accessibleNames(pid_t pid, std::uint32_t role) {
    AccessibleTree* tree = this->tree();
    return tree ? tree->names(pid, role) : std::vector<std::string>{};
}

std::vector<AccessibleTree::Element> AtspiSession::accessibleElements(pid_t pid,
                                                                      std::uint32_t role) {
    AccessibleTree* tree = this->tree();
    return tree ? tree->elements(pid, role) : std::vector<AccessibleTree::Element>{};
}

bool AtspiSession::storesSetting(const std::string& key) const {
    // The database names every key it holds; reading it here keeps this
    // process off the settings service, whose connection would end the
    // process when the session's bus goes away.
    std::ifstream database(configFolder_ + "/dconf/user", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(database)),
                            std::istreambuf_iterator<char>());
    return bytes.find(key) != std::string::npos;
}

namespace {

// The session's processes (its process group) whose name starts with `name`.
std::vector<pid_t> sessionProcesses(pid_t group, const std::string& name) {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string pidText = entry.path().filename().string();
        if (pidText.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream statFile(entry.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        // "pid (comm) state ppid pgrp ...": the name can hold spaces and
        // parentheses, so the fields after it are read from the last ')'.
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        const std::string comm = stat.substr(open + 1, close - open - 1);
        char state = 0;
        pid_t parent = 0;
        pid_t processGroup = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &processGroup) !=
            3) {
            continue;
        }
        if (processGroup == group && state != 'Z' && comm.rfind(name, 0) == 0) {
            found.push_back(static_cast<pid_t>(std::stol(pidText)));
        }
    }
    return found;
}

}  // namespace

bool AtspiSession::stopAccessibilityBus() {
    // The kernel cuts process names to 15 characters.
    const std::vector<pid_t> launchers = sessionProcesses(bus_, "at-spi-bus-laun");
    if (bus_ <= 0 || launchers.empty()) {
        return false;
    }
    for (pid_t launcher : launchers) {
        ::kill(launcher, SIGTERM);
    }
    return ChildProcess::waitFor([&] {
        return sessionProcesses(bus_, "at-spi-bus-laun").empty() &&
               sessionProcesses(bus_, "dbus-daemon").size() <= 1;
    });
}

bool AtspiSession::startAccessibilityBus(std::string& whyNot) {
    GDBusConnection* sessionBus = atspiWire::openSessionBus(whyNot);
    if (sessionBus == nullptr) {
        return false;
    }
    // Right after a stop the session bus can still hold the name for the
    // launcher that ended, and a call reaching it fails at once; asked again,
    // the session bus starts a new launcher.
    const bool started = ChildProcess::waitFor([&] {
        GError* error = nullptr;
        GVariant* address = g_dbus_connection_call_sync(
            sessionBus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 30000, nullptr, &error);
        if (address != nullptr) {
            g_variant_unref(address);
            return true;
        }
        whyNot = std::string("no accessibility bus: ") +
                 (error != nullptr ? error->message : "no answer");
        g_clear_error(&error);
        return false;
    });
    atspiWire::closeBus(sessionBus);
    return started;
}

bool AtspiSession::pauseAccessibilityService(bool paused) {
    const std::vector<pid_t> launchers = sessionProcesses(bus_, "at-spi-bus-laun");
    if (bus_ <= 0 || launchers.empty()) {
        return false;
    }
    for (pid_t launcher : launchers) {
        ::kill(launcher, paused ? SIGSTOP : SIGCONT);
    }
    return true;
}

bool AtspiSession::command(const std::string& line, bool wait) {
    return fixture_ && fixture_->command(line, wait);
}

bool AtspiSession::finishedCommand(bool wait) {
    return fixture_ && fixture_->finishedCommand(wait);
}

}  // namespace vorsett::test
