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
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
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

// Where the program's standard output goes when not to the test: a file
// the shell opened with `>>` (appending) or `>` (truncating).
struct Redirection {
    std::filesystem::path file;
    QIODevice::OpenMode mode;
};

// Runs the program to its end with a private configuration folder. The
// bound on the wait only keeps a hung program from hanging the tests.
Finished runProgram(const std::vector<std::string>& arguments, const std::filesystem::path& home,
                    const std::optional<Redirection>& output = std::nullopt) {
    QProcess process;
    if (output) {
        process.setStandardOutputFile(QString::fromStdString(output->file.string()), output->mode);
    }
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

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
         "vorsett: error: cannot write the image to no-such-folder/o.png: No such file or "
         "directory"},
        {{"--mockup", scene, "--output", "taken"},
         "vorsett: error: cannot write the image to taken: Is a directory"},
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
            EXPECT_EQ(finished.err, "vorsett: error: cannot write the image to " + given +
                                        ": it is " + special.kind +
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

// An output that names the program's standard output (/dev/stdout, or the
// descriptor itself in /proc) is written there as the shell set it up: a
// log opened with `>>` keeps what it held and gets the image after it; the
// file `>` opened is the one written, not replaced by a new one; a pipe
// carries the image. No "Wrote" line follows the image into it.
TEST_F(MockupProgramTest, AnOutputNamingStandardOutputIsWrittenWhereTheShellPointedIt) {
    namespace fs = std::filesystem;
    const std::string scene = (resourcesDirectory() / "scenes" / "workday.json").string();
    const fs::path log = folder.path() / "log.txt";
    const std::string earlier = "an earlier line of the log\n";
    struct Case {
        std::string output;
        std::optional<QIODevice::OpenMode> redirection;
        // What the file holds before the image.
        std::string kept;
    };
    const std::vector<Case> cases{
        {"/dev/stdout", QIODevice::Append, earlier},
        {"/proc/self/fd/1", QIODevice::Append, earlier},
        {"/dev/stdout", QIODevice::Truncate, ""},
        {"/dev/stdout", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output +
                     (c.redirection ? *c.redirection == QIODevice::Append ? " >>" : " >" : " |"));
        folder.write("log.txt", earlier);
        struct stat before {};
        ASSERT_EQ(::stat(log.c_str(), &before), 0);
        std::optional<Redirection> redirection;
        if (c.redirection) {
            redirection = Redirection{log, *c.redirection};
        }
        Finished finished =
            runProgram({"--mockup", scene, "--output", c.output}, folder.path(), redirection);
        EXPECT_EQ(finished.err, "");
        EXPECT_EQ(finished.status, 0);
        std::string written = finished.out;
        if (c.redirection) {
            EXPECT_EQ(finished.out, "");
            struct stat after {};
            ASSERT_EQ(::stat(log.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the shell's file was replaced";
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
            written = contents(log);
        }
        ASSERT_GE(written.size(), c.kept.size());
        EXPECT_EQ(written.substr(0, c.kept.size()), c.kept);
        const std::string png = written.substr(c.kept.size());
        QImage image;
        EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                       static_cast<int>(png.size()), "PNG"));
        EXPECT_GT(image.width(), 400);
        // The PNG ends with its own end chunk: no line came after it.
        EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    }
}

// Replacing an image keeps what the user set of the file, and a name as
// long as the folder allows is written like any other.
TEST_F(MockupProgramTest, AReplacedImageKeepsItsPermissionsAndALongNameIsWritten) {
    namespace fs = std::filesystem;
    const std::string scene = (resourcesDirectory() / "scenes" / "workday.json").string();
    folder.write("private.png", "old");
    fs::permissions(folder.path() / "private.png", fs::perms::owner_read | fs::perms::owner_write);
    const std::string longName = std::string(246, 'n') + ".png";
    for (const std::string& name : {std::string("private.png"), longName}) {
        SCOPED_TRACE(name.size());
        Finished finished = runProgram({"--mockup", scene, "--output", name}, folder.path());
        EXPECT_EQ(finished.err, "");
        EXPECT_EQ(finished.out, "Wrote " + name + "\n");
        EXPECT_EQ(finished.status, 0);
        EXPECT_FALSE(
            QImage(QString::fromStdString((folder.path() / name).string()), "PNG").isNull());
    }
    EXPECT_EQ(fs::status(folder.path() / "private.png").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // Nothing but the two images is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace vorsett
