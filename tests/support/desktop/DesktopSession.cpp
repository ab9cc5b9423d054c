#include "support/desktop/DesktopSession.h"

#include <sys/stat.h>

#include <cstdlib>

namespace vorsett::test {

std::unique_ptr<DesktopSession> DesktopSession::start(const Options& options, std::string& whyNot) {
    std::unique_ptr<DesktopSession> session(new DesktopSession);
    char folderTemplate[] = "/tmp/vorsett-session-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        whyNot = "no temporary folder";
        return nullptr;
    }
    session->home_ = folderTemplate;
    std::error_code failed;
    for (const char* folder : {"config", "data", "runtime"}) {
        std::filesystem::create_directories(session->home_ / folder, failed);
    }
    ::chmod((session->home_ / "runtime").c_str(), 0700);
    if (failed) {
        whyNot = "cannot make the session's home: " + failed.message();
        return nullptr;
    }
    session->desktop_ = XvfbDesktop::start(whyNot, options.desktop);
    if (!session->desktop_) {
        return nullptr;
    }
    if (options.bus) {
        session->bus_ = AtspiSession::start(whyNot, (session->home_ / "runtime").string(),
                                            (session->home_ / "config").string());
        if (!session->bus_) {
            return nullptr;
        }
    }
    if (options.xterms > 0 &&
        session->desktop_->startXterms(options.xterms) < static_cast<std::size_t>(options.xterms)) {
        whyNot = "not every xterm appeared";
        return nullptr;
    }
    return session;
}

DesktopSession::~DesktopSession() {
    applications_.clear();
    bus_.reset();
    desktop_.reset();
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

FixtureApplication* DesktopSession::startApplication(FixtureApplication::Toolkit toolkit,
                                                     int windows, int tabs, std::string& whyNot) {
    FixtureApplication::Options options;
    options.toolkit = toolkit;
    options.display = display();
    options.windows = windows;
    options.tabs = tabs;
    options.environment.push_back("HOME=" + home_.string());
    std::unique_ptr<FixtureApplication> application =
        bus_ ? bus_->startApplication(options, whyNot) : FixtureApplication::start(options, whyNot);
    if (!application) {
        return nullptr;
    }
    applications_.push_back(std::move(application));
    return applications_.back().get();
}

std::map<std::string, std::string> DesktopSession::programEnvironment() const {
    return {
        {"DISPLAY", display()},
        {"DBUS_SESSION_BUS_ADDRESS", busAddress()},
        {"HOME", home_.string()},
        {"XDG_CONFIG_HOME", (home_ / "config").string()},
        {"XDG_DATA_HOME", (home_ / "data").string()},
        {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
    };
}

}  // namespace vorsett::test
