#include "modes/ui/MockupWidgetCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "modes/ui/QtMockupWorldSystem.h"
#include "platform/qt/QtTestApplication.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

// A widget painted in two halves, so the written image can be probed.
class TwoToneWidget : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(0, 0, width() / 2, height(), QColor(200, 30, 40));
        painter.fillRect(width() / 2, 0, width() - width() / 2, height(), QColor(20, 120, 220));
    }
};

struct MockupWidgetCaptureTest : ::testing::Test {
    void SetUp() override { ensureQtApplication(); }
    test::TemporaryFolder folder;
};

TEST_F(MockupWidgetCaptureTest, WritesThePngOfTheWidget) {
    TwoToneWidget widget;
    widget.resize(80, 40);
    // The name starts like an option and holds a format directive: it is
    // only ever a file name.
    std::filesystem::path file = folder.path() / "-x %s.png";
    MockupCaptureResult result = captureWidgetToPng(&widget, file);
    EXPECT_FALSE(result.startError);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.wroteImage);

    QImage written(QString::fromStdString(file.string()), "PNG");
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.width() / written.devicePixelRatio(), 80);
    EXPECT_EQ(QColor(written.pixel(10, 20)), QColor(200, 30, 40));
    EXPECT_EQ(QColor(written.pixel(written.width() - 10, 20)), QColor(20, 120, 220));
    // Nothing else is left in the folder (no temporary file).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(MockupWidgetCaptureTest, AFailedWriteIsReportedAndLeavesAStaleFileAlone) {
    TwoToneWidget widget;
    widget.resize(20, 20);
    // The folder of the output does not exist: nothing can be written.
    MockupCaptureResult missingFolder =
        captureWidgetToPng(&widget, folder.path() / "no-such-folder" / "o.png");
    EXPECT_NE(missingFolder.status, 0);
    EXPECT_FALSE(missingFolder.wroteImage);
    EXPECT_EQ(missingFolder.failureCause, std::strerror(ENOENT));

    // A read-only folder holding a file from an earlier run.
    std::filesystem::path locked = folder.path() / "locked";
    std::filesystem::create_directory(locked);
    std::ofstream(locked / "o.png") << "old";
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    MockupCaptureResult stale = captureWidgetToPng(&widget, locked / "o.png");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {  // the superuser may write anyway
        EXPECT_FALSE(stale.wroteImage);
        EXPECT_NE(stale.status, 0);
        std::ifstream in(locked / "o.png");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "old");
    }

    MockupCaptureResult nothing = captureWidgetToPng(nullptr, folder.path() / "n.png");
    EXPECT_TRUE(nothing.startError);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "n.png"));
}

TEST_F(MockupWidgetCaptureTest, ImagesAreReadByContentAndUnreadableFilesGiveNothing) {
    QImage source(4, 3, QImage::Format_ARGB32);
    source.fill(QColor(10, 20, 30));
    std::filesystem::path png = folder.path() / "image.data";
    ASSERT_TRUE(source.save(QString::fromStdString(png.string()), "PNG"));
    folder.write("text.png", "not an image");

    QtMockupWorldSystem system({});
    std::shared_ptr<const Image> image = system.loadImage(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 4);
    EXPECT_EQ(image->pixelHeight(), 3);
    EXPECT_FALSE(system.loadImage(folder.path() / "text.png"));
    EXPECT_FALSE(system.loadImage(folder.path() / "missing.png"));
    // A pipe would wait for a writer forever, a device never ends.
    ASSERT_EQ(::mkfifo((folder.path() / "pipe.png").c_str(), 0600), 0);
    EXPECT_FALSE(system.loadImage(folder.path() / "pipe.png"));
    EXPECT_FALSE(system.loadImage("/dev/zero"));
    EXPECT_FALSE(system.installedApplication("org.example.Nothing"));
    EXPECT_TRUE(system.genericApplicationIcon());
}

}  // namespace
}  // namespace vorsett
