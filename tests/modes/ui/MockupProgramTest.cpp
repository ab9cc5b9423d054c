// The built program run as a user runs it: `vorsett --mockup <scene> --output
// <png>` on Qt's offscreen platform, its lines, exit status and image.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/Strings.h"
#include "platform/qt/QtTestApplication.h"
#include "support/TemporaryFolder.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program to its end with a private configuration folder. The
// bound on the wait only keeps a hung program from hanging the tests.
Finished runProgram(const std::vector<std::string>& arguments, const std::filesystem::path& home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // As on a machine without a display server: the program picks the
    // offscreen platform itself.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    environment.remove("VORSETT_LOG");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(home.string()));
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    process.start(QStringLiteral(VORSETT_PROGRAM), list);
    Finished finished;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        finished.err = "the program did not end";
        return finished;
    }
    finished.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.out = process.readAllStandardOutput().toStdString();
    finished.err = process.readAllStandardError().toStdString();
    return finished;
}

struct MockupProgramTest : ::testing::Test {
    void SetUp() override { ensureQtApplication(); }
    test::TemporaryFolder folder;
};

TEST_F(MockupProgramTest, EveryExampleSceneRendersToAPng) {
    const std::filesystem::path scenes = resourcesDirectory() / "scenes";
    int rendered = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scenes)) {
        const std::filesystem::path scene = entry.path();
        // The native colour table lives beside the scenes; it is not one.
        if (scene.extension() != ".json" || scene.filename() == "native-colors.json") {
            continue;
        }
        SCOPED_TRACE(scene.filename().string());
        // A relative output path, starting like an option: only ever a file.
        const std::string output = "-" + scene.stem().string() + ".png";
        Finished finished =
            runProgram({"--mockup", scene.string(), "--output", output}, folder.path());
        EXPECT_EQ(finished.err, "");
        EXPECT_EQ(finished.out, "Wrote " + output + "\n");
        EXPECT_EQ(finished.status, 0);
        QImage image(QString::fromStdString((folder.path() / output).string()), "PNG");
        ASSERT_FALSE(image.isNull());
        // A panel with rows, not a sliver.
        EXPECT_GT(image.width(), 400);
        EXPECT_GT(image.height(), 200);
        ++rendered;
    }
    EXPECT_GE(rendered, 4);
    // A new user's home gets the pictures and nothing else: no settings of
    // the mode, not even the configuration folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    }
}

TEST_F(MockupProgramTest, AMissingSceneEndsWithTheSceneLineAndStatusOne) {
    Finished finished =
        runProgram({"--mockup", "nowhere/../missing.json", "--output", "o.png"}, folder.path());
    const std::string prefix = "vorsett: error: mockup scene " +
                               (folder.path() / "missing.json").string() + " could not load: ";
    ASSERT_EQ(finished.err.substr(0, prefix.size()), prefix) << finished.err;
    EXPECT_EQ(finished.err.back(), '\n');
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "o.png"));
}

TEST_F(MockupProgramTest, FailuresSayTheirCause) {
    folder.write("scene.json", R"({"windows": [{"app": "org.example.A", "title": "One"}]})");
    std::filesystem::create_directory(folder.path() / "taken");
    const std::string scene = (folder.path() / "scene.json").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const std::vector<Case> cases{
        {{"--mockup", scene, "--output", "no-such-folder/o.png"},
         "vorsett: error: screencapture failed with status 1: No such file or directory"},
        {{"--mockup", scene, "--output", "taken"},
         "vorsett: error: screencapture failed with status 1: Is a directory"},
        {{"--mockup", "/dev/zero", "--output", "o.png"},
         "vorsett: error: mockup scene /dev/zero could not load: The file \"/dev/zero\" couldn't "
         "be "
         "opened: it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Finished finished = runProgram(c.arguments, folder.path());
        EXPECT_EQ(finished.err, c.line + "\n");
        EXPECT_EQ(finished.out, "");
        EXPECT_EQ(finished.status, 1);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "taken"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "taken"));
}

// An output path that already names something other than a regular file: a
// link is followed to the file it leads to, and a pipe or a device is never
// replaced by the image.
TEST_F(MockupProgramTest, AnOutputThatIsNoRegularFileIsWrittenThroughItsLinkOrRefused) {
    namespace fs = std::filesystem;
    const std::string scene = (resourcesDirectory() / "scenes" / "workday.json").string();
    fs::create_directory(folder.path() / "kept");
    folder.write("kept/old.png", "old");

    // A link to a file elsewhere stays a link; the file it leads to gets the
    // image, as does the file a dangling link names.
    fs::create_symlink(folder.path() / "kept" / "old.png", folder.path() / "link.png");
    fs::create_symlink(folder.path() / "kept" / "new.png", folder.path() / "dangling.png");
    for (const std::string name : {"link.png", "dangling.png"}) {
        SCOPED_TRACE(name);
        Finished finished = runProgram({"--mockup", scene, "--output", name}, folder.path());
        EXPECT_EQ(finished.err, "");
        EXPECT_EQ(finished.out, "Wrote " + name + "\n");
        EXPECT_EQ(finished.status, 0);
        if (!fs::is_symlink(folder.path() / name)) {
            ADD_FAILURE() << "the link itself was replaced";
            continue;
        }
        const fs::path target = fs::read_symlink(folder.path() / name);
        EXPECT_FALSE(QImage(QString::fromStdString(target.string()), "PNG").isNull());
    }

    // A named pipe and a character device of the test's own (the null
    // device's numbers, so that even a write into it would be harmless) stay
    // what they are; the refusal says why. Making a device needs the right
    // to, which a test run by a user may not have.
    struct Special {
        std::string name;
        std::string kind;
        bool made;
    };
    ASSERT_EQ(::mkfifo((folder.path() / "pipe.png").c_str(), 0600), 0) << std::strerror(errno);
    const std::vector<Special> specials{
        {"pipe.png", "a named pipe (FIFO)", true},
        {"device.png", "a character device",
         ::mknod((folder.path() / "device.png").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0},
    };
    for (const Special& special : specials) {
        if (!special.made) {
            std::cout << "[ SKIPPED  ] no right to make a device node here\n";
            continue;
        }
        SCOPED_TRACE(special.name);
        const fs::path path = folder.path() / special.name;
        // Also when reached through a link.
        fs::create_symlink(path, folder.path() / ("to-" + special.name));
        for (const std::string& given : {special.name, "to-" + special.name}) {
            Finished finished = runProgram({"--mockup", scene, "--output", given}, folder.path());
            EXPECT_EQ(finished.err, "vorsett: error: screencapture failed with status 1: " + given +
                                        " is " + special.kind +
                                        ", not a regular file, and was left as it is\n");
            EXPECT_EQ(finished.out, "");
            EXPECT_EQ(finished.status, 1);
        }
        const fs::file_status status = fs::symlink_status(path);
        EXPECT_EQ(status.type(), special.kind == "a character device" ? fs::file_type::character
                                                                      : fs::file_type::fifo);
    }
    // No partial file is left anywhere.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    for (const std::string& name : names) {
        EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace vorsett
