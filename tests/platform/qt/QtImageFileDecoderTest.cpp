#include "platform/qt/QtImageFileDecoder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <thread>

#include "platform/qt/QtTestApplication.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

class QtImageFileDecoderTest : public ::testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }

    // Saves a `width` x `height` image of one colour in `format`.
    std::filesystem::path bitmap(const std::string& name, int width, int height, QRgb colour,
                                 const char* format) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        const std::filesystem::path file = root.path() / name;
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
        return file;
    }

    test::TemporaryFolder root;
    QtImageFileDecoder decoder;
};

TEST_F(QtImageFileDecoderTest, DecodesEachKindAtTheSizeAskedFor) {
    const std::filesystem::path small = bitmap("small.png", 32, 32, 0xFF00FF00, "PNG");
    const std::filesystem::path large = bitmap("large.png", 512, 256, 0xFF0000FF, "PNG");
    const std::filesystem::path xpm = bitmap("old.xpm", 16, 16, 0xFFFF0000, "XPM");
    const std::filesystem::path svg = root.write(
        "drawing.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
        "<rect width='20' height='10' fill='#ff0000'/></svg>");

    struct Case {
        std::filesystem::path file;
        int width;
        int height;
        std::uint32_t centre;
    };
    // Bitmaps keep their own size unless it is larger than asked; a drawing
    // is rendered at the size asked, keeping its shape.
    for (const Case& c : {Case{small, 32, 32, 0xFF00FF00}, Case{large, 128, 64, 0xFF0000FF},
                          Case{xpm, 16, 16, 0xFFFF0000}, Case{svg, 128, 64, 0xFFFF0000}}) {
        std::shared_ptr<const Image> image = decoder.decode(c.file, 128);
        ASSERT_TRUE(image) << c.file;
        EXPECT_EQ(image->pixelWidth(), c.width) << c.file;
        EXPECT_EQ(image->pixelHeight(), c.height) << c.file;
        EXPECT_EQ(image->scale(), 1.0) << c.file;
        EXPECT_EQ(image->pixel(c.width / 2, c.height / 2), c.centre) << c.file;
    }
}

TEST_F(QtImageFileDecoderTest, RefusesWhatIsNoImageOfAKnownKind) {
    const std::filesystem::path png = bitmap("real.png", 8, 8, 0xFFFFFFFF, "PNG");
    std::filesystem::copy_file(png, root.path() / "real.txt");
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    for (const Case& c : {
             Case{"garbage with a png suffix", root.write("garbage.png", "not a png at all")},
             Case{"garbage with an svg suffix", root.write("garbage.svg", "<svg")},
             // Only the reader the suffix names reads a file: Qt's own choice by content
             // can fall on a reader that a few bytes make allocate a hundred megabytes.
             Case{"a GIF file with a png suffix",
                  root.write("picture.png",
                             std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF"
                                         "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                                         "\x00\x02\x02\x44\x01\x00;",
                                         35))},
             Case{"an image with another suffix", root.path() / "real.txt"},
             Case{"a missing file", root.path() / "gone.png"},
             Case{"a folder", root.path()},
         }) {
        EXPECT_FALSE(decoder.decode(c.file, 64)) << c.name;
    }
    EXPECT_FALSE(decoder.decode(png, 0));
}

TEST_F(QtImageFileDecoderTest, DecodesOffTheMainThread) {
    const std::filesystem::path png = bitmap("icon.png", 64, 64, 0xFF336699, "PNG");
    const std::filesystem::path svg =
        root.write("icon.svg",
                   "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'>"
                   "<circle cx='2' cy='2' r='2' fill='#336699'/></svg>");
    std::shared_ptr<const Image> fromPng;
    std::shared_ptr<const Image> fromSvg;
    std::thread worker([&] {
        fromPng = decoder.decode(png, 64);
        fromSvg = decoder.decode(svg, 64);
    });
    worker.join();
    ASSERT_TRUE(fromPng);
    ASSERT_TRUE(fromSvg);
    EXPECT_EQ(fromPng->pixel(32, 32), 0xFF336699u);
    EXPECT_EQ(fromSvg->pixel(32, 32), 0xFF336699u);
    // The circle leaves the corners clear.
    EXPECT_EQ(fromSvg->pixel(0, 0) >> 24, 0u);
}

}  // namespace
}  // namespace vorsett
