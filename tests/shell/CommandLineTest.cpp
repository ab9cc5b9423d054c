// The command line, the choice of desktop and the single-instance lock.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "shell/CommandLine.h"
#include "shell/DesktopChoice.h"
#include "shell/SingleInstance.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using Kind = CommandLineRequest::Kind;

TEST(CommandLine, ReadsTheOptionsAsALinuxProgramDoes) {
    struct Case {
        std::vector<std::string> arguments;
        Kind kind;
        bool simulated = false;
        std::string message = {};
    };
    const std::vector<Case> cases = {
        {{"vorsett"}, Kind::launch},
        {{"vorsett", "--simulated-desktop"}, Kind::launch, true},
        {{"vorsett", "--mockup", "s.json", "--output", "o.png", "--capture-first-search-frame"},
         Kind::launch},
        {{"vorsett", "--mockup", "s.json", "--output"},
         Kind::usageError,
         false,
         "option '--output' requires an argument"},
        // A value is taken as it stands, even when it looks like an option.
        {{"vorsett", "--mockup", "--output"}, Kind::launch},
        {{"vorsett", "--benchmark"}, Kind::launch},
        {{"vorsett", "--help"}, Kind::help},
        {{"vorsett", "--bogus", "-h"}, Kind::help},
        {{"vorsett", "--version", "--bogus"}, Kind::version},
        {{"vorsett", "--bogus"}, Kind::usageError, false, "unrecognized option '--bogus'"},
        {{"vorsett", "-x"}, Kind::usageError, false, "unrecognized option '-x'"},
        {{"vorsett", "scene.json"}, Kind::usageError, false, "unexpected argument 'scene.json'"},
        {{"vorsett", "--mockup"},
         Kind::usageError,
         false,
         "option '--mockup' requires an argument"},
        // The program's own path never counts as an option.
        {{"--help"}, Kind::launch},
        // A mode's options need the mode; a value that looks like one does not.
        {{"vorsett", "--output", "o.png"},
         Kind::usageError,
         false,
         "option '--output' needs --mockup"},
        {{"vorsett", "--capture-first-search-frame"},
         Kind::usageError,
         false,
         "option '--capture-first-search-frame' needs --mockup"},
        {{"vorsett", "--probe-activation"},
         Kind::usageError,
         false,
         "option '--probe-activation' needs --diagnostics"},
        {{"vorsett", "--benchmark-target-counts", "300"},
         Kind::usageError,
         false,
         "option '--benchmark-target-counts' needs --benchmark"},
        {{"vorsett", "--mockup", "--benchmark", "--benchmark-skip-idle"},
         Kind::usageError,
         false,
         "option '--benchmark-skip-idle' needs --benchmark"},
        {{"vorsett", "--diagnostics", "--probe-activation", "--simulated-desktop"},
         Kind::launch,
         true},
        // One mode a run; a mode given twice is still one.
        {{"vorsett", "--diagnostics", "--mockup", "workday"},
         Kind::usageError,
         false,
         "options '--diagnostics' and '--mockup' cannot be used together"},
        {{"vorsett", "--benchmark", "--simulated-desktop", "--diagnostics"},
         Kind::usageError,
         false,
         "options '--benchmark' and '--diagnostics' cannot be used together"},
        {{"vorsett", "--diagnostics", "--diagnostics"}, Kind::launch},
        // GNU's "--option=value".
        {{"vorsett", "--mockup=s.json", "--output=o.png"}, Kind::launch},
        {{"vorsett", "--mockup="}, Kind::launch},
        {{"vorsett", "--benchmark=yes"},
         Kind::usageError,
         false,
         "option '--benchmark' doesn't allow an argument"},
        {{"vorsett", "--bogus=1"}, Kind::usageError, false, "unrecognized option '--bogus'"},
        // A target count the benchmark cannot measure is refused before it
        // starts, whatever else is given with it.
        {{"vorsett", "--benchmark", "--benchmark-target-counts=200000,1"},
         Kind::usageError,
         false,
         "option '--benchmark-target-counts': 200000 is too large (at most 100000), 1 is below "
         "2"},
        {{"vorsett", "--benchmark", "--benchmark-target-counts", "300,200000"},
         Kind::usageError,
         false,
         "option '--benchmark-target-counts': 200000 is too large (at most 100000)"},
        {{"vorsett", "--benchmark", "--benchmark-target-counts", "0"},
         Kind::usageError,
         false,
         "option '--benchmark-target-counts': 0 is below 2"},
        {{"vorsett", "--benchmark", "--benchmark-target-counts", "2,abc"},
         Kind::usageError,
         false,
         "option '--benchmark-target-counts': 'abc' is not a number"},
        {{"vorsett", "--benchmark", "--benchmark-target-counts",
          "99999999999999999999,-99999999999999999999,+,-"},
         Kind::usageError,
         false,
         "option '--benchmark-target-counts': 99999999999999999999 is too large (at most "
         "100000), -99999999999999999999 is below 2, '+' is not a number, '-' is not a number"},
        {{"vorsett", "--mockup", "s.json", "--output", "a.png", "--output=b.png"},
         Kind::usageError,
         false,
         "option '--output' given more than once"},
        {{"vorsett", "--mockup=s.json", "--mockup", "t.json"},
         Kind::usageError,
         false,
         "option '--mockup' given more than once"},
        {{"vorsett", "--benchmark", "--benchmark-target-counts="},
         Kind::usageError,
         false,
         "option '--benchmark-target-counts': no count given"},
        {{"vorsett", "--benchmark", "--benchmark-target-counts", "2,100000"}, Kind::launch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLineRequest request = readCommandLine(c.arguments);
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.simulatedDesktop, c.simulated);
        EXPECT_EQ(request.message, c.message);
    }
    // The modes read the normalized arguments: each value after its option.
    EXPECT_EQ(readCommandLine({"vorsett", "--benchmark", "--benchmark-target-counts=300,1000",
                               "--benchmark-theme", "native"})
                  .arguments,
              (std::vector<std::string>{"vorsett", "--benchmark", "--benchmark-target-counts",
                                        "300,1000", "--benchmark-theme", "native"}));
    EXPECT_EQ(readCommandLine({"vorsett", "--mockup=a=b.json"}).arguments,
              (std::vector<std::string>{"vorsett", "--mockup", "a=b.json"}));
    EXPECT_EQ(usageErrorText(readCommandLine({"vorsett", "--bogus"})),
              "vorsett: unrecognized option '--bogus'\nTry 'vorsett --help' for more information.");
}

TEST(DesktopChoice, TheSimulatedDesktopOnlyOnRequestThenX11ThenAPlainRefusal) {
    auto reaches = [](const std::string& display) {
        return display == ":0"   ? XServerAnswer::answered
               : display == ":7" ? XServerAnswer::silent
                                 : XServerAnswer::unreachable;
    };
    struct Case {
        bool simulated;
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        DesktopKind kind;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases = {
        {true, std::nullopt, std::nullopt, DesktopKind::simulated, std::nullopt},
        {true, ":0", std::nullopt, DesktopKind::simulated, std::nullopt},
        {false, ":0", "wayland-0", DesktopKind::x11, std::nullopt},
        {false, ":9", std::nullopt, DesktopKind::none,
         "vorsett: cannot reach the X server at DISPLAY=:9."},
        // A server that takes the connection and never answers is no display.
        {false, ":7", "wayland-0", DesktopKind::silentX11,
         "vorsett: the X server at DISPLAY=:7 takes connections but does not answer (is it "
         "stopped?)."},
        {false, "", "wayland-0", DesktopKind::waylandOnly,
         "vorsett: Wayland sessions are not supported; the switcher needs an X11 session (or "
         "Xwayland with DISPLAY set)."},
        {false, std::nullopt, std::nullopt, DesktopKind::none,
         "vorsett: no display to run on: DISPLAY is not set."},
    };
    for (const Case& c : cases) {
        DesktopEnvironment environment{c.simulated, c.display, c.wayland, reaches};
        const DesktopKind kind = chooseDesktop(environment);
        EXPECT_EQ(kind, c.kind) << c.display.value_or("(unset)");
        EXPECT_EQ(desktopUnavailableLine(kind, environment), c.line);
    }
}

TEST(SingleInstanceLock, ASecondInstanceIsRefusedUntilTheFirstLetsGo) {
    test::TemporaryFolder folder;
    const std::filesystem::path path = SingleInstanceLock::lockPath(folder.path(), ":0.0");
    EXPECT_EQ(path, folder.path() / "vorsett-local-0.lock");
    EXPECT_EQ(SingleInstanceLock::channelPath(folder.path(), ":0"),
              folder.path() / "vorsett-local-0.socket");
    SingleInstanceLock::Attempt first =
        SingleInstanceLock::acquire(path, SingleInstanceLock::Wait::no);
    ASSERT_TRUE(first.lock) << first.error;
    SingleInstanceLock::Attempt second =
        SingleInstanceLock::acquire(path, SingleInstanceLock::Wait::no);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.heldByAnotherInstance);
    EXPECT_EQ(second.error, "");

    // A wait for the holder can be given up.
    int pauses = 0;
    SingleInstanceLock::Attempt waiting = SingleInstanceLock::acquire(
        path, SingleInstanceLock::Wait::untilReleased, [&pauses] { return ++pauses == 3; });
    EXPECT_FALSE(waiting.lock);
    EXPECT_TRUE(waiting.stopped);
    EXPECT_EQ(pauses, 3);

    // While the lock is held its folder is too, so that the temporary
    // folder's cleaner, which locks a folder before it empties it, leaves it.
    auto folderCanBeLockedAlone = [&] {
        const int descriptor = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        ::close(descriptor);
        return locked;
    };
    EXPECT_FALSE(folderCanBeLockedAlone());

    first.lock.reset();
    EXPECT_TRUE(folderCanBeLockedAlone());
    EXPECT_TRUE(SingleInstanceLock::acquire(path, SingleInstanceLock::Wait::no).lock);

    // A folder that does not exist is an error, not another instance.
    SingleInstanceLock::Attempt missing = SingleInstanceLock::acquire(
        folder.path() / "gone" / "x.lock", SingleInstanceLock::Wait::no);
    EXPECT_FALSE(missing.lock);
    EXPECT_FALSE(missing.heldByAnotherInstance);
    EXPECT_NE(missing.error, "");
}

TEST(SingleInstanceLock, EverySpellingOfOneServerGivesOneLock) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {":5", "local-5"},
        {":5.0", "local-5"},
        {":5.1", "local-5"},
        {"unix:5", "local-5"},
        {"unix/:5", "local-5"},
        {":05", "local-5"},
        {"localhost:10.0", "localhost-10"},
        {"Example.ORG:10", "example.org-10"},
        {"tcp/example.org:10", "example.org-10"},
        // Not a display name X reads: kept, in safe characters.
        {"wayland-0", "wayland-0"},
        {":x", "_x"},
    };
    for (const auto& [display, key] : cases) {
        EXPECT_EQ(SingleInstanceLock::serverKey(display), key) << display;
    }
    EXPECT_NE(SingleInstanceLock::serverKey(":1"), SingleInstanceLock::serverKey(":2"));
    // Whatever the display says, the name stays inside the folder.
    for (const std::string display : {"host/../x:1", "../../etc/x", "/:1"}) {
        EXPECT_EQ(SingleInstanceLock::serverKey(display).find('/'), std::string::npos) << display;
    }
}

// A long host name makes the readable names too long for a socket's address
// (or, longer still, for a file name); they are cut to a start and a hash
// of the whole key, the same for every spelling of the server, different
// for different servers. Names that fit stay as they always were, so that an
// instance of an earlier version is still found.
TEST(SingleInstanceLock, NamesTooLongForTheirUseAreShortenedAlike) {
    const std::filesystem::path folder = "/tmp/vorsett-4294967294";
    const std::string host(100, 'h');
    const std::filesystem::path channel = SingleInstanceLock::channelPath(folder, host + ":5");
    EXPECT_LE(channel.string().size(), sizeof(sockaddr_un::sun_path) - 1);
    EXPECT_EQ(channel.filename().string().rfind("vorsett-" + host.substr(0, 24) + "-", 0), 0u)
        << channel;
    EXPECT_EQ(SingleInstanceLock::channelPath(folder, host + ":5.0"), channel);
    EXPECT_NE(SingleInstanceLock::channelPath(folder, host + ":6"), channel);
    EXPECT_NE(SingleInstanceLock::channelPath(folder, std::string(100, 'g') + "h:5"), channel);
    // The lock's name still fits a file name: it stays readable.
    EXPECT_EQ(SingleInstanceLock::lockPath(folder, host + ":5"),
              folder / ("vorsett-" + host + "-5.lock"));
    const std::string longest(250, 'h');
    EXPECT_LE(SingleInstanceLock::lockPath(folder, longest + ":5").filename().string().size(),
              255u);
    EXPECT_EQ(SingleInstanceLock::channelPath(folder, ":5"), folder / "vorsett-local-5.socket");
}

TEST(SingleInstanceLock, TheFolderOfTheLocksIsTheUsersOwn) {
    // Another user's folder, or a link to one, is refused; a folder of the
    // user's that others could enter is closed to them.
    test::TemporaryFolder base;
    const std::filesystem::path open = base.path() / "open";
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0777);
    EXPECT_EQ(SingleInstanceLock::preparePrivateFolder(open), std::nullopt);
    struct stat status {};
    ::stat(open.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::filesystem::create_directory_symlink(open, base.path() / "link");
    EXPECT_TRUE(SingleInstanceLock::preparePrivateFolder(base.path() / "link").has_value());
    if (::getuid() != 0) {
        // The root folder is another user's (root's).
        EXPECT_TRUE(SingleInstanceLock::preparePrivateFolder("/").has_value());
    }
}

}  // namespace
}  // namespace vorsett
