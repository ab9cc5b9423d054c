// The built program run as a user runs it: `vorsett --mockup <scene> --output
// <png>` on Qt's offscreen platform, its lines, exit status and image.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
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
}

TEST_F(MockupProgramTest, AMissingSceneEndsWithTheSceneLineAndStatusOne) {
    Finished finished =
        runProgram({"--mockup", "nowhere/../missing.json", "--output", "o.png"}, folder.path());
    const std::string prefix =
        "error: mockup scene " + (folder.path() / "missing.json").string() + " could not load: ";
    EXPECT_EQ(finished.err.substr(0, prefix.size()), prefix) << finished.err;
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
         "error: screencapture failed with status 1: No such file or directory"},
        {{"--mockup", scene, "--output", "taken"},
         "error: screencapture failed with status 1: Is a directory"},
        {{"--mockup", "/dev/zero", "--output", "o.png"},
         "error: mockup scene /dev/zero could not load: The file \"/dev/zero\" couldn't be "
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

}  // namespace
}  // namespace vorsett
