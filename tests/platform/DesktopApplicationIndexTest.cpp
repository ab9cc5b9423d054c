#include "platform/DesktopApplicationIndex.h"

#include <gtest/gtest.h>

#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using test::TemporaryFolder;

TEST(DesktopApplicationIndexTest, NamesARunningProgramByItsWindowClassOrProgram) {
    TemporaryFolder home;
    std::filesystem::path user = home.path() / "user";
    std::filesystem::path system = home.path() / "system";
    auto writeEntry = [&](const std::filesystem::path& path, const std::string& body) {
        home.write(path.lexically_relative(home.path()),
                   "[Desktop Entry]\nType=Application\n" + body);
    };
    writeEntry(system / "debian-xterm.desktop", "Name=XTerm\nExec=xterm\nStartupWMClass=XTerm\n");
    writeEntry(system / "debian-uxterm.desktop",
               "Name=UXTerm\nExec=uxterm\nStartupWMClass=UXTerm\n");
    writeEntry(system / "org.example.Editor.desktop",
               "Name=Editor\nExec=\"/opt/my editor/editor-bin\" %F\n");
    writeEntry(system / "gimp.desktop", "Name=GIMP\nExec=gimp-2.10 %U\n");
    writeEntry(system / "gimp-helper.desktop",
               "Name=GIMP helper\nExec=gimp-2.10 --helper\nNoDisplay=true\n");
    writeEntry(system / "ghost.desktop", "Name=Ghost\nExec=ghost\n");
    writeEntry(user / "ghost.desktop", "Name=Ghost\nExec=ghost\nHidden=true\n");
    writeEntry(system / "kde" / "konsole.desktop", "Name=Konsole\nExec=konsole\n");

    DesktopApplicationIndex index =
        DesktopApplicationIndex::load({user.string(), system.string()}, "");

    struct Case {
        const char* instance;
        const char* windowClass;
        const char* executable;
        const char* expected;  // empty: no application
    };
    const Case cases[] = {
        {"xterm", "XTerm", "xterm", "debian-xterm"},
        {"xterm", "UXTerm", "xterm", "debian-uxterm"},  // the class decides before the program
        {"editor", "Editor", "editor-bin", "org.example.Editor"},
        {"x", "y", "editor-bin", "org.example.Editor"},
        {"gimp-2.10", "Gimp-2.10", "gimp-2.10", "gimp"},  // shown in launchers beats a helper
        {"konsole", "konsole", "konsole", "kde-konsole"},
        {"ghost", "Ghost", "ghost", ""},  // the user's Hidden copy removes it
        {"unknown", "Unknown", "unknown", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const DesktopApplicationIndex::Application* found =
            index.match(c.instance, c.windowClass, c.executable);
        EXPECT_EQ(found ? found->identifier : "", c.expected)
            << c.instance << " / " << c.windowClass << " / " << c.executable;
    }
}

// Programs run by one interpreter all have its executable; each of them is an
// application of its own, never the interpreter's.
TEST(DesktopApplicationIndexTest, ProgramsRunByOneInterpreterAreNotItsApplication) {
    TemporaryFolder home;
    auto writeEntry = [&](const std::string& name, const std::string& body) {
        home.write(name, "[Desktop Entry]\nType=Application\n" + body);
    };
    writeEntry("python3.11.desktop",
               "Name=Python (v3.11)\nExec=/usr/bin/python3.11\nTerminal=true\nNoDisplay=true\n");
    writeEntry("alpha-viewer.desktop",
               "Name=Alpha\nExec=python3.11 /usr/share/alpha/main.py\nStartupWMClass=Alpha\n");
    writeEntry("beta.desktop", "Name=Beta\nExec=python3.11 /opt/beta/beta.py %U\n");
    writeEntry("openjdk-java.desktop", "Name=Java Runtime\nExec=java -jar %f\n");
    DesktopApplicationIndex index = DesktopApplicationIndex::load({home.path().string()}, "");

    struct Case {
        const char* instance;
        const char* windowClass;
        const char* executable;
        const char* expected;  // empty: no application, the window is named by its class
    };
    const Case cases[] = {
        {"alpha", "Alpha", "python3.11", "alpha-viewer"},
        {"beta", "Beta", "python3.11", "beta"},
        {"gamma.py", "Gamma.py", "python3.11", ""},
        {"delta", "Delta", "python3.11", ""},
        {"sun-awt-X11-XFramePeer", "org-example-Tool", "java", ""},
        // The interpreter's own window is still the interpreter's.
        {"python3.11", "Python3.11", "python3.11", "python3.11"},
        {"java", "Java", "java", "openjdk-java"},
    };
    for (const Case& c : cases) {
        const DesktopApplicationIndex::Application* found =
            index.match(c.instance, c.windowClass, c.executable);
        EXPECT_EQ(found ? found->identifier : "", c.expected)
            << c.instance << " / " << c.windowClass << " / " << c.executable;
    }
}

TEST(DesktopApplicationIndexTest, ExecutableNameIsTheFirstWordsFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"xterm", "xterm"},
        {"/usr/bin/xterm -e top", "xterm"},
        {"\"/opt/my editor/bin/ed\" %F", "ed"},
        {"", ""},
    };
    for (const auto& [exec, expected] : cases) {
        DesktopEntry entry;
        if (*exec != '\0') {
            entry.exec = exec;
        }
        EXPECT_EQ(entry.executableName(), expected) << exec;
    }
}

}  // namespace
}  // namespace vorsett
