#include "platform/qt/QtImageDataDecoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    return encoded(image, "PNG");
}

// One bit a pixel, all of one colour: the smallest file a bitmap of its size can be.
std::string blankPng(int side) {
    QImage image(side, side, QImage::Format_Mono);
    image.fill(0);
    return encoded(image, "PNG");
}

// A picture that compresses as pictures do.
std::string patternPng(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            image.setPixel(x, y, qRgb((x * y) & 0xFF, (x ^ y) & 0xFF, (x + 3 * y) & 0xFF));
        }
    }
    return encoded(image, "PNG");
}

std::string littleEndian(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A frame's descriptor: where it lies on the screen and its size.
std::string frame(int width, int height) {
    return "," + littleEndian(0) + littleEndian(0) + littleEndian(width) + littleEndian(height) +
           std::string(1, '\0');
}

// A white pixel in the corner of a logical screen of `width` by `height`, whose colour table
// holds white and black.
std::string gif(int width, int height) {
    return "GIF89a" + littleEndian(width) + littleEndian(height) +
           std::string("\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00", 9) + frame(1, 1) +
           std::string("\x02\x02\x44\x01\x00;", 6);
}

// The file the fuzzer found: a frame one pixel high on a screen 51,200 pixels high, then XPM
// text. Qt's reader reports the frame's size, then allocates and clears the whole screen.
std::string gifOverXpmText() {
    std::string bytes = "GIF89a" + littleEndian(517) + littleEndian(51200) + std::string(3, '\0') +
                        frame(517, 1) +
                        "/* XPM */\nstatic char *icon[] = {\n\"517 1 2 1\",\n\"a c #000000\",\n"
                        "\"b c None\",\n\"";
    while (bytes.size() < 168) {
        bytes += "ab";
    }
    return bytes + "\"};\n";
}

// Qt's readers ask before they allocate a bitmap and log what they refuse. With the limit
// set to what the file may cost, any bitmap a reader was asked for beyond it shows in the log.
class QtImageDataDecoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        savedLimit = QImageReader::allocationLimit();
        refusals().clear();
        savedHandler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (QByteArray(context.category) == "qt.gui.imageio") {
                    refusals().push_back(message.toStdString());
                }
            });
    }

    void TearDown() override {
        qInstallMessageHandler(savedHandler);
        QImageReader::setAllocationLimit(savedLimit);
    }

    static std::vector<std::string>& refusals() {
        static std::vector<std::string> logged;
        return logged;
    }

    // Decodes `bytes` with Qt's readers allowed a megabyte for each started kilobyte.
    std::shared_ptr<const Image> decodeWithinBudget(const std::string& bytes) {
        QImageReader::setAllocationLimit(static_cast<int>((bytes.size() + 1023) / 1024));
        return decoder.decode(bytes);
    }

    QtImageDataDecoder decoder;
    int savedLimit = 0;
    QtMessageHandler savedHandler = nullptr;
};

TEST_F(QtImageDataDecoderTest, DecodesSmallImagesAndRefusesLargeOnesFromTheirHeader) {
    std::shared_ptr<const Image> icon = decoder.decode(png(88, 88));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixelWidth(), 88);
    EXPECT_EQ(icon->pixel(10, 10), 0xffc82828u);
    EXPECT_TRUE(decoder.decode(png(ImageDataDecoder::largestSide, 4)));
    EXPECT_FALSE(decoder.decode(png(ImageDataDecoder::largestSide + 1, 4)));

    // A header that claims a huge image over a few bytes is refused without decoding.
    std::string claimed = png(4, 4);
    auto writeBigEndian = [&](std::size_t at, uint32_t value) {
        for (int shift = 24, index = 0; shift >= 0; shift -= 8, ++index) {
            claimed[at + static_cast<std::size_t>(index)] =
                static_cast<char>((value >> shift) & 0xff);
        }
    };
    writeBigEndian(16, 100000);  // width in the IHDR chunk
    writeBigEndian(20, 100000);  // height
    EXPECT_FALSE(decoder.decode(claimed));
    EXPECT_FALSE(decoder.decode("not an image"));
    EXPECT_FALSE(decoder.decode(""));
}

// What a file may cost grows with the file: no reader is ever asked for a bitmap beyond a
// megabyte for each started kilobyte, whatever the header says, and only the kinds of file
// an icon is served as are read at all.
TEST_F(QtImageDataDecoderTest, AFileCostsNoMoreThanItsSizeAllows) {
    ASSERT_EQ(gifOverXpmText().size(), 172u);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<int> side;  // of the square decoded; nothing when refused
    };
    const Case cases[] = {
        {"a GIF of one pixel", gif(1, 1), 1},
        {"a GIF's pixel on a larger screen", gif(64, 64), 64},
        {"a frame one pixel high on a screen 51,200 high", gifOverXpmText(), std::nullopt},
        {"a screen wider than the largest side", gif(ImageDataDecoder::largestSide + 1, 1),
         std::nullopt},
        {"a screen of the largest side from a few bytes",
         gif(ImageDataDecoder::largestSide, ImageDataDecoder::largestSide), std::nullopt},
        {"half the largest side from a few bytes", blankPng(ImageDataDecoder::largestSide / 2),
         ImageDataDecoder::largestSide / 2},
        {"the largest side from a few bytes", blankPng(ImageDataDecoder::largestSide),
         std::nullopt},
        {"the largest side from a file as large as its picture",
         patternPng(ImageDataDecoder::largestSide), ImageDataDecoder::largestSide},
        {"XPM text", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n",
         std::nullopt},
        {"a BMP file", encoded(QImage(8, 8, QImage::Format_RGB32), "BMP"), std::nullopt},
    };
    for (const Case& c : cases) {
        refusals().clear();
        std::shared_ptr<const Image> image = decodeWithinBudget(c.bytes);
        EXPECT_EQ(image ? std::optional<int>(image->pixelWidth()) : std::nullopt, c.side)
            << c.name << " (" << c.bytes.size() << " bytes)";
        if (image) {
            EXPECT_EQ(image->pixelHeight(), image->pixelWidth()) << c.name;
        }
        EXPECT_TRUE(refusals().empty()) << c.name << ": " << refusals().front();
    }
}

}  // namespace
}  // namespace vorsett
